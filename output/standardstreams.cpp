/*
 * Plugs each closed standard descriptor with /dev/null.
 */
#include "output/standardstreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

void openMissingStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Only EBADF means the descriptor is closed; an open descriptor or any other error is
        // skipped.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the one missing.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
}
