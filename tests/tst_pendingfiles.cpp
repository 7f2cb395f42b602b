#include "childprocess.h"
#include "filefixture.h"
#include "launcherprocess.h"
#include "timeouts.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

const QString launcher = QStringLiteral(NORVELLE_LAUNCHER);
// Longer than a signal handler that gives up waiting for a file to be made
// would wait on a loaded machine.
const int slowFileSystemMs = 3000;
// Below the size of every picture a run mode writes.
const QString sizeLimit = QStringLiteral("65536");

QStringList frameNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("frame-%1.png").arg(i, 3, 10, QLatin1Char('0')));
    return names;
}

// How a finished run ended, as a shell would tell it.
QString howItEnded(const QProcess &process)
{
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("killed by %1")
            .arg(QString::fromLocal8Bit(strsignal(process.exitCode())));
    return QStringLiteral("exit code %1").arg(process.exitCode());
}

QString exitedWith(int code)
{
    return QStringLiteral("exit code %1").arg(code);
}

// The launcher's environment for a run mode writing into `folder`: the
// review writes there too.
QProcessEnvironment runEnvironment(const QString &folder)
{
    QProcessEnvironment environment = offscreenEnvironment();
    environment.insert(QStringLiteral("KAVRIN_REVIEW_OUTPUT"), folder);
    return environment;
}

// The launcher started by a bash `command`, which gets the launcher as $1
// and its arguments after it, in `folder`.
void startScript(QProcess &process, const QString &command, const QStringList &arguments,
    const QString &folder, const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("bash"),
        QStringList {QStringLiteral("-c"), command, QStringLiteral("bash"), launcher} + arguments);
}

// The three run modes, each with what it has saved before the picture
// whose write a row interrupts or refuses.
void addRunModeColumns()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("savedBefore");
}

struct RunMode
{
    const char *name;
    QStringList arguments;
    QString picture;
    QStringList savedBefore;
};

QVector<RunMode> runModes()
{
    QStringList reviewBefore = frameNames(4);
    reviewBefore.append(QStringLiteral("snapshot.png"));
    reviewBefore.sort();
    return {
        {"snapshot", {QStringLiteral("--snapshot")}, QStringLiteral("NORVELLE_demo_ver_1.png"), {}},
        {"animation check", {QStringLiteral("--animation-check")},
            QStringLiteral("animation_1.png"), {QStringLiteral("animation_0.png")}},
        {"review frame", {QStringLiteral("--kavrin-review")}, QStringLiteral("frame-004.png"),
            reviewBefore},
    };
}

} // namespace

class TestPendingFiles : public QObject
{
    Q_OBJECT

private slots:
    void endingSignalDuringAWriteRemovesTheTemporaryFileFirst_data();
    void endingSignalDuringAWriteRemovesTheTemporaryFileFirst();
    void endingSignalWhileATemporaryFileIsMadeRemovesItOnceMade_data();
    void endingSignalWhileATemporaryFileIsMadeRemovesItOnceMade();
    void fileSizeLimitFailsTheWriteWithTheSystemsReason_data();
    void fileSizeLimitFailsTheWriteWithTheSystemsReason();
    void stderrWhoseReaderHasGoneNeverEndsTheRun_data();
    void stderrWhoseReaderHasGoneNeverEndsTheRun();
};

void TestPendingFiles::endingSignalDuringAWriteRemovesTheTemporaryFileFirst_data()
{
    addRunModeColumns();
    QTest::addColumn<int>("signalNumber");

    const QVector<RunMode> modes = runModes();
    for (const RunMode &mode : modes) {
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            QTest::addRow("%s, %s", mode.name, strsignal(signalNumber))
                << mode.arguments << mode.picture << mode.savedBefore << signalNumber;
        }
    }
}

void TestPendingFiles::endingSignalDuringAWriteRemovesTheTemporaryFileFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, picture);
    QFETCH(QStringList, savedBefore);
    QFETCH(int, signalNumber);

    // The picture's bytes are written and its sync never returns: the signal
    // comes while its temporary file stands beside its name.
    QTemporaryDir folder;
    QTemporaryDir markers;
    QVERIFY(folder.isValid() && markers.isValid());
    const QString held = markers.filePath(QStringLiteral("held"));
    QProcessEnvironment environment = runEnvironment(folder.path());
    preloadFileSystemShim(environment);
    environment.insert(QStringLiteral("NORVELLE_HOLD_SYNC"), folder.path());
    environment.insert(
        QStringLiteral("NORVELLE_SYNC_NUMBER"), QString::number(writeNumberOf(picture)));
    environment.insert(QStringLiteral("NORVELLE_HOLD_MARKER"), held);
    ChildProcess process;
    startScript(process, QStringLiteral("exec \"$@\""), arguments, folder.path(), environment);
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(held) || process.state() == QProcess::NotRunning, runTimeoutMs);
    QVERIFY2(QFileInfo::exists(held), process.readAllStandardError().constData());
    const QStringList whileHeld = entriesIn(folder.path());
    QCOMPARE(whileHeld.size(), savedBefore.size() + 1);

    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(howItEnded(process),
        QStringLiteral("killed by %1").arg(QString::fromLocal8Bit(strsignal(signalNumber))));
    QCOMPARE(entriesIn(folder.path()).join(QStringLiteral(", ")),
        savedBefore.join(QStringLiteral(", ")));
}

void TestPendingFiles::endingSignalWhileATemporaryFileIsMadeRemovesItOnceMade_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("signalThreadLate");

    // Late, the signal thread takes the signal only after the file is made,
    // when the run could already have named it.
    const QVector<RunMode> modes = runModes();
    for (const RunMode &mode : modes) {
        QTest::addRow("%s", mode.name) << mode.arguments << false;
        QTest::addRow("%s, signal thread late", mode.name) << mode.arguments << true;
    }
}

void TestPendingFiles::endingSignalWhileATemporaryFileIsMadeRemovesItOnceMade()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, signalThreadLate);

    // The run's first temporary file is made, but the call that makes it
    // returns only when the test lets it, as on a slow file system. The
    // signal comes meanwhile, to whichever thread the system picks.
    QTemporaryDir folder;
    QTemporaryDir markers;
    QVERIFY(folder.isValid() && markers.isValid());
    const QString held = markers.filePath(QStringLiteral("held"));
    const QString release = markers.filePath(QStringLiteral("release"));
    QProcessEnvironment environment = runEnvironment(folder.path());
    preloadFileSystemShim(environment);
    environment.insert(QStringLiteral("NORVELLE_HOLD_OPEN"), folder.path());
    environment.insert(QStringLiteral("NORVELLE_HOLD_MARKER"), held);
    environment.insert(QStringLiteral("NORVELLE_HOLD_RELEASE"), release);
    if (signalThreadLate)
        environment.insert(QStringLiteral("NORVELLE_LATE_SIGNALS"), QStringLiteral("1"));
    ChildProcess process;
    startScript(process, QStringLiteral("exec \"$@\""), arguments, folder.path(), environment);
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo::exists(held) || process.state() == QProcess::NotRunning, runTimeoutMs);
    QVERIFY2(QFileInfo::exists(held), process.readAllStandardError().constData());
    QCOMPARE(entriesIn(folder.path()).size(), 1);

    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    // The run must wait for the file to be made before it can remove it,
    // however long the file system takes.
    process.waitForFinished(slowFileSystemMs);
    QVERIFY(writeFile(release, "go on"));
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(runTimeoutMs));

    QCOMPARE(howItEnded(process),
        QStringLiteral("killed by %1").arg(QString::fromLocal8Bit(strsignal(SIGTERM))));
    QCOMPARE(entriesIn(folder.path()), QStringList());
}

void TestPendingFiles::fileSizeLimitFailsTheWriteWithTheSystemsReason_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("failures");

    const QString tooLarge = qt_error_string(EFBIG);
    QTest::newRow("snapshot") << QStringList {QStringLiteral("--snapshot")} << 1
                              << QStringList {QStringLiteral(
                                                  "snapshot NORVELLE_demo_ver_<n>.png not saved: ")
                                     + tooLarge};
    QTest::newRow("animation check")
        << QStringList {QStringLiteral("--animation-check")} << 1
        << QStringList {
               QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: ")
               + tooLarge};
    QTest::newRow("review") << QStringList {QStringLiteral("--kavrin-review")} << 3
                            << QStringList {
                                   QStringLiteral("review frame <folder>/frame-000.png not saved: ")
                                   + tooLarge};
}

void TestPendingFiles::fileSizeLimitFailsTheWriteWithTheSystemsReason()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, failures);

    // As under `ulimit -f`: nothing may grow past the limit, and the system
    // would end the process with SIGXFSZ at the first write beyond it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    failures.replaceInStrings(QStringLiteral("<folder>"), folder.path());
    ChildProcess process;
    startScript(process,
        QStringLiteral("exec prlimit --fsize=") + sizeLimit + QStringLiteral(" \"$@\""), arguments,
        folder.path(), runEnvironment(folder.path()));
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(howItEnded(process), exitedWith(exitCode));
    QCOMPARE(stderrLines(process), failures);
    QCOMPARE(entriesIn(folder.path()).join(QStringLiteral(", ")), QString());
}

void TestPendingFiles::stderrWhoseReaderHasGoneNeverEndsTheRun_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("saved");

    // Each failure has a line to say; a run without XDG_RUNTIME_DIR may have
    // Qt's note on it to say as well.
    QTest::newRow("snapshot with nothing to say")
        << QString() << QStringList {QStringLiteral("--snapshot")} << QString() << 0
        << QStringList {QStringLiteral("NORVELLE_demo_ver_1.png")};
    QTest::newRow("snapshot in a folder that was removed")
        << QStringLiteral("mkdir gone && cd gone && rmdir \"$PWD\"")
        << QStringList {QStringLiteral("--snapshot")} << QString() << 1 << QStringList();
    QTest::newRow("animation check whose second name is a folder")
        << QStringLiteral("mkdir animation_1.png")
        << QStringList {QStringLiteral("--animation-check")} << QString() << 1
        << QStringList {QStringLiteral("animation_0.png"), QStringLiteral("animation_1.png")};
    QTest::newRow("review whose folder cannot be made")
        << QStringLiteral("echo file > file") << QStringList {QStringLiteral("--kavrin-review")}
        << QStringLiteral("file/review") << 3 << QStringList {QStringLiteral("file")};
}

void TestPendingFiles::stderrWhoseReaderHasGoneNeverEndsTheRun()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QStringList, saved);

    // stderr is a pipe whose reader has already ended when the launcher starts.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = runEnvironment(folder.filePath(output));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString command = QStringLiteral("exec 2> >(:); wait $! && ")
        + (setup.isEmpty() ? QString() : setup + QStringLiteral(" && "))
        + QStringLiteral("exec \"$@\"");
    ChildProcess process;
    startScript(process, command, arguments, folder.path(), environment);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    QCOMPARE(howItEnded(process), exitedWith(exitCode));
    QCOMPARE(entriesIn(folder.path()), saved);
    if (exitCode == 0)
        QCOMPARE(QImage(folder.filePath(saved.first())).size(), QSize(960, 640));
}

QTEST_MAIN(TestPendingFiles)
#include "tst_pendingfiles.moc"
