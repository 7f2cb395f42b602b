#include "output/pendingfiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// A run writes a few files at a time; one beyond these is still written,
// only not removed by a signal.
constexpr int slotCount = 64;
// How long a handler waits, in yields, for another thread to finish making
// or naming a file, before it leaves that file as it is.
constexpr int busyYields = 1000000;

enum SlotState : int { Free, Busy, Pending, Removing };

// The handler reads these, so they are plain fixed buffers with an atomic
// state each: a path is read only while its slot is Pending.
struct Slot
{
    std::atomic<int> state {Free};
    char path[PATH_MAX];
};

Slot pendingSlots[slotCount];

const int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t endingSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : endingSignals)
        sigaddset(&set, signalNumber);
    return set;
}

// The ending signals wait on this thread while it lives.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        const sigset_t set = endingSignalSet();
        pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t m_previous;
};

void removePendingFiles()
{
    for (Slot &slot : pendingSlots) {
        for (int i = 0; i < busyYields && slot.state.load() == Busy; ++i)
            sched_yield();
        int pending = Pending;
        if (slot.state.compare_exchange_strong(pending, Removing))
            ::unlink(slot.path);
    }
}

extern "C" void endRun(int signalNumber)
{
    const int savedErrno = errno;
    removePendingFiles();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    errno = savedErrno;
}

} // namespace

void handleRunEndingSignals()
{
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = endRun;
    action.sa_mask = endingSignalSet();
    for (const int signalNumber : endingSignals) {
        struct sigaction previous;
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

PendingFile::~PendingFile()
{
    if (m_slot >= 0) {
        int pending = Pending;
        pendingSlots[m_slot].state.compare_exchange_strong(pending, Free);
    }
}

bool PendingFile::make(const QByteArray &path, const std::function<bool()> &make)
{
    if (m_slot < 0 && path.size() < PATH_MAX) {
        for (int i = 0; i < slotCount; ++i) {
            int free = Free;
            if (pendingSlots[i].state.compare_exchange_strong(free, Busy)) {
                m_slot = i;
                break;
            }
        }
    }
    if (m_slot < 0)
        return make();

    Slot &slot = pendingSlots[m_slot];
    std::memcpy(slot.path, path.constData(), size_t(path.size()) + 1);
    const SignalsHeld held;
    const bool made = make();
    const int savedErrno = errno;
    slot.state.store(made ? Pending : Free);
    if (!made)
        m_slot = -1;
    errno = savedErrno;
    return made;
}

bool PendingFile::settle(const std::function<bool()> &settle)
{
    if (m_slot < 0)
        return settle();

    Slot &slot = pendingSlots[m_slot];
    const SignalsHeld held;
    int pending = Pending;
    if (!slot.state.compare_exchange_strong(pending, Busy))
        return settle();
    const bool settled = settle();
    const int savedErrno = errno;
    slot.state.store(settled ? Free : Pending);
    if (settled)
        m_slot = -1;
    errno = savedErrno;
    return settled;
}
