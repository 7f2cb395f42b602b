#include "output/picturefile.h"

#include "output/failureline.h"
#include "output/pendingfiles.h"
#include "output/writeall.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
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
// The random ending of a temporary name: 64 bits in hexadecimal, always
// this wide, so a name that fits once fits every time.
constexpr int randomEndingWidth = 16;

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

QByteArray baseNameOf(const QByteArray &name)
{
    return name.mid(name.lastIndexOf('/') + 1);
}

// The kernel's own link protection, whatever the system's setting: in a
// sticky folder that anyone may write to, only a link of this user or of
// the folder's owner is followed, since anyone else may have planted it.
bool mayFollow(const QByteArray &linkName, const struct stat &link)
{
    struct stat folder;
    if (::stat(folderOf(linkName).constData(), &folder) != 0)
        return true;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The name a write goes to: `name` itself or, when it is a link, the name it
// leads to through any chain of links, whether that exists yet or not, so
// that the link stays a link. False, saying why, for a link the system
// would not follow either, or a chain too long to be anything but a loop.
bool linkTargetOf(QByteArray name, QByteArray *target, QString *errorString)
{
    for (int depth = 0;; ++depth) {
        struct stat link;
        if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            *target = name;
            return true;
        }
        if (depth == maxLinkDepth) {
            errno = ELOOP;
            return failWithErrno(errorString);
        }
        if (!mayFollow(name, link)) {
            return fail(errorString,
                QStringLiteral("the link %1 is not followed: it was planted by another user in a "
                               "shared folder")
                    .arg(fileNameForFailureLine(name)));
        }
        char next[PATH_MAX];
        const ssize_t length = ::readlink(name.constData(), next, sizeof next);
        if (length < 0)
            return failWithErrno(errorString);
        QByteArray hop(next, int(length));
        if (!hop.startsWith('/') && name.contains('/'))
            hop.prepend(folderOf(name) + '/');
        name = hop;
    }
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A number taken by a new empty file, made only where no entry stood, for
// file systems that can neither rename without replacing nor link. It goes
// again unless something took its place, and only if it is still this one.
class Claim
{
public:
    // False with errno set, EEXIST when an entry bears the name.
    bool make(const QByteArray &name)
    {
        m_name = name;
        m_made = m_pending.make(name, [this] {
            const int fd = ::open(
                m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0)
                return false;
            ::fstat(fd, &m_status);
            ::close(fd);
            return true;
        });
        return m_made;
    }
    // Runs `rename`, which puts a finished file in the claim's place; the
    // claim then stays, as that file.
    bool takeOver(const std::function<bool()> &rename)
    {
        m_kept = m_pending.settle(rename);
        return m_kept;
    }
    ~Claim()
    {
        if (m_kept || !m_made)
            return;
        const int savedErrno = errno;
        m_pending.settle([this] {
            struct stat now;
            return ::lstat(m_name.constData(), &now) != 0 || !sameFile(now, m_status)
                || ::unlink(m_name.constData()) == 0;
        });
        errno = savedErrno;
    }

private:
    QByteArray m_name;
    struct stat m_status = {};
    PendingFile m_pending;
    bool m_made = false;
    bool m_kept = false;
};

// A new hidden file named `prefix` and a fixed-width random ending, made as
// every file of the program is (0666 less the umask), and removed again
// unless it moved on to a name of its own; a file this run did not make is
// never removed. Names are bytes throughout: a name that is no text in the
// locale, or a current folder whose path cannot be read, must not turn into
// another name on the way. Every failure leaves errno set.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray &prefix)
    {
        for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
            const QByteArray path = prefix
                + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                      .rightJustified(randomEndingWidth, '0');
            const bool made = m_pending.make(path, [this, &path] {
                m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                return m_fd >= 0;
            });
            m_openError = errno;
            if (made) {
                m_path = path;
                return;
            }
            if (m_openError != EEXIST)
                return;
        }
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.isNull() && !m_moved)
            m_pending.settle([this] { return ::unlink(m_path.constData()) == 0; });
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
        m_moved = m_pending.settle(
            [this, &name] { return ::rename(m_path.constData(), name.constData()) == 0; });
        return m_moved;
    }

    // Gives the file `name` unless an entry bears it; errno is EEXIST when one does.
    bool claim(const QByteArray &name)
    {
        m_moved = m_pending.settle([this, &name] {
            return ::renameat2(
                       AT_FDCWD, m_path.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE)
                == 0;
        });
        if (m_moved)
            return true;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        // File systems that cannot rename without replacing may still refuse
        // a link onto any existing entry; the temporary name then goes.
        if (::link(m_path.constData(), name.constData()) == 0)
            return true;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
        return claimThenReplace(name);
    }

private:
    // Where neither works, the number is first taken by a file of our own,
    // which the finished file then replaces; no other entry is ever replaced.
    bool claimThenReplace(const QByteArray &name)
    {
        Claim claim;
        if (!claim.make(name))
            return false;
        // Both pending names change together: a signal in between would
        // take the finished file for a claim.
        m_moved = m_pending.settle([this, &claim, &name] {
            return claim.takeOver(
                [this, &name] { return ::rename(m_path.constData(), name.constData()) == 0; });
        });
        return m_moved;
    }

    QByteArray m_path;
    int m_fd = -1;
    int m_openError = 0;
    bool m_moved = false;
    PendingFile m_pending;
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

    QByteArray target;
    if (!linkTargetOf(QFile::encodeName(fileName), &target, errorString))
        return false;
    // An earlier file keeps its permissions; anything else under the name
    // (a folder, a device) is no file to replace.
    struct stat earlier;
    const bool replacing = ::stat(target.constData(), &earlier) == 0;
    if (replacing && !S_ISREG(earlier.st_mode))
        return fail(errorString, QStringLiteral("the name is held by something other than a file"));

    // Hidden, and not starting with the final name, so that no pattern that
    // matches the final names takes it for one of them.
    TemporaryFile file(folderOf(target) + "/." + baseNameOf(target) + '.');
    const std::optional<mode_t> mode
        = replacing ? std::optional<mode_t>(earlier.st_mode & 07777) : std::nullopt;
    return (file.write(bytes, mode) && file.replace(target)) || failWithErrno(errorString);
}

bool savePicture(const QImage &picture, const QString &fileName, QString *errorString)
{
    return saveWhole(encodePicture(picture), fileName, errorString);
}

QString saveUnderFreeName(
    const QByteArray &bytes, const QString &folder, const QString &pattern, QString *errorString)
{
    if (bytes.isEmpty()) {
        failForNoBytes(errorString);
        return QString();
    }

    const QByteArray folderPrefix = QFile::encodeName(folder) + '/';
    TemporaryFile file(folderPrefix + ".pending-");
    if (!file.write(bytes)) {
        failWithErrno(errorString);
        return QString();
    }
    for (int n = 1; n < std::numeric_limits<int>::max(); ++n) {
        const QString name = pattern.arg(n);
        if (file.claim(folderPrefix + QFile::encodeName(name)))
            return name;
        if (errno != EEXIST) {
            failWithErrno(errorString);
            return QString();
        }
    }
    fail(errorString, QStringLiteral("every number is taken"));
    return QString();
}
