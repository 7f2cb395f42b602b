// Preloaded into the launcher, or linked into a test, to make the disk refuse
// the sync of a file: fsync and fdatasync fail with EIO for every file whose
// path contains the value of NORVELLE_FAIL_SYNC. Without the variable both
// behave as usual.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

bool refusesSync(int fd)
{
    const char *part = std::getenv("NORVELLE_FAIL_SYNC");
    if (!part)
        return false;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    return std::strstr(path, part) != nullptr;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The sync the process asked for, or EIO when the file is one to refuse.
int syncUnlessRefused(int fd, int (*sync)(int))
{
    if (refusesSync(fd)) {
        errno = EIO;
        return -1;
    }
    return sync(fd);
}

} // namespace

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
