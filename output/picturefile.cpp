#include "output/picturefile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt's PNG writer turns quality 80 into zlib level 1: a 960 x 640 frame then
// encodes in about a fifth of the time of the default and comes out about a
// seventh larger. The writer ignores a compression level set directly.
constexpr int pngQuality = 80;

constexpr int temporaryNameAttempts = 100;
// As many links as the system itself follows before it gives up on a name.
constexpr int maxLinkDepth = 40;

bool fail(QString *errorString, const QString &reason)
{
    if (errorString)
        *errorString = reason;
    return false;
}

// Empty bytes are what a failed encoding gives, the only way to get none.
bool failForNoBytes(QString *errorString)
{
    return fail(errorString, QStringLiteral("the picture could not be made"));
}

bool failWithErrno(QString *errorString)
{
    return fail(errorString, qt_error_string(errno));
}

// The folder part of a file name, which a relative link counts from.
QByteArray folderOf(const QByteArray &name)
{
    const int slash = name.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

// The name a write goes to: `name` itself or, when it is a link, the name it
// leads to through any chain of links, whether that exists yet or not, so
// that the link stays a link.
QByteArray linkTargetOf(QByteArray name)
{
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.constData(), target, sizeof target);
        if (length < 0)
            break;
        QByteArray next(target, int(length));
        if (!next.startsWith('/') && name.contains('/'))
            next.prepend(folderOf(name) + '/');
        name = next;
    }
    return name;
}

// Every byte, through short writes and interruptions; false with errno set
// when the file takes no more.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// A new file named `prefix` and a random ending, made as every file of the
// program is (0666 less the umask), and removed again unless it moved on to
// a name of its own. Names are bytes throughout: a name that is no
// text in the locale, or a current folder whose path cannot be read, must
// not turn into another name on the way. Every failure leaves errno set.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray &prefix)
    {
        for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
            m_path = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            m_openError = errno;
            if (m_fd >= 0 || m_openError != EEXIST)
                return;
        }
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_moved)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Written whole, synced to the disk and closed, with the given
    // permissions when there are any to keep.
    bool write(const QByteArray &bytes, std::optional<mode_t> mode = std::nullopt)
    {
        if (m_fd < 0) {
            errno = m_openError;
            return false;
        }
        if ((mode && ::fchmod(m_fd, *mode) != 0) || !writeAll(m_fd, bytes)
            || ::fdatasync(m_fd) != 0)
            return false;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    // Gives the file `name`, in place of whatever file bore it.
    bool replace(const QByteArray &name)
    {
        m_moved = ::rename(m_path.constData(), name.constData()) == 0;
        return m_moved;
    }

    // Gives the file `name` unless an entry bears it; errno is EEXIST when one does.
    bool claim(const QByteArray &name)
    {
        if (::renameat2(AT_FDCWD, m_path.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE)
            == 0) {
            m_moved = true;
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        // File systems that cannot rename without replacing still refuse a
        // link onto any existing entry; the temporary name then goes.
        return ::link(m_path.constData(), name.constData()) == 0;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    int m_openError = 0;
    bool m_moved = false;
};

} // namespace

QByteArray encodePicture(const QImage &picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(pngQuality);
    if (!writer.write(picture))
        return QByteArray();
    return png;
}

bool saveWhole(const QByteArray &bytes, const QString &fileName, QString *errorString)
{
    if (bytes.isEmpty())
        return failForNoBytes(errorString);

    // An earlier file keeps its permissions; anything else under the name
    // (a folder, a device) is no file to replace.
    const QByteArray target = linkTargetOf(QFile::encodeName(fileName));
    struct stat earlier;
    const bool replacing = ::stat(target.constData(), &earlier) == 0;
    if (replacing && !S_ISREG(earlier.st_mode))
        return fail(errorString, QStringLiteral("the name is held by something other than a file"));

    TemporaryFile file(target + '.');
    const std::optional<mode_t> mode
        = replacing ? std::optional<mode_t>(earlier.st_mode & 07777) : std::nullopt;
    return (file.write(bytes, mode) && file.replace(target)) || failWithErrno(errorString);
}

bool savePicture(const QImage &picture, const QString &fileName, QString *errorString)
{
    return saveWhole(encodePicture(picture), fileName, errorString);
}

QString saveUnderFreeName(const QByteArray &bytes, const QString &folder,
    const std::function<QString(int)> &nameAt, QString *errorString)
{
    if (bytes.isEmpty()) {
        failForNoBytes(errorString);
        return QString();
    }

    TemporaryFile file(QFile::encodeName(folder) + "/.pending-");
    if (!file.write(bytes)) {
        failWithErrno(errorString);
        return QString();
    }
    for (int n = 1; n < std::numeric_limits<int>::max(); ++n) {
        const QString name = nameAt(n);
        if (file.claim(QFile::encodeName(name)))
            return name;
        if (errno != EEXIST) {
            failWithErrno(errorString);
            return QString();
        }
    }
    fail(errorString, QStringLiteral("every number is taken"));
    return QString();
}
