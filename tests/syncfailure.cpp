// Preloaded into the launcher, or linked into a test, to make the disk and
// the file system misbehave on purpose. Without its variables every call
// behaves as usual.
// - NORVELLE_FAIL_SYNC: fsync and fdatasync fail with EIO for every file
//   whose path contains the value, as a failing disk would.
// - NORVELLE_HOLD_SYNC: the sync of such a file first makes the file named
//   by NORVELLE_HOLD_MARKER and then never returns, so a test can end the
//   process at that very point with a signal.
// - NORVELLE_REFUSE_RENAMEAT2, NORVELLE_REFUSE_LINK, NORVELLE_REFUSE_RENAME:
//   that call fails with the errno number given, as on file systems that
//   cannot rename without replacing, or hard-link.
// - NORVELLE_OPEN_TAKEN: an exclusive create of a path containing the value
//   finds the file just made by someone else, and fails with EEXIST.
// - NORVELLE_STILL_CLOCK: the monotonic clock stands still from its first
//   reading on, so no timer ever comes due however long a test takes.
// A test linking the shim may also set a function that runs before each sync.
#include "syncfailure.h"

#include <cerrno>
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

void (*syncHook)(const char *path) = nullptr;
int madeByOthers = 0;

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The path `fd` was opened with, into `path`.
bool pathOf(int fd, char (&path)[4096])
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    return true;
}

// Whether the path of `fd` contains the value of `variable`.
bool pathOfHolds(int fd, const char *variable, char (&path)[4096])
{
    const char *part = std::getenv(variable);
    return part && pathOf(fd, path) && std::strstr(path, part) != nullptr;
}

void holdForever()
{
    if (const char *marker = std::getenv("NORVELLE_HOLD_MARKER")) {
        const int fd = ::creat(marker, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    for (;;)
        ::pause();
}

// The sync the process asked for, held or refused when the file is one to hold or refuse.
int syncUnlessRefused(int fd, int (*sync)(int))
{
    char path[4096];
    if (syncHook && pathOf(fd, path))
        syncHook(path);
    if (pathOfHolds(fd, "NORVELLE_HOLD_SYNC", path))
        holdForever();
    if (pathOfHolds(fd, "NORVELLE_FAIL_SYNC", path)) {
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

} // namespace

extern "C" void setSyncHook(void (*hook)(const char *path))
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

extern "C" int rename(const char *oldPath, const char *newPath)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    if (const int error = refusal("NORVELLE_REFUSE_RENAME")) {
        errno = error;
        return -1;
    }
    return real(oldPath, newPath);
}

extern "C" int open(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    const char *taken = std::getenv("NORVELLE_OPEN_TAKEN");
    if (taken && (flags & O_CREAT) && (flags & O_EXCL) && std::strstr(path, taken)) {
        const int other = real(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    return real(path, flags, mode);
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
