/*
 * Runs the launcher as a child process with --animation-check, once as built with the background
 * picture and once without, and checks its exit code and the two snapshots it leaves. Each run
 * gets a fresh temporary working directory and Qt's offscreen platform, so it needs no display.
 * The snapshots must both be 960 x 640 and must differ exactly when the background is expected to
 * move. m_strays is checked after each row and again when the case ends.
 */
#include "childprocess.h"
#include "strayfiles.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestAnimationCheck : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();
    void animationCheckReportsWhetherTheBackgroundMoved_data();
    void animationCheckReportsWhetherTheBackgroundMoved();

private:
    StrayFiles m_strays;
};

void TestAnimationCheck::cleanup()
{
    m_strays.verifyNoneLeft();
}

void TestAnimationCheck::cleanupTestCase()
{
    cleanup();
}

void TestAnimationCheck::animationCheckReportsWhetherTheBackgroundMoved_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("moved");

    QTest::newRow("with the background picture") << QStringLiteral(NORVELLE_LAUNCHER) << 0 << true;
    // Without the picture the run must exit with 3 and leave two identical snapshots.
    QTest::newRow("without the background picture")
        << QStringLiteral(NORVELLE_LAUNCHER_NOBACKGROUND) << 3 << false;
}

void TestAnimationCheck::animationCheckReportsWhetherTheBackgroundMoved()
{
    QFETCH(QString, program);
    QFETCH(int, exitCode);
    QFETCH(bool, moved);

    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ChildProcess launcher;
    launcher.setProcessEnvironment(environment);
    // The snapshots are read from this directory, so the launcher must write them relative to its
    // working directory.
    launcher.setWorkingDirectory(workDir.path());
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.start(program, {QStringLiteral("--animation-check")});

    // The same bound as runTimeoutMs, for a whole launcher run.
    QVERIFY(launcher.waitForFinished(180000));
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), exitCode);
    const QDir dir(workDir.path());
    const QImage first(dir.filePath(QStringLiteral("animation_0.png")));
    const QImage second(dir.filePath(QStringLiteral("animation_1.png")));
    // A missing snapshot loads as a null image of size 0 x 0, so these size checks fail before the
    // comparison below.
    QCOMPARE(first.size(), QSize(960, 640));
    QCOMPARE(second.size(), QSize(960, 640));
    QCOMPARE(first != second, moved);
}

QTEST_MAIN(TestAnimationCheck)
#include "tst_animationcheck.moc"
