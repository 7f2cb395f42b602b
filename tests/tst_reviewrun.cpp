/*
 * Runs the launcher binary as a child process with --kavrin-review and checks what the run leaves
 * behind: 24 numbered frames, snapshot.png, window-icon.png and runtime.json, or, on failure, the
 * exit code and a single stderr line. Helpers build the child's environment (offscreen, with
 * KAVRIN_REVIEW_OUTPUT set or removed). They start the launcher either directly or through a bash
 * command that gets the launcher as $1 and the work folder as $2, and they turn the end of a run
 * into an exit code. Each test works in its own QTemporaryDir. After every slot, cleanup has
 * m_strays verify that no stray files were left. The tests expect exit code 3 for a failure with
 * the folder or a frame, and 4 for a failure with the report.
 */
#include "childprocess.h"
#include "filefixture.h"
#include "launcherprocess.h"
#include "strayfiles.h"
#include "timeouts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The keys are in alphabetical order, which is the order QJsonObject keeps its members in.
// reviewRunWritesEveryFileAndTheReport compares the top-level keys, as they appear in the file,
// against this list.
const QStringList reportKeys {QStringLiteral("background_animated"),
    QStringLiteral("background_unique_frames"), QStringLiteral("font_families"),
    QStringLiteral("font_missing"), QStringLiteral("font_ok"), QStringLiteral("frames"),
    QStringLiteral("news_ok"), QStringLiteral("news_snippet"), QStringLiteral("visible_texts"),
    QStringLiteral("window_icon")};

QString frameName(int number)
{
    // The number is zero-padded to three digits: 5 gives "frame-005.png" and 23 gives
    // "frame-023.png".
    return QStringLiteral("frame-%1.png").arg(number, 3, 10, QLatin1Char('0'));
}

QStringList frameNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(frameName(i));
    return names;
}

// Everything a complete review leaves in its folder.
QStringList reviewFiles()
{
    // The list holds frame-000.png to frame-023.png plus the three other files, sorted by name.
    QStringList names = frameNames(24);
    names << QStringLiteral("runtime.json") << QStringLiteral("snapshot.png")
          << QStringLiteral("window-icon.png");
    names.sort();
    return names;
}

// The pictures under their final names in `folder` that are not whole: they
// do not decode, or they lack the PNG end chunk.
QStringList brokenPictures(const QString &folder)
{
    // The chunk is built once. A picture counts as whole only when its last 12 bytes equal it and
    // it also decodes as PNG.
    static const QByteArray endChunk = QByteArray::fromHex("0000000049454e44ae426082");
    QStringList broken;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString &name : names) {
        const QByteArray bytes = readAll(folder + QLatin1Char('/') + name);
        // Either test failing marks the name broken. A file cut short before its final bytes fails
        // the first test even if a decoder accepts it.
        if (!bytes.endsWith(endChunk) || QImage::fromData(bytes, "PNG").isNull())
            broken.append(name);
    }
    return broken;
}

// The launcher as a checker starts it: offscreen, in `workDir`, with the
// output folder variable set to `output` or, when it is null, unset.
QProcessEnvironment reviewEnvironment(const QString &output = QString())
{
    QProcessEnvironment environment = offscreenEnvironment();
    // The variable is removed first, so a value inherited from the test's own environment never
    // reaches the child. A null output leaves it unset, while an empty but non-null string sets it
    // to empty.
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    if (!output.isNull())
        environment.insert(QStringLiteral("KAVRIN_REVIEW_OUTPUT"), output);
    return environment;
}

void startLauncher(QProcess &process, const QStringList &arguments, const QString &workDir,
    const QString &output = QString())
{
    process.setProcessEnvironment(reviewEnvironment(output));
    process.setWorkingDirectory(workDir);
    // NORVELLE_LAUNCHER is a compile-time string literal holding the launcher's path.
    process.start(QStringLiteral(NORVELLE_LAUNCHER), arguments);
}

// A review started by a bash `command`, which gets the launcher as $1 and
// `workDir` as $2, in `workDir` and with `environment`.
void startReviewScript(QProcess &process, const QString &command, const QString &workDir,
    const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workDir);
    // "bash" fills $0, so the command sees the launcher as $1 and workDir as $2.
    process.start(QStringLiteral("bash"),
        {QStringLiteral("-c"), command, QStringLiteral("bash"), QStringLiteral(NORVELLE_LAUNCHER),
            workDir});
}

// The exit code of a launcher run to its end; -1 when it never ended, -2
// when it crashed.
int finishLauncher(ChildProcess &process)
{
    // A process that has already ended skips the wait. One still running after runTimeoutMs is
    // ended and reported as -1.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(runTimeoutMs)) {
        process.end();
        return -1;
    }
    // Any exit that is not normal, such as death by a signal, dumps the child's stderr as a
    // warning before -2 is returned, so the failure message shows why.
    if (process.exitStatus() != QProcess::NormalExit) {
        qWarning("%s", process.readAllStandardError().constData());
        return -2;
    }
    return process.exitCode();
}

int runLauncher(
    const QStringList &arguments, const QString &workDir, const QString &output = QString())
{
    ChildProcess process;
    startLauncher(process, arguments, workDir, output);
    return finishLauncher(process);
}

} // namespace

class TestReviewRun : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();
    void reviewRunWritesEveryFileAndTheReport();
    void outputFolderIsTakenUnchangedFromTheEnvironment();
    void folderThatCannotBeMadeEndsTheRunWith3AndSaysWhy_data();
    void folderThatCannotBeMadeEndsTheRunWith3AndSaysWhy();
    void failureLineIsOneLineWhateverQtsLoggingIsToldToDo_data();
    void failureLineIsOneLineWhateverQtsLoggingIsToldToDo();
    void defaultFolderIsInTheCurrentFolderWhateverItsPath_data();
    void defaultFolderIsInTheCurrentFolderWhateverItsPath();
    void outputVariableThatIsNoTextInTheLocaleEndsTheRunWith3_data();
    void outputVariableThatIsNoTextInTheLocaleEndsTheRunWith3();
    void refusedSyncEndsTheRunWithItsCodeAndSaysWhy_data();
    void refusedSyncEndsTheRunWithItsCodeAndSaysWhy();
    void emptyOutputVariableMeansTheDefaultFolder();
    void runtimeJsonThatIsNotARegularFileIsLeftAloneAndEndsTheRunWith4_data();
    void runtimeJsonThatIsNotARegularFileIsLeftAloneAndEndsTheRunWith4();
    void twoReviewsIntoOneFolderNeverShowAHalfWrittenPicture();
    void reviewStoppedBySignalLeavesOnlyWholePictures_data();
    void reviewStoppedBySignalLeavesOnlyWholePictures();
    void snapshotModeMakesTheFolderButNeverStartsTheReview_data();
    void snapshotModeMakesTheFolderButNeverStartsTheReview();
    void animationCheckCutsTheReviewShort();

private:
    // This is checked after every test function and once more after the whole case.
    StrayFiles m_strays;
};

void TestReviewRun::cleanup()
{
    m_strays.verifyNoneLeft();
}

void TestReviewRun::cleanupTestCase()
{
    // The same stray check runs once more when the whole case is finished.
    cleanup();
}

void TestReviewRun::reviewRunWritesEveryFileAndTheReport()
{
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/kavrin-review");
    QVERIFY(QDir().mkpath(folder));
    // A stale, non-JSON runtime.json is planted first. The report parsed below must therefore be
    // one the run wrote over it.
    QVERIFY(writeFile(folder + QStringLiteral("/runtime.json"), "stale report"));

    QCOMPARE(runLauncher({QStringLiteral("--kavrin-review")}, work.path()), 0);

    // The folder must hold exactly the review files: no leftovers beyond them, and the stale
    // report replaced rather than kept beside a new one.
    QCOMPARE(entriesIn(folder), reviewFiles());

    const QImage first(folder + QStringLiteral("/frame-000.png"));
    QCOMPARE(first.size(), QSize(960, 640));
    QVERIFY(first.hasAlphaChannel());
    // The snapshot must equal the first frame pixel for pixel.
    QCOMPARE(QImage(folder + QStringLiteral("/snapshot.png")), first);
    const QImage icon(folder + QStringLiteral("/window-icon.png"));
    QVERIFY(!icon.isNull());
    // The saved icon must be no larger than 64 pixels on either side.
    QVERIFY(icon.width() <= 64 && icon.height() <= 64);

    const QByteArray json = readAll(folder + QStringLiteral("/runtime.json"));
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    QStringList keysInFileOrder;
    // Only lines starting with exactly four spaces and a quoted lowercase key followed by a colon
    // match, which are the top-level members. Array elements are indented eight spaces and are
    // skipped.
    const QRegularExpression memberLine(
        QStringLiteral("^    \"([a-z_]+)\": "), QRegularExpression::MultilineOption);
    auto members = memberLine.globalMatch(QString::fromUtf8(json));
    while (members.hasNext())
        keysInFileOrder.append(members.next().captured(1));
    QCOMPARE(keysInFileOrder, reportKeys);

    QCOMPARE(report.value(QStringLiteral("frames")), QJsonValue(24));
    QCOMPARE(report.value(QStringLiteral("font_ok")), QJsonValue(true));
    QCOMPARE(report.value(QStringLiteral("font_missing")), QJsonValue(QJsonArray()));
    QCOMPARE(report.value(QStringLiteral("news_ok")), QJsonValue(true));
    QCOMPARE(report.value(QStringLiteral("background_animated")), QJsonValue(true));
    QCOMPARE(report.value(QStringLiteral("window_icon")), QJsonValue(true));
    const int unique = report.value(QStringLiteral("background_unique_frames")).toInt();
    // At least two distinct frames out of 24 means the background changed during the review.
    QVERIFY(unique > 1 && unique <= 24);
    const QJsonArray texts = report.value(QStringLiteral("visible_texts")).toArray();
    QCOMPARE(texts.first().toString(), QStringLiteral("TIN TỨC"));
    const QString snippet = report.value(QStringLiteral("news_snippet")).toString();
    QVERIFY(!snippet.isEmpty() && snippet.size() <= 120);
    QVERIFY(!report.value(QStringLiteral("font_families")).toArray().isEmpty());

    // Qt's indented layout, byte for byte in its fixed parts, raw UTF-8 without a mark.
    QVERIFY(json.startsWith("{\n    \"background_animated\": true,\n"
                            "    \"background_unique_frames\": "
        + QByteArray::number(unique) + ",\n    \"font_families\": [\n        \""));
    // The empty font_missing array must appear with its brackets on separate lines, which is how
    // Qt's indented output writes an empty array.
    QVERIFY(json.contains("\n    ],\n    \"font_missing\": [\n    ],\n    \"font_ok\": true,\n"
                          "    \"frames\": 24,\n    \"news_ok\": true,\n    \"news_snippet\": \""));
    QVERIFY(json.contains("\",\n    \"visible_texts\": [\n        \"TIN T\xe1\xbb\xa8\x43\",\n"));
    QVERIFY(json.endsWith("\"\n    ],\n    \"window_icon\": true\n}\n"));
    // The whole file must equal Qt's own indented serialization of the parsed object, so any
    // difference in whitespace, key order or escaping fails.
    QCOMPARE(json, QJsonDocument(report).toJson(QJsonDocument::Indented));
}

void TestReviewRun::outputFolderIsTakenUnchangedFromTheEnvironment()
{
    QTemporaryDir work;
    // The path holds a space and two levels that do not exist yet, and it is passed with a
    // trailing slash.
    const QString folder = work.path() + QStringLiteral("/made on demand/review");

    QCOMPARE(
        runLauncher({QStringLiteral("--kavrin-review")}, work.path(), folder + QLatin1Char('/')),
        0);

    // When the variable is set, the default folder in the working directory must not be created.
    QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/kavrin-review")));
    const QStringList files = entriesIn(folder);
    QVERIFY(files.contains(QStringLiteral("runtime.json")));
    QVERIFY(files.contains(frameName(23)));
    QVERIFY(files.contains(QStringLiteral("snapshot.png")));
}

void TestReviewRun::folderThatCannotBeMadeEndsTheRunWith3AndSaysWhy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("reason");

    // Each command gets the launcher as $1 and the work folder as $2. Root
    // passes every permission bit, so it drops to another user for the
    // folder nobody may add to; a read-only file system is a tmpfs mounted
    // read-only where only the run sees it.
    const QString run = QStringLiteral("exec \"$1\" --kavrin-review");
    // Using plain-file as a directory component gives ENOTDIR.
    QTest::newRow("under a plain file")
        << QStringLiteral("file") << QStringLiteral("plain-file/review") << run << ENOTDIR;
    // Here the folder's own name is taken by the file, which gives EEXIST.
    QTest::newRow("a plain file at the name")
        << QStringLiteral("file") << QStringLiteral("plain-file") << run << EEXIST;
    // Under root the run drops to another user through setpriv, since root would pass the 0555
    // permission bits.
    QTest::newRow("in a folder nobody may add to")
        << QStringLiteral("shut folder") << QStringLiteral("shut/review")
        << (::geteuid() == 0 ? QStringLiteral("exec setpriv --reuid=65534 --regid=65534 "
                                              "--clear-groups \"$1\" --kavrin-review")
                             : run)
        << EACCES;
    // unshare -m gives the run a private mount namespace, so the read-only tmpfs over "$2/ro" is
    // visible to the launcher only.
    QTest::newRow("on a read-only file system")
        << QStringLiteral("read-only mount") << QStringLiteral("ro/review")
        << QStringLiteral("exec unshare -m bash -c 'mount -t tmpfs -o ro none \"$2/ro\" && exec "
                          "\"$1\" --kavrin-review' bash \"$1\" \"$2\"")
        << EROFS;
}

void TestReviewRun::folderThatCannotBeMadeEndsTheRunWith3AndSaysWhy()
{
    QFETCH(QString, setup);
    QFETCH(QString, output);
    QFETCH(QString, command);
    QFETCH(int, reason);

    QTemporaryDir work;
    const QString blocker = work.path() + QStringLiteral("/plain-file");
    if (setup == QLatin1String("file"))
        QVERIFY(writeFile(blocker, "not a folder"));
    if (setup == QLatin1String("shut folder")) {
        // The work folder open to all, so that only the shut one refuses.
        QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
        QVERIFY(QDir().mkdir(work.path() + QStringLiteral("/shut")));
        // Mode 0555 on shut: it can be listed and entered, but no entry can be added, which gives
        // EACCES.
        QVERIFY(::chmod(QFile::encodeName(work.path() + QStringLiteral("/shut")).constData(), 0555)
            == 0);
    }
    if (setup == QLatin1String("read-only mount")) {
        QVERIFY(QDir().mkdir(work.path() + QStringLiteral("/ro")));
        // This is a probe: the same mount is tried in a throwaway namespace, and a machine that
        // refuses it skips the row instead of failing it.
        const int mounted = QProcess::execute(QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("mount"), QStringLiteral("-t"),
                QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("ro"),
                QStringLiteral("none"), work.path() + QStringLiteral("/ro")});
        if (mounted != 0)
            QSKIP("this machine lets no test mount a file system of its own");
    }
    // This listing is taken before the run, so the check after the run can show the failed run
    // added nothing to the work folder.
    const QStringList before = entriesIn(work.path());
    const QString folder = work.path() + QLatin1Char('/') + output;
    ChildProcess process;
    startReviewScript(process, command, work.path(), reviewEnvironment(folder));

    QCOMPARE(finishLauncher(process), 3);

    // Exactly one line is expected: the folder as given, followed by the system's message for the
    // expected errno.
    QCOMPARE(stderrLines(process),
        QStringList {
            QStringLiteral("review folder %1 not made: %2").arg(folder, qt_error_string(reason))});
    QCOMPARE(entriesIn(work.path()), before);
    // The blocking file must keep its content, and the shut folder must stay empty.
    if (setup == QLatin1String("file"))
        QCOMPARE(readAll(blocker), QByteArray("not a folder"));
    if (setup == QLatin1String("shut folder"))
        QCOMPARE(entriesIn(work.path() + QStringLiteral("/shut")), QStringList());
}

void TestReviewRun::failureLineIsOneLineWhateverQtsLoggingIsToldToDo_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");

    // Each row silences or reshapes Qt's messages. The expected stderr is the same bare line in
    // every row, so none of these settings may change it.
    QTest::newRow("warnings switched off")
        << QStringLiteral("QT_LOGGING_RULES") << QStringLiteral("*.warning=false");
    QTest::newRow("every message switched off")
        << QStringLiteral("QT_LOGGING_RULES") << QStringLiteral("*=false");
    QTest::newRow("message pattern")
        << QStringLiteral("QT_MESSAGE_PATTERN") << QStringLiteral("[%{type}] %{message} (%{pid})");
}

void TestReviewRun::failureLineIsOneLineWhateverQtsLoggingIsToldToDo()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);

    // The folder's own name holds a newline and a terminal escape; it cannot
    // be made under a plain file.
    QTemporaryDir work;
    const QString blocker = work.path() + QStringLiteral("/plain-file");
    QVERIFY(writeFile(blocker, "not a folder"));
    QProcessEnvironment environment
        = reviewEnvironment(blocker + QStringLiteral("/new\nline\x1b[31m"));
    environment.insert(variable, value);
    ChildProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    process.start(QStringLiteral(NORVELLE_LAUNCHER), {QStringLiteral("--kavrin-review")});

    QCOMPARE(finishLauncher(process), 3);

    // The whole of stderr is compared, trailing newline included. The control characters must
    // appear as \n and \x1b text, which keeps the output to one line with no raw control bytes.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
        QStringLiteral("review folder %1/new\\nline\\x1b[31m not made: %2\n")
            .arg(blocker, qt_error_string(ENOTDIR)));
}

void TestReviewRun::defaultFolderIsInTheCurrentFolderWhateverItsPath_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("failures");

    // Each command lists what the review left in its folder into "listing"
    // beside the work folder, since the test cannot reach every such path.
    const QString review
        = QStringLiteral("\"$1\" --kavrin-review; code=$?; ls -A kavrin-review > \"$2/listing\"; "
                         "exit $code");
    // Removing the current folder makes creating the relative default folder fail with ENOENT,
    // which gives exit 3. exec means no listing is written.
    QTest::newRow("current folder removed")
        << QStringLiteral("mkdir gone && cd gone && rmdir \"$PWD\" && exec \"$1\" --kavrin-review")
        << 3
        << QStringList {
               QStringLiteral("review folder kavrin-review not made: ") + qt_error_string(ENOENT)};
    // Twenty-five nested folders of 200 characters each put the working directory over 5000
    // characters deep, beyond the usual path limit. The shared review command then runs the
    // launcher, keeps its exit code, lists ./kavrin-review into "$2/listing" and exits with that
    // code.
    QTest::newRow("current folder longer than the system's path limit")
        << QStringLiteral("d=$(printf 'd%.0s' {1..200}); for i in {1..25}; do mkdir $d && cd $d "
                          "|| exit 9; done; ")
            + review
        << 0 << QStringList();
    // The folder name holds the single byte 0xe9, written with bash ANSI-C quoting.
    QTest::newRow("current folder whose name is no text in the locale")
        << QStringLiteral("mkdir $'caf\\xe9' && cd $'caf\\xe9' && ") + review << 0 << QStringList();
}

void TestReviewRun::defaultFolderIsInTheCurrentFolderWhateverItsPath()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QStringList, failures);

    QTemporaryDir work;
    // Whether /kavrin-review already existed is recorded, so the check after the run can catch a
    // review that fell back to the file system root.
    const bool rootHadOne = QFileInfo::exists(QStringLiteral("/kavrin-review"));
    ChildProcess process;
    startReviewScript(process, command, work.path(), reviewEnvironment());
    const int code = finishLauncher(process);
    const QStringList said = stderrLines(process);
    const QString listing = QString::fromUtf8(readAll(work.path() + QStringLiteral("/listing")));
    // The deep folder is beyond QTemporaryDir's reach.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), work.path()});

    // The rm -rf above runs before any comparison, so the deep tree is removed even when a
    // comparison ends the test early.
    QCOMPARE(code, exitCode);
    QCOMPARE(said, failures);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/kavrin-review")), rootHadOne);
    // On success the listing must equal the full set of review files. The failing row writes no
    // listing, so nothing may be listed.
    QCOMPARE(listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        exitCode == 0 ? reviewFiles() : QStringList());
}

void TestReviewRun::outputVariableThatIsNoTextInTheLocaleEndsTheRunWith3_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    // Decoded, the name would be another folder, with a replacement
    // character that could stand for any bytes; the line shows the bytes.
    QTest::newRow("Latin-1 e acute") << QStringLiteral("caf$'\\xe9'") << QStringLiteral("caf\\xe9");
    // The shown column spells each undecodable byte as \xNN, the same way the launcher's line is
    // expected to.
    QTest::newRow("two bytes no text starts with")
        << QStringLiteral("bad$'\\xff\\xfe'name") << QStringLiteral("bad\\xff\\xfename");
}

void TestReviewRun::outputVariableThatIsNoTextInTheLocaleEndsTheRunWith3()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    QTemporaryDir work;
    ChildProcess process;
    // The variable is exported inside bash because its bytes are not valid text, and
    // QProcessEnvironment only carries QString values.
    startReviewScript(process,
        QStringLiteral("export KAVRIN_REVIEW_OUTPUT=\"$2/\"%1; exec \"$1\" --kavrin-review")
            .arg(name),
        work.path(), reviewEnvironment());

    QCOMPARE(finishLauncher(process), 3);

    // The run must create nothing in the work folder before it refuses the name.
    QCOMPARE(entriesIn(work.path()), QStringList());
    QCOMPARE(stderrLines(process),
        QStringList {QStringLiteral("review folder %1/%2 not used: KAVRIN_REVIEW_OUTPUT is no text "
                                    "in this locale")
                         .arg(work.path(), shown)});
}

void TestReviewRun::refusedSyncEndsTheRunWithItsCodeAndSaysWhy_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("failure");

    // A refusal on frame-005 gives exit 3 and stops the run with frames 000 to 004 saved.
    QTest::newRow("sixth frame") << frameName(5) << 3
                                 << QStringLiteral(
                                        "review frame <folder>/frame-005.png not saved: ")
            + qt_error_string(EIO);
    // A refused report gives exit 4, after every picture has been written.
    QTest::newRow("report") << QStringLiteral("runtime.json") << 4
                            << QStringLiteral("review report <folder>/runtime.json not written: ")
            + qt_error_string(EIO);
}

void TestReviewRun::refusedSyncEndsTheRunWithItsCodeAndSaysWhy()
{
    QFETCH(QString, refused);
    QFETCH(int, exitCode);
    QFETCH(QString, failure);

    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/review");
    QVERIFY(QDir().mkpath(folder));
    // An earlier report is planted, and it must survive byte for byte: the failed write may not
    // replace it.
    const QByteArray earlierReport = "{\n    \"frames\": 24\n}\n";
    QVERIFY(writeFile(folder + QStringLiteral("/runtime.json"), earlierReport));
    QProcessEnvironment environment = reviewEnvironment(folder);
    // The refused file is picked by its write number within the run, so the failure hits that one
    // file only.
    refuseSyncOf(environment, folder, writeNumberOf(refused));
    ChildProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(work.path());
    process.start(QStringLiteral(NORVELLE_LAUNCHER), {QStringLiteral("--kavrin-review")});

    QCOMPARE(finishLauncher(process), exitCode);

    QCOMPARE(stderrLines(process),
        QStringList {QString(failure).replace(QStringLiteral("<folder>"), folder)});
    QCOMPARE(readAll(folder + QStringLiteral("/runtime.json")), earlierReport);
    // For exit 3 the folder holds the five earlier frames plus the old runtime.json and
    // snapshot.png. For exit 4 it holds every review file.
    QStringList expected = exitCode == 3
        ? frameNames(5) << QStringLiteral("runtime.json") << QStringLiteral("snapshot.png")
        : reviewFiles();
    expected.sort();
    QCOMPARE(entriesIn(folder), expected);
}

void TestReviewRun::emptyOutputVariableMeansTheDefaultFolder()
{
    QTemporaryDir work;

    // QStringLiteral("") is empty but not null, so the variable is set to an empty value rather
    // than removed.
    QCOMPARE(runLauncher({QStringLiteral("--kavrin-review")}, work.path(), QStringLiteral("")), 0);

    QCOMPARE(entriesIn(work.path() + QStringLiteral("/kavrin-review")), reviewFiles());
}

void TestReviewRun::runtimeJsonThatIsNotARegularFileIsLeftAloneAndEndsTheRunWith4_data()
{
    addNonRegularEntryRows();
}

void TestReviewRun::runtimeJsonThatIsNotARegularFileIsLeftAloneAndEndsTheRunWith4()
{
    QFETCH(QString, kind);

    // The link targets sit outside the output folder, as a device would.
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/review");
    const QString report = folder + QStringLiteral("/runtime.json");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(makeNonRegularEntry(kind, report, work.path() + QStringLiteral("/elsewhere")));

    // A non-regular runtime.json gives exit 4, yet every other file is still written, as the
    // listing check shows.
    QCOMPARE(runLauncher({QStringLiteral("--kavrin-review")}, work.path(), folder), 4);

    QCOMPARE(entriesIn(folder), reviewFiles());
    // The entry must keep its kind and target: it is never replaced or followed into.
    QVERIFY(isUntouchedNonRegularEntry(kind, report));
}

void TestReviewRun::twoReviewsIntoOneFolderNeverShowAHalfWrittenPicture()
{
    // Every picture under its final name is looked at while both reviews
    // write, over and over: a name must never show a picture in the making.
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/shared");
    ChildProcess first;
    ChildProcess second;
    // Both runs are started into the same folder before either one is waited on, so their writes
    // overlap.
    startLauncher(first, {QStringLiteral("--kavrin-review")}, work.path(), folder);
    QVERIFY(first.waitForStarted());
    startLauncher(second, {QStringLiteral("--kavrin-review")}, work.path(), folder);
    QVERIFY(second.waitForStarted());

    QSet<QString> broken;
    int looks = 0;
    QDeadlineTimer deadline(runTimeoutMs);
    // Each pass checks every PNG and collects any broken name. The two 5 ms waits pace the loop
    // until both runs end or the deadline passes.
    while ((first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning)
        && !deadline.hasExpired()) {
        const QStringList seen = brokenPictures(folder);
        for (const QString &name : seen)
            broken.insert(name);
        ++looks;
        first.waitForFinished(5);
        second.waitForFinished(5);
    }

    QCOMPARE(finishLauncher(first), 0);
    QCOMPARE(finishLauncher(second), 0);
    // More looks than there are frames shows the folder was really watched while it was being
    // written.
    QVERIFY(looks > 24);
    // No name may ever have been seen broken during the runs.
    QCOMPARE(broken.values(), QList<QString>());
    QCOMPARE(brokenPictures(folder), QStringList());
    QCOMPARE(entriesIn(folder), reviewFiles());
    QJsonParseError error;
    QJsonDocument::fromJson(readAll(folder + QStringLiteral("/runtime.json")), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

void TestReviewRun::reviewStoppedBySignalLeavesOnlyWholePictures_data()
{
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestReviewRun::reviewStoppedBySignalLeavesOnlyWholePictures()
{
    QFETCH(int, signalNumber);

    // The signal comes the moment the third frame's name appears: a frame
    // written in place would be in the middle of its writing then.
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/review");
    // The third frame is frame-002.png.
    const QString third = folder + QLatin1Char('/') + frameName(2);
    ChildProcess process;
    startLauncher(process, {QStringLiteral("--kavrin-review")}, work.path(), folder);
    QVERIFY(process.waitForStarted());
    QDeadlineTimer deadline(runTimeoutMs);
    // The loop polls every millisecond, so the signal follows the name's appearance as closely as
    // the test can manage.
    while (!QFileInfo::exists(third) && process.state() != QProcess::NotRunning
        && !deadline.hasExpired())
        process.waitForFinished(1);
    // The signal goes straight to the child's process id. finishLauncher is not used, because a
    // crash exit is expected here.
    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(runTimeoutMs));

    // A crash exit means the signal ended the process rather than the launcher exiting on its own.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(brokenPictures(folder), QStringList());
    // At least frame-000 must exist, so the check for broken pictures covers real files, and no
    // report may have been written.
    QVERIFY(entriesIn(folder).contains(frameName(0)));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/runtime.json")));
}

void TestReviewRun::snapshotModeMakesTheFolderButNeverStartsTheReview_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("reviewArmed");

    // Only the exact "--kavrin-review" arms the review, before or after --snapshot.
    QTest::newRow("review after the snapshot option")
        << QStringList {QStringLiteral("--snapshot"), QStringLiteral("--kavrin-review")} << true;
    QTest::newRow("review before the snapshot option")
        << QStringList {QStringLiteral("--kavrin-review"), QStringLiteral("--snapshot")} << true;
    // A different letter case, or a value attached with "=", leaves the review unarmed.
    QTest::newRow("option in another letter case")
        << QStringList {QStringLiteral("--snapshot"), QStringLiteral("--Kavrin-review")} << false;
    QTest::newRow("option with a value")
        << QStringList {QStringLiteral("--snapshot"), QStringLiteral("--kavrin-review=on")}
        << false;
}

void TestReviewRun::snapshotModeMakesTheFolderButNeverStartsTheReview()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, reviewArmed);

    QTemporaryDir work;
    QCOMPARE(runLauncher(arguments, work.path()), 0);

    QVERIFY(!QImage(work.path() + QStringLiteral("/NORVELLE_demo_ver_1.png")).isNull());
    const QString folder = work.path() + QStringLiteral("/kavrin-review");
    // The folder exists only when the review is armed, and it stays empty either way.
    QCOMPARE(QFileInfo(folder).isDir(), reviewArmed);
    QVERIFY(entriesIn(folder).isEmpty());
}

void TestReviewRun::animationCheckCutsTheReviewShort()
{
    QTemporaryDir work;
    QCOMPARE(runLauncher({QStringLiteral("--animation-check"), QStringLiteral("--kavrin-review")},
                 work.path()),
        0);

    QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("/animation_0.png")));
    QVERIFY(QFileInfo::exists(work.path() + QStringLiteral("/animation_1.png")));

    // The check ends the loop 1200 ms after its grab: the frames captured by
    // then stand, numbered from 000 without a gap, and no report is written.
    const QString folder = work.path() + QStringLiteral("/kavrin-review");
    QStringList frames = entriesIn(folder);
    const bool snapshot = frames.removeOne(QStringLiteral("snapshot.png"));
    // The remaining names must run from frame-000 without a gap; seven frames, for example, must
    // be frame-000 to frame-006.
    QCOMPARE(frames, frameNames(frames.size()));
    QVERIFY(frames.size() < 24);
    // snapshot.png must be present exactly when at least one frame was saved.
    QCOMPARE(snapshot, !frames.isEmpty());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/runtime.json")));
}

QTEST_MAIN(TestReviewRun)
#include "tst_reviewrun.moc"
