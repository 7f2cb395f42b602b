#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// A process a test starts, which never outlives the test. It leads a process
// group of its own, which goes whole with the object, wrappers' children
// included. And the kernel kills it when the test program dies without
// unwinding: killed, or aborted by QtTest's watchdog when a test function
// hangs. That death signal stays across an exec (a wrapper that execs the
// launcher, prlimit, unshare), but not across a change of user (setpriv).
class ChildProcess : public QProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() override { end(); }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Kills the whole group while its leader is not yet reaped, so the group
    // id cannot have passed to another process, and waits for the leader.
    void end()
    {
        if (state() == QProcess::NotRunning)
            return;
        ::kill(-pid_t(processId()), SIGKILL);
        waitForFinished(-1);
    }

protected:
    // Runs in the child between fork and exec: system calls only.
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have died before the death signal was asked for.
        if (::getppid() != m_testProgram)
            ::_exit(127);
    }

private:
    const pid_t m_testProgram = ::getpid();
};

#endif // CHILDPROCESS_H
