#include "output/pendingfiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

const int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct Entry
{
    // A descriptor of the file's folder of the registry's own, so that the
    // name means the same folder however long the file stays pending.
    int folderFd = -1;
    QByteArray name;
};

// Every pending file. Whoever holds the lock may make, name or remove
// pending files; the thread that ends the run takes it and never gives it
// back. Recursive, since settling one file may settle another with it.
struct Registry
{
    std::recursive_mutex lock;
    std::map<const PendingFile *, Entry> files;
};

// Never destroyed: a signal may come while the process runs its exit.
Registry &registry()
{
    static Registry *const instance = new Registry;
    return *instance;
}

pthread_t signalThread;
// The ending signals this run takes: set once, before the signal thread starts.
sigset_t takenSignals;
// An ending signal once one has come, known to every thread even before the
// signal thread takes it.
std::atomic<int> endingSignal {0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");

// Called with the lock held.
void forget(Registry &files, const PendingFile *file)
{
    const auto it = files.files.find(file);
    if (it == files.files.end())
        return;
    ::close(it->second.folderFd);
    files.files.erase(it);
}

[[noreturn]] void removePendingFilesAndEnd(int signalNumber)
{
    Registry &files = registry();
    endingSignal = signalNumber;
    files.lock.lock();
    for (const auto &file : files.files)
        ::unlinkat(file.second.folderFd, file.second.name.constData(), 0);

    ::signal(signalNumber, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
    // Only if the signal's default were to go on.
    ::_exit(128 + signalNumber);
}

void takeEndingSignals()
{
    for (;;) {
        int signalNumber = 0;
        if (::sigwait(&takenSignals, &signalNumber) == 0)
            removePendingFilesAndEnd(signalNumber);
    }
}

// Called with the lock held. A signal that came while this thread made a
// file ends the run here, so that nothing more is made or named after it.
void endIfAnEndingSignalCame()
{
    int signalNumber = endingSignal;
    sigset_t pending;
    if (!signalNumber && ::sigpending(&pending) == 0) {
        for (const int candidate : endingSignals) {
            if (sigismember(&takenSignals, candidate) && sigismember(&pending, candidate))
                signalNumber = candidate;
        }
    }
    if (signalNumber)
        removePendingFilesAndEnd(signalNumber);
}

// For a thread that does not hold the signals, one that started before
// they were held: the signal thread takes it from there.
extern "C" void passOnToSignalThread(int signalNumber)
{
    const int savedErrno = errno;
    endingSignal = signalNumber;
    ::pthread_kill(signalThread, signalNumber);
    errno = savedErrno;
}

} // namespace

void handleRunEndingSignals()
{
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : endingSignals) {
        struct sigaction previous;
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            sigaddset(&set, signalNumber);
    }
    takenSignals = set;
    // Every thread started from here on inherits the mask.
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread taker(takeEndingSignals);
    signalThread = taker.native_handle();
    taker.detach();

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = passOnToSignalThread;
    action.sa_mask = set;
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : endingSignals) {
        if (sigismember(&set, signalNumber))
            ::sigaction(signalNumber, &action, nullptr);
    }
}

PendingFile::~PendingFile()
{
    Registry &files = registry();
    const std::lock_guard<std::recursive_mutex> held(files.lock);
    forget(files, this);
}

bool PendingFile::make(int folderFd, const QByteArray &name, const std::function<bool()> &make)
{
    Registry &files = registry();
    const std::lock_guard<std::recursive_mutex> held(files.lock);
    if (!make())
        return false;
    const int savedErrno = errno;
    // Without a descriptor of its own the file is still made, only not
    // removed by a signal.
    forget(files, this);
    const int ownFolderFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (ownFolderFd >= 0)
        files.files[this] = Entry {ownFolderFd, name};
    endIfAnEndingSignalCame();
    errno = savedErrno;
    return true;
}

bool PendingFile::settle(const std::function<bool()> &settle)
{
    Registry &files = registry();
    const std::lock_guard<std::recursive_mutex> held(files.lock);
    endIfAnEndingSignalCame();
    const bool settled = settle();
    const int savedErrno = errno;
    if (settled)
        forget(files, this);
    errno = savedErrno;
    return settled;
}
