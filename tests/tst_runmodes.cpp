#include "app/runmodes.h"
#include "launcher/demowindow.h"
#include "ui_updater.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString launcher = QStringLiteral(NORVELLE_LAUNCHER);
const int finishTimeout = 60000;
// How much of its end a snapshot is refused when the disk gives out.
const int refusedTailBytes = 16384;

QProcessEnvironment offscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

void startIn(
    QProcess &process, const QString &folder, const QString &program, const QStringList &arguments)
{
    process.setProcessEnvironment(offscreenEnvironment());
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
}

void startLauncher(QProcess &process, const QString &folder, const QStringList &arguments)
{
    startIn(process, folder, launcher, arguments);
}

QStringList snapshotsIn(const QString &folder)
{
    return QDir(folder).entryList(
        {QStringLiteral("NORVELLE_demo_ver_*.png")}, QDir::Files, QDir::Name);
}

void addTakenNames(const QString &folder, const QStringList &files, const QStringList &folders)
{
    for (const QString &name : files) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    for (const QString &name : folders)
        QVERIFY(QDir(folder).mkdir(name));
}

} // namespace

class TestRunModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void snapshotIsTheFirstNumberAndTheWholeWindow();
    void snapshotThatCannotBeSavedExitsWithOne();
    void snapshotRefusedItsLastBytesExitsWithOneAndLeavesNoFile();
    void animationCheckWinsOverSnapshot();
    void nearMissesOfTheOptionStartTheNormalRun_data();
    void nearMissesOfTheOptionStartTheNormalRun();

    void nextSnapshotFileNameSkipsTakenNames_data();
    void nextSnapshotFileNameSkipsTakenNames();
    void animationCheckWithoutBackgroundReturnsTwoAtOnce();

private:
    int m_settleTime = 1500;
    qint64 m_snapshotSize = 0;
};

void TestRunModes::initTestCase()
{
    // A normal run is only told apart from a mode by not ending; wait well
    // past the time a snapshot run takes on this machine before calling it so.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    startLauncher(process, folder.path(), {QStringLiteral("--snapshot")});
    QVERIFY(process.waitForFinished(finishTimeout));
    m_settleTime = qMax(m_settleTime, int(2 * clock.elapsed()));
    m_snapshotSize = QFileInfo(folder.filePath(QStringLiteral("NORVELLE_demo_ver_1.png"))).size();
    QVERIFY(m_snapshotSize > 2 * refusedTailBytes);
}

void TestRunModes::snapshotIsTheFirstNumberAndTheWholeWindow()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess process;
    startLauncher(process, folder.path(), {QStringLiteral("--snapshot")});
    QVERIFY(process.waitForFinished(finishTimeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("NORVELLE_demo_ver_1.png")});
    const QImage picture(folder.filePath(QStringLiteral("NORVELLE_demo_ver_1.png")), "PNG");
    QCOMPARE(picture.size(), QSize(960, 640));
}

void TestRunModes::snapshotThatCannotBeSavedExitsWithOne()
{
    // Permission bits do not stop root, so the launcher is run inside a folder
    // that is removed under it: nothing can be created there any more.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString gone = folder.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(gone));

    QProcess process;
    startIn(process, folder.path(), QStringLiteral("sh"),
        {QStringLiteral("-c"),
            QStringLiteral("cd \"$1\" && rmdir \"$1\" && exec \"$2\" --snapshot"),
            QStringLiteral("sh"), gone, launcher});
    QVERIFY(process.waitForFinished(finishTimeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFileInfo::exists(gone));
    QCOMPARE(process.exitCode(), 1);
}

void TestRunModes::snapshotRefusedItsLastBytesExitsWithOneAndLeavesNoFile()
{
    // A file-size limit just under the snapshot's size refuses the end of
    // the picture, as a nearly full disk does, without needing one.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess process;
    startIn(process, folder.path(), QStringLiteral("sh"),
        {QStringLiteral("-c"),
            QStringLiteral("trap '' XFSZ && exec prlimit --fsize=\"$1\" \"$2\" --snapshot"),
            QStringLiteral("sh"), QString::number(m_snapshotSize - refusedTailBytes), launcher});
    QVERIFY(process.waitForFinished(finishTimeout));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestRunModes::animationCheckWinsOverSnapshot()
{
    QTemporaryDir checkOnly;
    QTemporaryDir both;
    QVERIFY(checkOnly.isValid() && both.isValid());

    QProcess alone;
    startLauncher(alone, checkOnly.path(), {QStringLiteral("--animation-check")});
    QProcess together;
    startLauncher(
        together, both.path(), {QStringLiteral("--animation-check"), QStringLiteral("--snapshot")});
    QVERIFY(alone.waitForFinished(finishTimeout));
    QVERIFY(together.waitForFinished(finishTimeout));

    QCOMPARE(together.exitStatus(), QProcess::NormalExit);
    QVERIFY(snapshotsIn(both.path()).isEmpty());
    const auto written = [](const QTemporaryDir &folder) {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    };
    QCOMPARE(written(both), written(checkOnly));
    QCOMPARE(together.exitCode(), alone.exitCode());
}

void TestRunModes::nearMissesOfTheOptionStartTheNormalRun_data()
{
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
    QProcess process;
    startLauncher(process, folder.path(), {argument});
    QVERIFY(process.waitForStarted());

    const bool ended = process.waitForFinished(m_settleTime);
    process.kill();
    process.waitForFinished();

    QVERIFY(!ended);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestRunModes::nextSnapshotFileNameSkipsTakenNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");

    const QString first = QStringLiteral("NORVELLE_demo_ver_1.png");
    const QString second = QStringLiteral("NORVELLE_demo_ver_2.png");
    const QString third = QStringLiteral("NORVELLE_demo_ver_3.png");

    QTest::newRow("nothing taken") << QStringList() << QStringList() << first;
    QTest::newRow("1 and 2 taken") << QStringList {first, second} << QStringList() << third;
    QTest::newRow("gap after 1 is filled") << QStringList {first, third} << QStringList() << second;
    QTest::newRow("a folder takes the name") << QStringList() << QStringList {first} << second;
    QTest::newRow("a padded number is another name")
        << QStringList {QStringLiteral("NORVELLE_demo_ver_01.png")} << QStringList() << first;
}

void TestRunModes::nextSnapshotFileNameSkipsTakenNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    addTakenNames(folder.path(), files, folders);
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const QString name = nextSnapshotFileName();
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(name, expected);
}

void TestRunModes::animationCheckWithoutBackgroundReturnsTwoAtOnce()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));

    DemoWindow window;
    Ui_Updater ui;
    ui.setupUi(&window);
    window.show();
    bool eventLoopRan = false;
    QObject context;
    QTimer::singleShot(0, &context, [&eventLoopRan] { eventLoopRan = true; });

    const int result = runAnimationCheck(&window);
    QVERIFY(QDir::setCurrent(previous));

    QVERIFY(!eventLoopRan);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(result, 2);
}

QTEST_MAIN(TestRunModes)
#include "tst_runmodes.moc"
