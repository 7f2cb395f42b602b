#include "output/writeall.h"

#include <QByteArray>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// A descriptor opened non-blocking (a stderr pipe shared with a program that
// set it so) refuses bytes while it is full; it takes them once its reader
// has caught up. False when it will take nothing more.
bool waitUntilWritable(int fd)
{
    pollfd wanted {fd, POLLOUT, 0};
    for (;;) {
        const int ready = ::poll(&wanted, 1, -1);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilWritable(fd))
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}
