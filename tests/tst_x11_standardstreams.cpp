/*
 * Starts each run mode through sh with stderr closed, after a setup command that makes the mode
 * fail. It then checks that the run ends normally, within runTimeoutMs, with the exit code
 * expected for that mode.
 */
#include "childprocess.h"
#include "strayfiles.h"
#include "timeouts.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestX11StandardStreams : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();

    void runModeStartedWithStderrClosedEndsWithItsCode_data();
    void runModeStartedWithStderrClosedEndsWithItsCode();

private:
    StrayFiles m_strays;
};

void TestX11StandardStreams::cleanup()
{
    m_strays.verifyNoneLeft();
}

void TestX11StandardStreams::cleanupTestCase()
{
    cleanup();
}

void TestX11StandardStreams::runModeStartedWithStderrClosedEndsWithItsCode_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("exitCode");

    // Each run fails and has a line to say, which, with stderr's number
    // taken by the X connection, would go into the X protocol stream.
    QTest::newRow("snapshot in a folder that was removed")
        << QStringLiteral("mkdir gone && cd gone && rmdir \"$PWD\"") << QStringLiteral("--snapshot")
        << 1;
    // A folder named animation_1.png takes the place where the check's second picture would be
    // saved.
    QTest::newRow("animation check whose second name is a folder")
        << QStringLiteral("mkdir animation_1.png") << QStringLiteral("--animation-check") << 1;
    // KAVRIN_REVIEW_OUTPUT points inside a regular file, so its folder cannot be made; this mode
    // is expected to exit with 3.
    QTest::newRow("review whose folder cannot be made")
        << QStringLiteral("echo file > file && export KAVRIN_REVIEW_OUTPUT=file/review")
        << QStringLiteral("--kavrin-review") << 3;
}

void TestX11StandardStreams::runModeStartedWithStderrClosedEndsWithItsCode()
{
    QFETCH(QString, setup);
    QFETCH(QString, mode);
    QFETCH(int, exitCode);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    ChildProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.setWorkingDirectory(folder.path());
    // The launcher path and the mode become $0 and $1 of the sh -c script. Joining the setup with
    // && means a failing setup never starts the launcher, and exec makes the launcher's exit code
    // the process's own.
    launcher.start(QStringLiteral("sh"),
        {QStringLiteral("-c"), setup + QStringLiteral(" && exec \"$0\" \"$1\" 2>&-"),
            QStringLiteral(NORVELLE_LAUNCHER), mode});
    const bool ended = launcher.waitForFinished(runTimeoutMs);
    // Ended before the checks whether or not it finished, since a failing QVERIFY2 returns early.
    launcher.end();

    QVERIFY2(ended, "the run did not end");
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), exitCode);
}

QTEST_GUILESS_MAIN(TestX11StandardStreams)
#include "tst_x11_standardstreams.moc"
