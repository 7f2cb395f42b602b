/*
 * Runs run.sh in a fresh temporary folder for each run mode and each way a display can be missing,
 * then checks that the script ended on its own with code zero and left exactly the expected files
 * there. startRunScript builds the child's environment from the system one, points the script at
 * the build under test and starts bash on it. The test then waits, ends the child and inspects its
 * exit, the size of its saved pictures and, in review mode, the frame count in runtime.json.
 * StrayFiles is checked after every row and once more after the whole case.
 */
#include "childprocess.h"
#include "displayoffer.h"
#include "strayfiles.h"
#include "timeouts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The build under test, where run.sh is told to build and keep its log.
const QString buildUnderTest = QFileInfo(QStringLiteral(NORVELLE_LAUNCHER)).absolutePath();

// Every file below `folder`, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    const QDir root(folder);
    // Hidden and system files are listed too, so a dot-file left by the script still shows up as
    // unexpected.
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    // Sorted so the comparison does not depend on directory order; the expected lists in the data
    // function are written already in sorted order.
    files.sort();
    return files;
}

// run.sh started in `folder` with `arguments` on a machine offering
// `display`, told to build the build under test.
void startRunScript(QProcess &process, const OfferedDisplay &display, const QString &folder,
    const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Dropped so that whatever the test runner's own shell holds for it never reaches run.sh, and
    // every row starts from the same environment.
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    // Applied after the system environment is copied, so anything it sets replaces the inherited
    // value.
    display.applyTo(environment);
    // The log check at the end of the test relies on this directory.
    environment.insert(QStringLiteral("NORVELLE_BUILD_DIR"), buildUnderTest);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(
        QStringLiteral("bash"), QStringList {QStringLiteral(NORVELLE_RUN_SH)} + arguments);
}

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();

    void eachRunModeSavesItsFilesWithoutADisplay_data();
    void eachRunModeSavesItsFilesWithoutADisplay();

private:
    StrayFiles m_strays;
};

void TestRunScript::cleanup()
{
    m_strays.verifyNoneLeft();
}

void TestRunScript::cleanupTestCase()
{
    cleanup();
}

void TestRunScript::eachRunModeSavesItsFilesWithoutADisplay_data()
{
    QTest::addColumn<Display>("display");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("files");

    QStringList review;
    // Pads each index to three digits, so i = 7 gives frame-007.png; 24 frames run from frame-000
    // to frame-023.
    for (int i = 0; i < 24; ++i)
        review.append(QStringLiteral("kavrin-review/frame-%1.png").arg(i, 3, 10, QLatin1Char('0')));
    review << QStringLiteral("kavrin-review/runtime.json")
           << QStringLiteral("kavrin-review/snapshot.png")
           << QStringLiteral("kavrin-review/window-icon.png");

    const struct
    {
        const char *name;
        Display display;
    } displays[]
        = {{"no display", Display::None}, {"a display that does not answer", Display::Refused},
            {"only a Wayland display", Display::WaylandOnly}};
    // Three displays times three modes gives nine rows.
    for (const auto &offered : displays) {
        QTest::addRow("snapshot, %s", offered.name)
            << offered.display << QStringLiteral("--snapshot")
            << QStringList {QStringLiteral("NORVELLE_demo_ver_1.png")};
        QTest::addRow("animation check, %s", offered.name)
            << offered.display << QStringLiteral("--animation-check")
            << QStringList {QStringLiteral("animation_0.png"), QStringLiteral("animation_1.png")};
        QTest::addRow("review, %s", offered.name)
            << offered.display << QStringLiteral("--kavrin-review") << review;
    }
}

void TestRunScript::eachRunModeSavesItsFilesWithoutADisplay()
{
    QFETCH(Display, display);
    QFETCH(QString, mode);
    QFETCH(QStringList, files);

    const OfferedDisplay offered(display);
    // Rows whose display cannot be made to stand for none on this machine are skipped rather than
    // failed.
    if (!offered.standsForNone())
        QSKIP("This machine's Qt has a Wayland plugin.");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Its log tells where it built.
    const QString log = buildUnderTest + QStringLiteral("/run.sh.log");
    // Removed first, so its existence afterwards proves that this run wrote it.
    QFile::remove(log);
    ChildProcess process;
    startRunScript(process, offered, folder.path(), {mode});
    // The wait result is kept before end() runs, and end() runs before any check can return early
    // from the test.
    const bool ended = process.waitForFinished(runTimeoutMs);
    process.end();

    QVERIFY2(ended, "run.sh did not end by itself");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // What run.sh said is only shown, never held: its wording may change.
    const QStringList said = QString::fromLocal8Bit(process.readAllStandardError())
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(process.exitCode() == 0,
        qPrintable(QStringLiteral("./run.sh %1 exited with %2 after saying:\n%3")
                       .arg(mode)
                       .arg(process.exitCode())
                       .arg(said.mid(qMax(0, said.size() - 8)).join(QLatin1Char('\n')))));
    // An exact list, so any extra or missing file fails the row.
    QCOMPARE(filesBelow(folder.path()), files);
    for (const QString &name : qAsConst(files)) {
        // Icons are exempt; every other saved picture must be 960 by 640.
        if (!name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String("icon.png")))
            continue;
        const QImage picture(folder.filePath(name), "PNG");
        QVERIFY2(picture.size() == QSize(960, 640), qPrintable(name));
    }
    if (mode == QLatin1String("--kavrin-review")) {
        QFile report(folder.filePath(QStringLiteral("kavrin-review/runtime.json")));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QJsonObject values = QJsonDocument::fromJson(report.readAll()).object();
        // Must agree with the 24 frame files expected in the folder.
        QCOMPARE(values.value(QStringLiteral("frames")).toInt(), 24);
    }
    QVERIFY2(QFileInfo::exists(log), "run.sh built somewhere else than the build under test");
}

QTEST_MAIN(TestRunScript)
#include "tst_runscript.moc"
