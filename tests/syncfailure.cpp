// Preloaded into the launcher, or linked into a test, to make the disk and
// the file system misbehave on purpose. Without its variables every call
// behaves as usual. Paths given relative to an open folder are matched as
// the folder's path, a slash and the name.
// - NORVELLE_FAIL_SYNC: fsync and fdatasync fail with EIO for every file
//   whose path contains the value, as a failing disk would.
// - NORVELLE_HOLD_SYNC: the sync of such a file first makes the file named
//   by NORVELLE_HOLD_MARKER and then never returns, so a test can end the
//   process at that very point with a signal.
// - NORVELLE_SYNC_NUMBER: of the syncs either of those two names, only the
//   one of that number, counting from 1, is refused or held. Files are
//   written under temporary names that tell nothing of their final ones, so
//   this is how a test picks one file of a run.
// - NORVELLE_HOLD_OPEN: an exclusive create of a path containing the value
//   makes the file, then the marker, and returns only once the file named
//   by NORVELLE_HOLD_RELEASE exists, as a slow file system would.
// - NORVELLE_LATE_SIGNALS: sigwait waits until the file named by
//   NORVELLE_HOLD_RELEASE exists and a second more, as a thread that a busy
//   machine runs late.
// - NORVELLE_REFUSE_RENAMEAT2, NORVELLE_REFUSE_LINK, NORVELLE_REFUSE_RENAME:
//   that call (renameat2; link or linkat; rename or renameat) fails with the
//   errno number given, as on file systems that cannot rename without
//   replacing, or hard-link.
// - NORVELLE_OPEN_TAKEN: an exclusive create of a path containing the value
//   finds the file just made by someone else, and fails with EEXIST.
// - NORVELLE_STILL_CLOCK: the monotonic clock stands still from its first
//   reading on, so no timer ever comes due however long a test takes.
// A test linking the shim may also set a function that runs before each
// sync and may refuse it.
#include "syncfailure.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

int (*syncHook)(const char *path) = nullptr;
int madeByOthers = 0;

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The path of the open file or folder `fd`.
std::string pathOf(int fd)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length < 0 ? std::string() : std::string(path, size_t(length));
}

// `path` as it reads from the folder `folder`.
std::string pathIn(int folder, const char *path)
{
    if (folder == AT_FDCWD || path[0] == '/')
        return path;
    return pathOf(folder) + '/' + path;
}

bool holds(const std::string &path, const char *variable)
{
    const char *part = std::getenv(variable);
    return part && path.find(part) != std::string::npos;
}

// Whether the sync of `path` is one NORVELLE_FAIL_SYNC or NORVELLE_HOLD_SYNC
// (as `variable` says) picks, counting it when NORVELLE_SYNC_NUMBER is set.
bool picks(const std::string &path, const char *variable)
{
    if (!holds(path, variable))
        return false;
    const char *number = std::getenv("NORVELLE_SYNC_NUMBER");
    if (!number)
        return true;
    static int counted = 0;
    return ++counted == std::atoi(number);
}

void makeMarker()
{
    if (const char *marker = std::getenv("NORVELLE_HOLD_MARKER")) {
        const int fd = ::creat(marker, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// The sync the process asked for, held or refused when the file is one to hold or refuse.
int syncUnlessRefused(int fd, int (*sync)(int))
{
    const std::string path = pathOf(fd);
    if (syncHook && !path.empty()) {
        if (const int error = syncHook(path.c_str())) {
            errno = error;
            return -1;
        }
    }
    if (picks(path, "NORVELLE_HOLD_SYNC")) {
        makeMarker();
        for (;;)
            ::pause();
    }
    if (picks(path, "NORVELLE_FAIL_SYNC")) {
        errno = EIO;
        return -1;
    }
    return sync(fd);
}

// The errno number a variable asks a call to fail with, or 0.
int refusal(const char *variable)
{
    const char *value = std::getenv(variable);
    return value ? std::atoi(value) : 0;
}

// An exclusive create of `path` meets another's file or is held where the
// variables say so; otherwise `create(flags)` runs as asked.
template <typename Create> int exclusiveCreate(const std::string &path, int flags, Create create)
{
    if (!(flags & O_CREAT) || !(flags & O_EXCL))
        return create(flags);
    if (holds(path, "NORVELLE_OPEN_TAKEN")) {
        const int other = create(O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
        if (other >= 0) {
            static const char content[] = "another's file";
            ssize_t ignored = ::write(other, content, sizeof content - 1);
            (void)ignored;
            ::close(other);
            ++madeByOthers;
        }
        errno = EEXIST;
        return -1;
    }
    const int fd = create(flags);
    if (fd >= 0 && holds(path, "NORVELLE_HOLD_OPEN")) {
        makeMarker();
        const char *release = std::getenv("NORVELLE_HOLD_RELEASE");
        while (release && ::access(release, F_OK) != 0)
            ::usleep(1000);
    }
    return fd;
}

// The mode that follows the flags of open and openat when they create.
mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" void setSyncHook(int (*hook)(const char *path))
{
    syncHook = hook;
}

extern "C" int filesMadeByOthers()
{
    return madeByOthers;
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    return syncUnlessRefused(fd, real);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    return syncUnlessRefused(fd, real);
}

extern "C" int renameat2(
    int oldFolder, const char *oldPath, int newFolder, const char *newPath, unsigned int flags)
{
    static const auto real
        = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    if (const int error = refusal("NORVELLE_REFUSE_RENAMEAT2")) {
        errno = error;
        return -1;
    }
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}

extern "C" int link(const char *oldPath, const char *newPath)
{
    static const auto real = next<int (*)(const char *, const char *)>("link");
    if (const int error = refusal("NORVELLE_REFUSE_LINK")) {
        errno = error;
        return -1;
    }
    return real(oldPath, newPath);
}

extern "C" int linkat(
    int oldFolder, const char *oldPath, int newFolder, const char *newPath, int flags)
{
    static const auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    if (const int error = refusal("NORVELLE_REFUSE_LINK")) {
        errno = error;
        return -1;
    }
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}

extern "C" int rename(const char *oldPath, const char *newPath)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    if (const int error = refusal("NORVELLE_REFUSE_RENAME")) {
        errno = error;
        return -1;
    }
    return real(oldPath, newPath);
}

extern "C" int renameat(int oldFolder, const char *oldPath, int newFolder, const char *newPath)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    if (const int error = refusal("NORVELLE_REFUSE_RENAME")) {
        errno = error;
        return -1;
    }
    return real(oldFolder, oldPath, newFolder, newPath);
}

extern "C" int open(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return exclusiveCreate(path, flags,
        [&](int asked) { return real(path, asked, asked == flags ? mode : mode_t(0644)); });
}

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return exclusiveCreate(pathIn(folder, path), flags,
        [&](int asked) { return real(folder, path, asked, asked == flags ? mode : mode_t(0644)); });
}

extern "C" int sigwait(const sigset_t *set, int *signalNumber)
{
    static const auto real = next<int (*)(const sigset_t *, int *)>("sigwait");
    if (std::getenv("NORVELLE_LATE_SIGNALS")) {
        const char *release = std::getenv("NORVELLE_HOLD_RELEASE");
        while (release && ::access(release, F_OK) != 0)
            ::usleep(1000);
        ::sleep(1);
    }
    return real(set, signalNumber);
}

extern "C" int clock_gettime(clockid_t clock, struct timespec *time)
{
    static const auto real = next<int (*)(clockid_t, struct timespec *)>("clock_gettime");
    static const bool still = std::getenv("NORVELLE_STILL_CLOCK") != nullptr;
    const int result = real(clock, time);
    if (still && result == 0 && clock == CLOCK_MONOTONIC) {
        static const struct timespec first = *time;
        *time = first;
    }
    return result;
}
