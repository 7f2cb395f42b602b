#include "childprocess.h"
#include "launcherprocess.h"
#include "timeouts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

const QString launcher = QStringLiteral(NORVELLE_LAUNCHER);
// Names the file the holder lists its launchers' process ids in, and makes
// the test program the holder.
const char *const holderVariable = "NORVELLE_HELD_LAUNCHERS";

} // namespace

// A test program in the middle of a test function, with launchers running:
// one started directly, one through a bash wrapper that execs it.
class Holder : public QObject
{
    Q_OBJECT

private slots:
    void holdLaunchersUntilEnded();
};

void Holder::holdLaunchersUntilEnded()
{
    ChildProcess direct;
    direct.setProcessEnvironment(offscreenEnvironment());
    direct.start(launcher, QStringList());
    ChildProcess wrapped;
    wrapped.setProcessEnvironment(offscreenEnvironment());
    wrapped.start(
        QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\""), launcher});
    QVERIFY(direct.waitForStarted() && wrapped.waitForStarted());
    QFile list(qEnvironmentVariable(holderVariable));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QByteArray::number(direct.processId()) + ' '
        + QByteArray::number(wrapped.processId()) + '\n');
    list.close();

    // The normal run never ends by itself: the program is ended first.
    direct.waitForFinished(-1);
}

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void launchersEndWithTheTestProgramHoweverItEnds_data();
    void launchersEndWithTheTestProgramHoweverItEnds();

private:
    QVector<pid_t> m_held;
};

void TestChildProcess::initTestCase()
{
    // What the holder leaves behind comes to this program, which can then
    // tell that it ended, and how.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

void TestChildProcess::cleanup()
{
    for (const pid_t pid : qAsConst(m_held)) {
        if (::kill(pid, SIGKILL) == 0)
            ::waitpid(pid, nullptr, 0);
    }
    m_held.clear();
}

void TestChildProcess::launchersEndWithTheTestProgramHoweverItEnds_data()
{
    QTest::addColumn<bool>("byWatchdog");

    QTest::newRow("killed") << false;
    QTest::newRow("aborted by QtTest's watchdog") << true;
}

void TestChildProcess::launchersEndWithTheTestProgramHoweverItEnds()
{
    QFETCH(bool, byWatchdog);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString list = folder.filePath(QStringLiteral("held"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(holderVariable), list);
    if (byWatchdog)
        environment.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QStringLiteral("3000"));
    ChildProcess holder;
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), QStringList());
    const auto listed = [&list] { return QFileInfo(list).size() > 0; };
    QTRY_VERIFY_WITH_TIMEOUT(listed() || holder.state() == QProcess::NotRunning, runTimeoutMs);
    QVERIFY2(listed(), holder.readAllStandardOutput().constData());
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> pids = file.readAll().trimmed().split(' ');
    for (const QByteArray &pid : pids)
        m_held.append(pid_t(pid.toInt()));

    if (!byWatchdog)
        QCOMPARE(::kill(pid_t(holder.processId()), SIGKILL), 0);
    QVERIFY(holder.waitForFinished(runTimeoutMs));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    QCOMPARE(holder.exitCode(), byWatchdog ? SIGABRT : SIGKILL);

    // Each launcher came to this program when the holder died, and the kernel
    // killed it then.
    const QDeadlineTimer deadline(runTimeoutMs);
    const QVector<pid_t> held = m_held;
    for (const pid_t pid : held) {
        int status = 0;
        const auto reaped = [pid, &status] { return ::waitpid(pid, &status, WNOHANG) == pid; };
        QVERIFY(QTest::qWaitFor(reaped, int(deadline.remainingTime())));
        m_held.removeOne(pid);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(::kill(-pid, 0), -1);
        QCOMPARE(errno, ESRCH);
    }
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(holderVariable)) {
        Holder holder;
        return QTest::qExec(&holder, argc, argv);
    }
    TestChildProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childprocess.moc"
