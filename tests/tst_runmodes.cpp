/*
 * Tests the launcher's run modes (snapshot, animation check and review) by starting the launcher
 * binary in temporary folders and checking its exit code, its stderr lines and the entries it
 * leaves behind. Shell wrappers, prlimit, named pipes, planted links and stub tools stand in for a
 * removed folder, a full disk, names already held and a failing install or build. The last tests
 * call runSnapshot and runAnimationCheck in this process on hand-built widgets. initTestCase
 * measures one snapshot before the others run, and the rows that refuse a picture's end rely on
 * that size. init resets the run end before each test, and cleanup checks afterwards that no stray
 * files were left.
 */
#include "app/runmodes.h"
#include "childprocess.h"
#include "currentfolder.h"
#include "displayoffer.h"
#include "filefixture.h"
#include "launcher/demowindow.h"
#include "launcherfixture.h"
#include "launcherprocess.h"
#include "output/runend.h"
#include "review/previewreview.h"
#include "stderrcapture.h"
#include "strayfiles.h"
#include "timeouts.h"
#include "ui_updater.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

#include <cerrno>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Path of the launcher binary, fixed at build time; every child-process test starts it directly or
// hands it to a shell as a positional argument.
const QString launcher = QStringLiteral(NORVELLE_LAUNCHER);
// How much of its end a snapshot is refused when the disk gives out.
const int refusedTailBytes = 16384;
// How long the animation check waits before its second grab.
const int animationCheckDelayMs = 1200;

// The environment and working folder are set before start() because QProcess applies them only
// when the process starts. When no environment is given, offscreenEnvironment() is used.
void startIn(QProcess &process, const QString &folder, const QString &program,
    const QStringList &arguments, const QProcessEnvironment &environment = offscreenEnvironment())
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
}

void startLauncher(QProcess &process, const QString &folder, const QStringList &arguments)
{
    startIn(process, folder, launcher, arguments);
}

// Whether the launcher's main thread is blocked waiting for events: a
// process that reads a display or a file is not, nor one that only looks
// for events without waiting (a poll with no time to wait never blocks).
bool waitsInItsEventLoop(const QProcess &process)
{
    // The process id names the main thread's entry, so only that thread's call is seen. If the
    // file cannot be opened, for example because the process has ended, the answer is false.
    QFile call(QStringLiteral("/proc/%1/syscall").arg(process.processId()));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    // The call's number, or "running" while the thread is not blocked.
    const QByteArray number = call.readLine().split(' ').constFirst();
    bool isNumber = false;
    const long callNumber = number.toLong(&isNumber);
    // Only poll and ppoll count as waiting. A thread blocked in any other call, such as a read, is
    // treated as busy.
    return isNumber && (callNumber == SYS_poll || callNumber == SYS_ppoll);
}

// Only files matching the snapshot name pattern are listed, sorted by name; other entries in the
// folder are ignored.
QStringList snapshotsIn(const QString &folder)
{
    return QDir(folder).entryList(
        {QStringLiteral("NORVELLE_demo_ver_*.png")}, QDir::Files, QDir::Name);
}

// An animated background that shows how many times it has been painted and
// notes when: each grab paints it once more.
class CountingFrame : public QWidget
{
public:
    // The animation check runs on a window whose only child carries this object name, and then
    // saves two grabs and returns 0.
    explicit CountingFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dwynAnimatedFrame"));
        // At 40 by 30 the frame covers pixel (5,5), which the animation test reads from both
        // pictures.
        resize(40, 30);
        // The clock starts when the frame is made. Only the difference between the two recorded
        // paint times is checked.
        m_clock.start();
    }

    // Gives a distinct colour for the nth paint: n=1 gives (10,245,7) and n=2 gives (20,235,14).
    // Each component stays within 0..255 only for n up to 25.
    static QColor colourOfPaint(int n) { return QColor(10 * n, 255 - 10 * n, 7 * n); }

    // One entry per paint, in milliseconds since construction. The field is public so the test can
    // read the count and the gap after the check returns.
    QVector<qint64> paintTimes;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The time is appended before filling, so paintTimes.size() is the 1-based number of the
        // current paint, and that number picks the colour.
        paintTimes.append(m_clock.elapsed());
        // The temporary painter is destroyed at the end of the statement, before paintEvent
        // returns.
        QPainter(this).fillRect(rect(), colourOfPaint(paintTimes.size()));
    }

private:
    QElapsedTimer m_clock;
};

} // namespace

// QtTest runs the private slots in declaration order. initTestCase runs once first, and init and
// cleanup run around every data row of every test function.
class TestRunModes : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();
    void initTestCase();
    void init();

    void snapshotIsTheFirstNumberAndTheWholeWindow();
    void snapshotTakesTheFirstFreeNumberAndLeavesEveryEntryAlone();
    void snapshotsStartedTogetherEachSaveAPicture();
    void snapshotThatCannotBeSavedExitsWithOneAndSaysWhy_data();
    void snapshotThatCannotBeSavedExitsWithOneAndSaysWhy();
    void animationCheckThatCannotSaveAPictureExitsWithOneAndSaysWhy_data();
    void animationCheckThatCannotSaveAPictureExitsWithOneAndSaysWhy();
    void animationCheckWinsOverSnapshot();
    void animationCheckWritesThroughALinkOnlyWhereTheSystemWould_data();
    void animationCheckWritesThroughALinkOnlyWhereTheSystemWould();
    void runModeWritesThroughAFolderLinkOnlyWhereTheSystemWould_data();
    void runModeWritesThroughAFolderLinkOnlyWhereTheSystemWould();
    void runStartedWithoutStandardStreamsHasThemOnTheNullDevice();
    void nearMissesOfTheOptionStartTheNormalRun_data();
    void nearMissesOfTheOptionStartTheNormalRun();
    void runModeThatSucceedsSaysNothingOnStderr_data();
    void runModeThatSucceedsSaysNothingOnStderr();
    void runScriptSaysNothingWhenItsBuildSucceedsAndWhyWhenItFails_data();
    void runScriptSaysNothingWhenItsBuildSucceedsAndWhyWhenItFails();
    void runScriptWithoutADisplaySaysSoInsteadOfRunningUnseen_data();
    void runScriptWithoutADisplaySaysSoInsteadOfRunningUnseen();

    void snapshotOfAWindowThatCannotBePaintedExitsWithOne();
    void animationFilesHoldTheFirstAndTheSecondGrabApart();
    void animationCheckWithoutBackgroundReturnsTwoAtOnce();
    void closingTheWindowEndsTheAnimationCheckWithOneAndSaysWhy_data();
    void closingTheWindowEndsTheAnimationCheckWithOneAndSaysWhy();

private:
    // Set once by initTestCase. Only the "last bytes refused" row reads it, to build its file-size
    // limit.
    qint64 m_snapshotSize = 0;
    // Checked after every test through verifyNoneLeft; StrayFiles decides what counts as stray.
    StrayFiles m_strays;
};

void TestRunModes::cleanup()
{
    m_strays.verifyNoneLeft();
}

void TestRunModes::cleanupTestCase()
{
    // Runs the stray check one last time after the final test function.
    cleanup();
}

// If this fails, QtTest skips every test. The rows that depend on the snapshot size would be
// meaningless without it.
void TestRunModes::initTestCase()
{
    // The size of a snapshot, which the rows that refuse its end go by.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ChildProcess process;
    startLauncher(process, folder.path(), {QStringLiteral("--snapshot")});
    QVERIFY(process.waitForFinished(runTimeoutMs));
    // The size of the first snapshot taken in an empty folder. A missing file gives 0, which the
    // next check rejects.
    m_snapshotSize = QFileInfo(folder.filePath(QStringLiteral("NORVELLE_demo_ver_1.png"))).size();
    // The limit used later is m_snapshotSize - 16384. For a 40000-byte picture that limit is
    // 23616, so the file can be made and its start written, and only its last 16384 bytes are
    // refused.
    QVERIFY(m_snapshotSize > 2 * refusedTailBytes);
}

void TestRunModes::init()
{
    // Each test plays a run of its own.
    forgetRunEnd();
}

void TestRunModes::snapshotIsTheFirstNumberAndTheWholeWindow()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ChildProcess process;
    startLauncher(process, folder.path(), {QStringLiteral("--snapshot")});
    QVERIFY(process.waitForFinished(runTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    // Hidden entries are included, so a leftover dot-file or temporary file would also fail. The
    // folder must hold exactly the one picture.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("NORVELLE_demo_ver_1.png")});
    const QImage picture(folder.filePath(QStringLiteral("NORVELLE_demo_ver_1.png")), "PNG");
    // The test expects the whole window at 960 by 640.
    QCOMPARE(picture.size(), QSize(960, 640));
    // Nothing went wrong, so nothing is said: not even the form's known warnings.
    QCOMPARE(stderrLines(process), QStringList());
}

void TestRunModes::snapshotTakesTheFirstFreeNumberAndLeavesEveryEntryAlone()
{
    // 1 a picture of an earlier run, 2 a link that leads out of the folder
    // to nothing, 3 a folder: each bears its number.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString folder = work.filePath(QStringLiteral("shots"));
    // mkpath makes both the "shots" folder and, inside it, a folder that holds the name of
    // snapshot 3.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/NORVELLE_demo_ver_3.png")));
    QVERIFY(writeFile(folder + QStringLiteral("/NORVELLE_demo_ver_1.png"), "earlier"));
    // The link's target is relative and points at nothing. Resolved from shots, it names
    // <work>/elsewhere/x.png, which is what the check below compares against.
    QVERIFY(QFile::link(
        QStringLiteral("../elsewhere/x.png"), folder + QStringLiteral("/NORVELLE_demo_ver_2.png")));

    ChildProcess process;
    startLauncher(process, folder, {QStringLiteral("--snapshot")});
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitCode(), 0);
    // work still holds only "shots", so following or creating through the dangling link did not
    // make an "elsewhere" folder.
    QCOMPARE(entriesIn(work.path()), QStringList {QStringLiteral("shots")});
    QCOMPARE(readAll(folder + QStringLiteral("/NORVELLE_demo_ver_1.png")), QByteArray("earlier"));
    QCOMPARE(QFile::symLinkTarget(folder + QStringLiteral("/NORVELLE_demo_ver_2.png")),
        work.filePath(QStringLiteral("elsewhere/x.png")));
    // Numbers 1, 2 and 3 are taken, so the run must pick 4. snapshotsIn lists files only, so the
    // folder at 3 and the broken link at 2 do not appear.
    const QStringList expected {snapshotFileName(1), snapshotFileName(4)};
    QCOMPARE(snapshotsIn(folder), expected);
    QCOMPARE(QImage(folder + QStringLiteral("/NORVELLE_demo_ver_4.png")).size(), QSize(960, 640));
}

void TestRunModes::snapshotsStartedTogetherEachSaveAPicture()
{
    // All four launchers are started before any is waited on, so they compete for the same numbers
    // at the same time.
    constexpr int runs = 4;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each process is held by pointer so that its object keeps its address while the vector grows.
    std::vector<std::unique_ptr<ChildProcess>> processes;
    for (int i = 0; i < runs; ++i) {
        processes.push_back(std::make_unique<ChildProcess>());
        startLauncher(*processes.back(), folder.path(), {QStringLiteral("--snapshot")});
    }
    for (const auto &process : processes) {
        QVERIFY(process->waitForFinished(runTimeoutMs));
        QCOMPARE(process->exitCode(), 0);
    }

    QStringList expected;
    for (int n = 1; n <= runs; ++n)
        expected.append(snapshotFileName(n));
    // The runs must share out 1 to 4 exactly: no duplicates, no gaps and no leftover entries.
    QCOMPARE(entriesIn(folder.path()), expected);
    for (const QString &name : qAsConst(expected))
        QCOMPARE(QImage(folder.filePath(name)).size(), QSize(960, 640));
}

void TestRunModes::snapshotThatCannotBeSavedExitsWithOneAndSaysWhy_data()
{
    // command is a sh -c script in which $1 is the launcher and $2 the byte limit. refuseSync asks
    // for the folder's sync to fail. reason is the text expected after the fixed prefix.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("refuseSync");
    QTest::addColumn<QString>("reason");

    // Permission bits do not stop root, so a folder that takes nothing is
    // one removed under the launcher. A file-size limit just under the
    // snapshot's size refuses the end of the picture, as a nearly full disk
    // does.
    QTest::newRow("folder removed")
        << QStringLiteral("mkdir gone && cd gone && rmdir \"$PWD\" && exec \"$1\" --snapshot")
        << false << qt_error_string(ENOENT);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
    // process. The ignored signal stays ignored across both execs.
    QTest::newRow("last bytes refused")
        << QStringLiteral("trap '' XFSZ && exec prlimit --fsize=\"$2\" \"$1\" --snapshot") << false
        << qt_error_string(EFBIG);
    // The launcher itself runs unchanged here; only the environment altered by refuseSyncOf makes
    // the sync fail, and the line must report EIO.
    QTest::newRow("sync refused") << QStringLiteral("exec \"$1\" --snapshot") << true
                                  << qt_error_string(EIO);
}

void TestRunModes::snapshotThatCannotBeSavedExitsWithOneAndSaysWhy()
{
    QFETCH(QString, command);
    QFETCH(bool, refuseSync);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = offscreenEnvironment();
    if (refuseSync)
        refuseSyncOf(environment, folder.path());
    ChildProcess process;
    // After -c and the script, "sh" becomes $0, the launcher $1 and the limit $2. Rows that never
    // use $2 simply ignore it.
    startIn(process, folder.path(), QStringLiteral("sh"),
        {QStringLiteral("-c"), command, QStringLiteral("sh"), launcher,
            QString::number(m_snapshotSize - refusedTailBytes)},
        environment);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // A failed save must leave no partial picture and no temporary file in the folder.
    QCOMPARE(entriesIn(folder.path()), QStringList());
    // The failure line names the pattern with a literal <n>, not the number the run tried.
    QCOMPARE(stderrLines(process),
        QStringList {QStringLiteral("snapshot NORVELLE_demo_ver_<n>.png not saved: ") + reason});
}

void TestRunModes::animationCheckThatCannotSaveAPictureExitsWithOneAndSaysWhy_data()
{
    // kind decides what the test plants before the run. A kind containing "folder" puts a folder
    // at animation_1.png, one containing "fifo" puts a named pipe at animation_0.png, and "earlier
    // pair" writes both files. refusedSync names the picture whose sync fails; it is empty for
    // none.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refusedSync");
    QTest::addColumn<QStringList>("failures");

    const QString check = QStringLiteral("exec \"$1\" --animation-check");
    const QString held = QStringLiteral("the name is held by something other than a file");
    // Only the second picture fails, so the line uses the singular and names that one file.
    QTest::newRow("second name held by a folder")
        << QStringLiteral("folder") << check << QString()
        << QStringList {QStringLiteral("animation picture animation_1.png not saved: ") + held};
    QTest::newRow("first name held by a named pipe")
        << QStringLiteral("fifo") << check << QString()
        << QStringList {QStringLiteral("animation picture animation_0.png not saved: ") + held};
    // A file may be made but not a byte written: a full disk, and the
    // earlier pair stays as it was. Both failed: one line names both, and
    // each one's reason where they differ.
    QTest::newRow("disk full over an earlier pair")
        << QStringLiteral("earlier pair")
        << QStringLiteral("trap '' XFSZ && exec prlimit --fsize=0 \"$1\" --animation-check")
        << QString()
        << QStringList {
               QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: ")
               + qt_error_string(EFBIG)};
    QTest::newRow("both names held by entries that are no files")
        << QStringLiteral("fifo and folder") << check << QString()
        << QStringList {
               QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: ")
               + held};
    // The two reasons differ, so each name gets its own reason after a colon, and the two parts
    // are joined by "; ".
    QTest::newRow("first name held, and the disk full for the second")
        << QStringLiteral("fifo, disk full")
        << QStringLiteral("trap '' XFSZ && exec prlimit --fsize=0 \"$1\" --animation-check")
        << QString()
        << QStringList {
               QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: "
                              "animation_0.png: ")
               + held + QStringLiteral("; animation_1.png: ") + qt_error_string(EFBIG)};
    // Only the sync of the second write fails. The first picture replaces its earlier content,
    // while the second keeps "earlier 1".
    QTest::newRow("sync of the second refused")
        << QStringLiteral("earlier pair") << check << QStringLiteral("animation_1.png")
        << QStringList {QStringLiteral("animation picture animation_1.png not saved: ")
               + qt_error_string(EIO)};
}

void TestRunModes::animationCheckThatCannotSaveAPictureExitsWithOneAndSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, command);
    QFETCH(QString, refusedSync);
    QFETCH(QStringList, failures);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("animation_0.png"));
    const QString second = folder.filePath(QStringLiteral("animation_1.png"));
    if (kind.contains(QLatin1String("folder")))
        QVERIFY(QDir().mkdir(second));
    if (kind.contains(QLatin1String("fifo")))
        QCOMPARE(::mkfifo(QFile::encodeName(first).constData(), 0600), 0);
    if (kind == QLatin1String("earlier pair"))
        QVERIFY(writeFile(first, "earlier 0") && writeFile(second, "earlier 1"));
    QProcessEnvironment environment = offscreenEnvironment();
    if (!refusedSync.isEmpty())
        refuseSyncOf(environment, folder.path(), writeNumberOf(refusedSync));

    ChildProcess process;
    startIn(process, folder.path(), QStringLiteral("sh"),
        {QStringLiteral("-c"), command, QStringLiteral("sh"), launcher}, environment);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(stderrLines(process), failures);
    // Planted entries must survive unchanged: the folder is still a folder and the pipe still a
    // pipe.
    QCOMPARE(QFileInfo(second).isDir(), kind.contains(QLatin1String("folder")));
    QCOMPARE(isFifo(first), kind.contains(QLatin1String("fifo")));
    if (kind == QLatin1String("earlier pair")) {
        // The first picture counts as saved when the first failure line does not name
        // animation_0.png. In "sync of the second refused" the line names only animation_1.png, so
        // animation_0.png must have changed. In "disk full over an earlier pair" both are named,
        // so it must still read "earlier 0".
        const bool firstSaved = !failures.constFirst().contains(QLatin1String("animation_0.png"));
        QCOMPARE(readAll(first) == "earlier 0", !firstSaved);
        QCOMPARE(readAll(second), QByteArray("earlier 1"));
    }
    // The pipe and the folder stay; a full disk leaves the second name free.
    QCOMPARE(entriesIn(folder.path()).size(), kind == QLatin1String("fifo, disk full") ? 1 : 2);
}

void TestRunModes::animationCheckWinsOverSnapshot()
{
    QTemporaryDir checkOnly;
    QTemporaryDir both;
    QVERIFY(checkOnly.isValid() && both.isValid());

    // Both launchers run at the same time in separate folders. The one given both options must
    // behave exactly like the one given only the check.
    ChildProcess alone;
    startLauncher(alone, checkOnly.path(), {QStringLiteral("--animation-check")});
    ChildProcess together;
    startLauncher(
        together, both.path(), {QStringLiteral("--animation-check"), QStringLiteral("--snapshot")});
    QVERIFY(alone.waitForFinished(runTimeoutMs));
    QVERIFY(together.waitForFinished(runTimeoutMs));

    QCOMPARE(together.exitStatus(), QProcess::NormalExit);
    QVERIFY(snapshotsIn(both.path()).isEmpty());
    const auto written = [](const QTemporaryDir &folder) {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    };
    // Only the entry names are compared, not their contents; those differ between any two grabs.
    QCOMPARE(written(both), written(checkOnly));
    QCOMPARE(together.exitCode(), alone.exitCode());
}

void TestRunModes::animationCheckWritesThroughALinkOnlyWhereTheSystemWould_data()
{
    // linkOwner is the owner given to the planted link; the first row uses an owner other than the
    // test's effective user. exitCode and failures are the expected outcome.
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("failures");

    QTest::newRow("another user's link")
        << 65534u << 1
        << QStringList {QStringLiteral("animation picture animation_0.png not saved: the "
                                       "link animation_0.png is not followed: it was "
                                       "planted by another user in a shared folder")};
    QTest::newRow("our own link") << uint(::geteuid()) << 0 << QStringList();
}

void TestRunModes::animationCheckWritesThroughALinkOnlyWhereTheSystemWould()
{
    QFETCH(uint, linkOwner);
    QFETCH(int, exitCode);
    QFETCH(QStringList, failures);

    // A sticky folder anyone may write to, as under /tmp, where animation_0.png
    // leads to a file of ours outside it.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString shared = work.filePath(QStringLiteral("shared"));
    const QString victim = work.filePath(QStringLiteral("victim.txt"));
    const QString link = shared + QStringLiteral("/animation_0.png");
    QVERIFY(QDir().mkdir(shared));
    // 01777 sets the sticky bit plus read, write and enter for everyone, as on /tmp.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QVERIFY(writeFile(victim, "ours"));
    QVERIFY(QFile::link(victim, link));
    // lchown changes the owner of the link itself, not of the victim file. For the own-link row
    // the owner is already ours, so only the other-owner row can need privilege and be skipped.
    if (::lchown(QFile::encodeName(link).constData(), linkOwner, gid_t(-1)) != 0)
        QSKIP("Giving a link to another user takes root, which this run is not.");

    ChildProcess process;
    startLauncher(process, shared, {QStringLiteral("--animation-check")});
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(stderrLines(process), failures);
    // The victim keeps "ours" exactly when the run failed. On success the first picture was
    // written through the link into victim.txt.
    QCOMPARE(readAll(victim) == "ours", exitCode != 0);
    // In both rows the link itself must stay in place, still pointing at the victim.
    QCOMPARE(QFile::symLinkTarget(link), victim);
    QCOMPARE(entriesIn(shared),
        (QStringList {QStringLiteral("animation_0.png"), QStringLiteral("animation_1.png")}));
    // The second picture has no link in its way, so it is saved in both rows.
    QCOMPARE(QImage(shared + QStringLiteral("/animation_1.png")).isNull(), false);
}

void TestRunModes::runModeWritesThroughAFolderLinkOnlyWhereTheSystemWould_data()
{
    // outputFolder fills KAVRIN_REVIEW_OUTPUT, with <work> standing for the temporary folder; a
    // null string leaves the variable unset. currentFolder is relative to work. A review that
    // refuses exits with 3 and an animation check with 1.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("currentFolder");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<int>("exitCode");

    // <work>/shared is sticky and anyone may write to it, as /tmp; in it,
    // kavrin-review and planted are links to our private folder. own is a
    // folder of ours, whose animation_0.png leads through shared/planted.
    const QString review = QStringLiteral("--kavrin-review");
    const QString check = QStringLiteral("--animation-check");
    const uint other = 65534;
    QTest::newRow("review's own folder planted in the current folder")
        << review << QString() << QStringLiteral("shared") << other << 3;
    QTest::newRow("review's folder named through a planted link at its end")
        << review << QStringLiteral("<work>/shared/kavrin-review") << QStringLiteral("own") << other
        << 3;
    QTest::newRow("review's folder named through a planted link in its middle")
        << review << QStringLiteral("<work>/shared/planted/review") << QStringLiteral("own")
        << other << 3;
    // own/animation_0.png is our own link, but its path goes through shared/planted, a folder link
    // owned by the other user.
    QTest::newRow("animation picture through our link and a planted folder link")
        << check << QString() << QStringLiteral("own") << other << 1;
    // With the links owned by us, the review's folder in shared is followed into private and the
    // run succeeds.
    QTest::newRow("review's own folder linked by ourselves")
        << review << QString() << QStringLiteral("shared") << uint(::geteuid()) << 0;
}

void TestRunModes::runModeWritesThroughAFolderLinkOnlyWhereTheSystemWould()
{
    QFETCH(QString, mode);
    QFETCH(QString, outputFolder);
    QFETCH(QString, currentFolder);
    QFETCH(uint, linkOwner);
    QFETCH(int, exitCode);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString shared = work.filePath(QStringLiteral("shared"));
    const QString privateFolder = work.filePath(QStringLiteral("private"));
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(privateFolder)
        && QDir().mkdir(work.filePath(QStringLiteral("own"))));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QVERIFY(writeFile(privateFolder + QStringLiteral("/runtime.json"), "ours"));
    QVERIFY(writeFile(privateFolder + QStringLiteral("/victim.png"), "ours"));
    // The target is relative and resolved from own/, so it leads through <work>/shared/planted to
    // private/victim.png.
    QVERIFY(QFile::link(QStringLiteral("../shared/planted/victim.png"),
        work.filePath(QStringLiteral("own/animation_0.png"))));
    // Both links point at privateFolder and get the same owner. If lchown fails the whole row is
    // skipped.
    for (const QString &name : {QStringLiteral("kavrin-review"), QStringLiteral("planted")}) {
        const QString link = shared + QLatin1Char('/') + name;
        QVERIFY(QFile::link(privateFolder, link));
        if (::lchown(QFile::encodeName(link).constData(), linkOwner, gid_t(-1)) != 0)
            QSKIP("Giving a link to another user takes root, which this run is not.");
    }
    QProcessEnvironment environment = offscreenEnvironment();
    // Removed first, so that an inherited value never chooses the output folder; only rows that
    // name one set it.
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    // isNull, not isEmpty, separates "unset" from a value, as the data rows pass QString() for
    // unset.
    if (!outputFolder.isNull()) {
        environment.insert(QStringLiteral("KAVRIN_REVIEW_OUTPUT"),
            outputFolder.replace(QStringLiteral("<work>"), work.path()));
    }

    ChildProcess process;
    startIn(process, work.filePath(currentFolder), launcher, {mode}, environment);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QStringList said = stderrLines(process);
    // On success the review wrote through the link into private: frame-023.png appears and
    // runtime.json is overwritten.
    if (exitCode == 0) {
        QCOMPARE(said, QStringList());
        QVERIFY(entriesIn(privateFolder).contains(QStringLiteral("frame-023.png")));
        QVERIFY(readAll(privateFolder + QStringLiteral("/runtime.json")) != "ours");
        return;
    }
    // On refusal there is exactly one line, and private still holds only its two files, both
    // untouched.
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.constFirst().endsWith(
                 QStringLiteral(" is not followed: it was planted by another user in a shared "
                                "folder")),
        qPrintable(said.constFirst()));
    QCOMPARE(entriesIn(privateFolder),
        (QStringList {QStringLiteral("runtime.json"), QStringLiteral("victim.png")}));
    QCOMPARE(readAll(privateFolder + QStringLiteral("/runtime.json")), QByteArray("ours"));
    QCOMPARE(readAll(privateFolder + QStringLiteral("/victim.png")), QByteArray("ours"));
}

void TestRunModes::runStartedWithoutStandardStreamsHasThemOnTheNullDevice()
{
    // Started with stdin, stdout and stderr closed, as by `<&- >&- 2>&-`: a
    // file the run opens would otherwise take their numbers, and a failure
    // line would go into it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ChildProcess process;
    // Unlike the other wrappers there is no extra "sh" argument, so the launcher is $0. The shell
    // closes descriptors 0, 1 and 2 before exec, and the launcher starts without them.
    startIn(process, folder.path(), QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" <&- >&- 2>&-"), launcher});
    QVERIFY(process.waitForStarted());
    // exec keeps the process id, so the shell's /proc entry becomes the launcher's.
    const QString proc = QStringLiteral("/proc/%1/").arg(process.processId());
    const QString fds = proc + QStringLiteral("fd/");

    // Once the shell has become the launcher, something stands on stderr's
    // number as soon as the launcher opens any file.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning
            || (QFileInfo(proc + QStringLiteral("exe")).canonicalFilePath()
                    == QFileInfo(launcher).canonicalFilePath()
                && QFileInfo::exists(fds + QStringLiteral("2"))),
        runTimeoutMs);
    QStringList streams;
    for (int fd = 0; fd <= 2; ++fd)
        streams.append(QFile::symLinkTarget(fds + QString::number(fd)));
    // A normal run does not end by itself, so it is killed once its descriptors have been read.
    process.kill();
    process.waitForFinished();

    QCOMPARE(streams,
        (QStringList {QStringLiteral("/dev/null"), QStringLiteral("/dev/null"),
            QStringLiteral("/dev/null")}));
}

void TestRunModes::nearMissesOfTheOptionStartTheNormalRun_data()
{
    // Each row differs from a run-mode option by case, hyphen count or an appended value, and must
    // be treated as no option at all.
    QTest::addColumn<QString>("argument");

    QTest::newRow("capital letter") << QStringLiteral("--Snapshot");
    QTest::newRow("all capitals") << QStringLiteral("--SNAPSHOT");
    QTest::newRow("one hyphen") << QStringLiteral("-snapshot");
    QTest::newRow("three hyphens") << QStringLiteral("---snapshot");
    QTest::newRow("appended value") << QStringLiteral("--snapshot=1");
    QTest::newRow("animation check with a capital") << QStringLiteral("--Animation-check");
}

void TestRunModes::nearMissesOfTheOptionStartTheNormalRun()
{
    QFETCH(QString, argument);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ChildProcess process;
    startLauncher(process, folder.path(), {argument});
    QVERIFY(process.waitForStarted());
    const auto ended = [&process] { return process.state() == QProcess::NotRunning; };

    // A snapshot never waits for events; an animation check, once its
    // 1200 ms are up, saves its pictures and ends before it could wait again.
    // So a launcher that waits in its event loop after those 1200 ms, having
    // written nothing, runs normally. Each wait ends on the look that saw it,
    // as the launcher soon wakes again.
    QVERIFY(QTest::qWaitFor([&] { return ended() || waitsInItsEventLoop(process); }, runTimeoutMs));
    // The deadline starts only after the first wait has been seen, so the second look comes at
    // least 1200 ms after the launcher first waited for events.
    const QDeadlineTimer checkDue(animationCheckDelayMs);
    QVERIFY(QTest::qWaitFor(
        [&] { return ended() || (checkDue.hasExpired() && waitsInItsEventLoop(process)); },
        runTimeoutMs));

    QVERIFY2(!ended(), "the launcher ended by itself");
    // A normal run writes nothing into its current folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestRunModes::runModeThatSucceedsSaysNothingOnStderr_data()
{
    // runtimeFolder is empty to keep the environment's own XDG_RUNTIME_DIR. Otherwise a folder
    // called "named" is made and given another owner or mode 0755. written lists the entries
    // expected in the current folder afterwards.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("runtimeFolder");
    QTest::addColumn<QStringList>("written");

    const QStringList snapshot {QStringLiteral("NORVELLE_demo_ver_1.png")};
    QTest::newRow("snapshot") << QStringLiteral("--snapshot") << QString() << snapshot;
    QTest::newRow("animation check")
        << QStringLiteral("--animation-check") << QString()
        << QStringList {QStringLiteral("animation_0.png"), QStringLiteral("animation_1.png")};
    // With KAVRIN_REVIEW_OUTPUT removed, the review writes a kavrin-review entry in its current
    // folder.
    QTest::newRow("review") << QStringLiteral("--kavrin-review") << QString()
                            << QStringList {QStringLiteral("kavrin-review")};
    // Qt then picks a runtime folder of its own, as when the variable is unset.
    QTest::newRow("snapshot with another user's runtime folder, as su leaves it")
        << QStringLiteral("--snapshot") << QStringLiteral("another user's") << snapshot;
    QTest::newRow("snapshot with a runtime folder open to others")
        << QStringLiteral("--snapshot") << QStringLiteral("open to others") << snapshot;
}

void TestRunModes::runModeThatSucceedsSaysNothingOnStderr()
{
    QFETCH(QString, mode);
    QFETCH(QString, runtimeFolder);
    QFETCH(QStringList, written);

    QTemporaryDir folder;
    QTemporaryDir runtime;
    QVERIFY(folder.isValid() && runtime.isValid());
    QProcessEnvironment environment = offscreenEnvironment();
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    // The folder Qt falls back to is made anew, under a temporary folder of
    // the test's own, whatever an earlier run left in /tmp.
    environment.insert(QStringLiteral("TMPDIR"), runtime.path());
    const QString named = runtime.filePath(QStringLiteral("named"));
    if (!runtimeFolder.isEmpty()) {
        QVERIFY(QDir().mkdir(named));
        const QByteArray path = QFile::encodeName(named);
        // Qt's QStandardPaths warns about a runtime folder that is not owned by the user or is not
        // mode 0700. Both rows make such a folder, and the run must still print nothing.
        if (runtimeFolder == QLatin1String("another user's"))
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        else
            QCOMPARE(::chmod(path.constData(), 0755), 0);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), named);
    }
    ChildProcess process;
    startIn(process, folder.path(), launcher, {mode}, environment);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(entriesIn(folder.path()), written);
    // All raw stderr bytes are compared, not just the parsed lines, so even a stray blank line
    // fails.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), QString());
}

void TestRunModes::runScriptSaysNothingWhenItsBuildSucceedsAndWhyWhenItFails_data()
{
    // packageStatus is what the dpkg-query stub prints; anything other than "install ok installed"
    // leads to an install, which the apt-get stub fails with 100. buildFails makes the cmake
    // --build stub exit with 2. said lists texts that must appear on stderr.
    QTest::addColumn<QString>("packageStatus");
    QTest::addColumn<bool>("buildFails");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");

    const QString installed = QStringLiteral("install ok installed");
    const QString failed = QStringLiteral("run.sh: installing or building failed");
    QTest::newRow("everything installed and built") << installed << false << 0 << QStringList();
    QTest::newRow("build fails") << installed << true << 2
                                 << QStringList {QStringLiteral("-- Configuring done"),
                                        QStringLiteral("src.cpp:1: error: the build broke"),
                                        failed};
    QTest::newRow("install fails")
        << QStringLiteral("unknown ok not-installed") << false << 100
        << QStringList {QStringLiteral("Installing: "),
               QStringLiteral("E: Unable to fetch some archives"), failed};
}

void TestRunModes::runScriptSaysNothingWhenItsBuildSucceedsAndWhyWhenItFails()
{
    QFETCH(QString, packageStatus);
    QFETCH(bool, buildFails);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);

    // The script in a tree of its own whose build is already there, with
    // package tools and cmake that talk as the real ones do and succeed or
    // fail as the row says.
    QTemporaryDir root;
    QTemporaryDir folder;
    QVERIFY(root.isValid() && folder.isValid());
    const QString tree = root.filePath(QStringLiteral("tree"));
    const QString tools = root.filePath(QStringLiteral("stubs"));
    // The tree mirrors the script's layout: run.sh at the top, tools/bootstrap.sh beside it and a
    // build folder.
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/tools"))
        && QDir().mkpath(tree + QStringLiteral("/build")) && QDir().mkpath(tools));
    const QString source = QFileInfo(QStringLiteral(NORVELLE_RUN_SH)).absolutePath();
    QVERIFY(QFile::copy(QStringLiteral(NORVELLE_RUN_SH), tree + QStringLiteral("/run.sh")));
    QVERIFY(QFile::copy(source + QStringLiteral("/tools/bootstrap.sh"),
        tree + QStringLiteral("/tools/bootstrap.sh")));
    // The build folder already holds the launcher as a link, so the script finds a finished build
    // and only runs the stubbed tools.
    QVERIFY(QFile::link(launcher, tree + QStringLiteral("/build/norvelle-launcher")));
    // Each stub is a sh script, made executable by its owner so it can be found on PATH.
    const auto stub = [&tools](const char *name, const QByteArray &body) {
        const QString path = tools + QLatin1Char('/') + QLatin1String(name);
        return writeFile(path, "#!/bin/sh\n" + body)
            && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    QVERIFY(stub("dpkg-query", "printf '%s' \"$STUB_PACKAGE_STATUS\"\n"));
    // Any install call fails with 100 and E: on stderr; other calls only print the package-list
    // line and succeed.
    QVERIFY(stub("apt-get",
        "echo \"Reading package lists...\"\n"
        "[ \"$1\" = install ] && { echo 'E: Unable to fetch some archives' >&2; exit 100; }\n"
        "exit 0\n"));
    // Configuring prints "-- Configuring done". --build prints its progress line and, when
    // STUB_BUILD_FAILS is set, an error on stderr and exit 2.
    QVERIFY(stub("cmake",
        "if [ \"$1\" = --build ]; then\n"
        "  echo '[100%] Built target norvelle-launcher'\n"
        "  [ -n \"$STUB_BUILD_FAILS\" ] && { echo 'src.cpp:1: error: the build broke' >&2; "
        "exit 2; }\n"
        "else echo '-- Configuring done'; fi\n"
        "exit 0\n"));

    QProcessEnvironment environment = offscreenEnvironment();
    // None of these four variables reaches the script, whatever the test's own environment holds.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NORVELLE_BUILD_DIR"})
        environment.remove(QString::fromLatin1(name));
    // The stubs come first on PATH, so they shadow any real dpkg-query, apt-get or cmake.
    environment.insert(QStringLiteral("PATH"),
        tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("STUB_PACKAGE_STATUS"), packageStatus);
    if (buildFails)
        environment.insert(QStringLiteral("STUB_BUILD_FAILS"), QStringLiteral("1"));
    ChildProcess process;
    startIn(process, folder.path(), QStringLiteral("bash"),
        {tree + QStringLiteral("/run.sh"), QStringLiteral("--snapshot")}, environment);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QString stderrText = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QString &words : qAsConst(said))
        QVERIFY2(stderrText.contains(words), qPrintable(stderrText));
    // A row with nothing expected demands a completely silent stderr.
    if (said.isEmpty())
        QCOMPARE(stderrText, QString());
    // Only a successful run reaches the launcher, which leaves one snapshot in the current folder.
    QCOMPARE(snapshotsIn(folder.path()).size(), exitCode == 0 ? 1 : 0);
}

void TestRunModes::runScriptWithoutADisplaySaysSoInsteadOfRunningUnseen_data()
{
    // display is the kind of display offered, and reason the text expected to explain it. Every
    // row expects exit code 2.
    QTest::addColumn<Display>("display");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");

    // None of these builds anything: the script ends before.
    QTest::newRow("no argument") << Display::None << QStringList()
                                 << QStringLiteral("DISPLAY is not set");
    QTest::newRow("an option that is no run mode")
        << Display::None << QStringList {QStringLiteral("--Snapshot")}
        << QStringLiteral("DISPLAY is not set");
    QTest::newRow("a display that refuses the connection")
        << Display::Refused << QStringList() << QStringLiteral("does not answer");
    QTest::newRow("a display that never answers")
        << Display::Silent << QStringList() << QStringLiteral("does not answer");
    QTest::newRow("only a Wayland display")
        << Display::WaylandOnly << QStringList() << QStringLiteral("no plugin for WAYLAND_DISPLAY");
}

void TestRunModes::runScriptWithoutADisplaySaysSoInsteadOfRunningUnseen()
{
    QFETCH(Display, display);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);

    const OfferedDisplay offered(display);
    // When standsForNone() is false, the row is skipped for the reason given in the message.
    if (!offered.standsForNone())
        QSKIP("This machine's Qt has a Wayland plugin.");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // This starts from the real environment rather than the offscreen one; applyTo then adjusts it
    // to the row's display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    offered.applyTo(environment);
    // Where it keeps the log of what it installed before it looked for a display.
    environment.insert(QStringLiteral("NORVELLE_BUILD_DIR"), QFileInfo(launcher).absolutePath());
    ChildProcess process;
    startIn(process, folder.path(), QStringLiteral("bash"),
        QStringList {QStringLiteral(NORVELLE_RUN_SH)} + arguments, environment);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QString said = stderrLines(process).join(QLatin1Char('\n'));
    // The message must say a display is needed, give the row's reason, and show all three run
    // modes as ways to run without one.
    QVERIFY2(said.contains(QLatin1String("needs a display")) && said.contains(reason)
            && said.contains(QLatin1String("./run.sh --snapshot"))
            && said.contains(QLatin1String("--animation-check"))
            && said.contains(QLatin1String("--kavrin-review")),
        qPrintable(said));
    QCOMPARE(entriesIn(folder.path()), QStringList());
}

void TestRunModes::snapshotOfAWindowThatCannotBePaintedExitsWithOne()
{
    // A window without a single pixel gives the grab a null pixmap, as a
    // grab does when memory runs out.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // CurrentFolder enters the temporary folder for this scope, so the run writes there. The test
    // stops if the folder cannot be entered.
    const CurrentFolder inside(folder.path());
    QVERIFY(inside.isEntered());
    QWidget window;
    // A 0 by 0 window has no pixel to grab.
    window.resize(0, 0);

    int result = 0;
    QByteArray said;
    {
        // The capture lives only inside the braces, so it ends before the checks below and their
        // own messages reach stderr normally.
        const StderrCapture capture;
        result = runSnapshot(&window);
        said = capture.bytes();
    }

    QCOMPARE(result, 1);
    QCOMPARE(said,
        QByteArray(
            "snapshot NORVELLE_demo_ver_<n>.png not saved: the picture could not be made\n"));
    QCOMPARE(entriesIn(folder.path()), QStringList());
}

void TestRunModes::animationFilesHoldTheFirstAndTheSecondGrabApart()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const CurrentFolder inside(folder.path());
    QVERIFY(inside.isEntered());
    QWidget window;
    // The window owns the frame as its parent and deletes it.
    auto *frame = new CountingFrame(&window);

    // Blocks until both grabs are saved and returns the exit code the run mode would use.
    const int result = runAnimationCheck(&window);

    QCOMPARE(result, 0);
    QCOMPARE(frame->paintTimes.size(), 2);
    // The gap between the two paints must be at least the 1200 ms check delay; the actual gap is
    // printed on failure.
    QVERIFY2(frame->paintTimes.at(1) - frame->paintTimes.at(0) >= 1200,
        qPrintable(QString::number(frame->paintTimes.at(1) - frame->paintTimes.at(0))));
    const QImage first(folder.filePath(QStringLiteral("animation_0.png")));
    const QImage second(folder.filePath(QStringLiteral("animation_1.png")));
    // The first grab is the frame's first paint and the second grab its second, so each file holds
    // its own colour.
    QCOMPARE(first.pixelColor(5, 5), CountingFrame::colourOfPaint(1));
    QCOMPARE(second.pixelColor(5, 5), CountingFrame::colourOfPaint(2));
}

void TestRunModes::animationCheckWithoutBackgroundReturnsTwoAtOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const CurrentFolder inside(folder.path());
    QVERIFY(inside.isEntered());

    DemoWindow window;
    Ui_Updater ui;
    ui.setupUi(&window);
    window.show();
    bool eventLoopRan = false;
    // The timer is tied to context, so it is dropped when the test ends even if it never fired.
    QObject context;
    // A zero-delay single shot fires only when events are processed. Staying false shows the check
    // returned without running an event loop.
    QTimer::singleShot(0, &context, [&eventLoopRan] { eventLoopRan = true; });

    const int result = runAnimationCheck(&window);

    QVERIFY(!eventLoopRan);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The window has no animated background, so the check writes nothing and returns 2.
    QCOMPARE(result, 2);
}

void TestRunModes::closingTheWindowEndsTheAnimationCheckWithOneAndSaysWhy_data()
{
    // byWindowManager sends a close event to the window instead of clicking the exit button.
    // withReview attaches a review to the same window.
    QTest::addColumn<bool>("byWindowManager");
    QTest::addColumn<bool>("withReview");

    QTest::newRow("close button") << false << false;
    QTest::newRow("window manager") << true << false;
    // The review guards the window too; the check's line is the only one.
    QTest::newRow("close button with the review running") << false << true;
}

void TestRunModes::closingTheWindowEndsTheAnimationCheckWithOneAndSaysWhy()
{
    QFETCH(bool, byWindowManager);
    QFETCH(bool, withReview);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const CurrentFolder inside(folder.path());
    QVERIFY(inside.isEntered());
    // With the variable unset, a review writes its kavrin-review folder into the current folder,
    // which the final check expects.
    qunsetenv("KAVRIN_REVIEW_OUTPUT");
    Launcher launcher;
    launcher.window.show();
    std::unique_ptr<KavrinPreviewReview> review;
    if (withReview)
        review = std::make_unique<KavrinPreviewReview>(&launcher.window);
    QObject context;
    // The shot fires once runAnimationCheck starts processing events, so the window is closed
    // during the check's wait.
    QTimer::singleShot(0, &context, [&launcher, byWindowManager] {
        if (byWindowManager) {
            // What the platform sends when the window manager closes the window.
            QCloseEvent close;
            // The event goes to the window's QWindow handle, the path a close requested by the
            // window manager takes.
            QCoreApplication::sendEvent(launcher.window.windowHandle(), &close);
        } else {
            // A left click on the exit button, as a user would close the window.
            QTest::mouseClick(launcher.ui.btnExit, Qt::LeftButton);
        }
    });
    int result = 0;
    QByteArray said;
    {
        const StderrCapture capture;
        result = runAnimationCheck(&launcher.window);
        said = capture.bytes();
    }

    QCOMPARE(result, 1);
    // Refused, so that the launcher's own end on a closed window never races the check's.
    QVERIFY(launcher.window.isVisible());
    QCOMPARE(QString::fromLocal8Bit(said),
        QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: the "
                       "window was closed first\n"));
    // Only the review's folder may appear; no animation picture is written.
    QCOMPARE(entriesIn(folder.path()),
        withReview ? QStringList {QStringLiteral("kavrin-review")} : QStringList());
}

QTEST_MAIN(TestRunModes)
#include "tst_runmodes.moc"
