#include "output/picturefile.h"

#include "output/linkwalk.h"
#include "output/pendingfiles.h"
#include "output/writeall.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cerrno>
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
    explicit Claim(const OpenFolder &folder)
        : m_folder(folder)
    { }
    // False with errno set, EEXIST when an entry bears the name.
    bool make(const QByteArray &name)
    {
        m_name = name;
        m_made = m_pending.make(m_folder.fd(), name, [this] {
            const int fd = ::openat(m_folder.fd(), m_name.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
            return ::fstatat(m_folder.fd(), m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
                || !sameFile(now, m_status)
                || ::unlinkat(m_folder.fd(), m_name.constData(), 0) == 0;
        });
        errno = savedErrno;
    }
    Claim(const Claim &) = delete;
    Claim &operator=(const Claim &) = delete;

private:
    const OpenFolder &m_folder;
    QByteArray m_name;
    struct stat m_status = {};
    PendingFile m_pending;
    bool m_made = false;
    bool m_kept = false;
};

// A new hidden file in `folder`, named ".pending-" and a fixed-width
// random ending, whatever name it is to take, so that it fits wherever that
// name fits and no pattern of the final names matches it. It is made as
// every file of the program is (0666 less the umask), and removed again
// unless it moved on to a name of its own; a file this run did not make is
// never removed. Names are bytes throughout: a name that is no text in the
// locale must not turn into another name on the way. Every failure leaves
// errno set.
class TemporaryFile
{
public:
    explicit TemporaryFile(const OpenFolder &folder)
        : m_folder(folder)
    {
        for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
            const QByteArray name = QByteArrayLiteral(".pending-")
                + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                      .rightJustified(randomEndingWidth, '0');
            const bool made = m_pending.make(m_folder.fd(), name, [this, &name] {
                m_fd = ::openat(m_folder.fd(), name.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                return m_fd >= 0;
            });
            m_openError = errno;
            if (made) {
                m_name = name;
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
        if (!m_name.isNull() && !m_moved) {
            m_pending.settle(
                [this] { return ::unlinkat(m_folder.fd(), m_name.constData(), 0) == 0; });
        }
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

    // Gives the file `name` in its folder, in place of whatever file bore it.
    bool replace(const QByteArray &name)
    {
        m_moved = m_pending.settle([this, &name] { return renameTo(name); });
        return m_moved;
    }

    // Gives the file `name` unless an entry bears it; errno is EEXIST when one does.
    bool claim(const QByteArray &name)
    {
        const int folder = m_folder.fd();
        m_moved = m_pending.settle([this, folder, &name] {
            return ::renameat2(
                       folder, m_name.constData(), folder, name.constData(), RENAME_NOREPLACE)
                == 0;
        });
        if (m_moved)
            return true;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        // File systems that cannot rename without replacing may still refuse
        // a link onto any existing entry; the temporary name then goes.
        if (::linkat(folder, m_name.constData(), folder, name.constData(), 0) == 0)
            return true;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
        return claimThenReplace(name);
    }

private:
    bool renameTo(const QByteArray &name)
    {
        return ::renameat(m_folder.fd(), m_name.constData(), m_folder.fd(), name.constData()) == 0;
    }

    // Where neither works, the number is first taken by a file of our own,
    // which the finished file then replaces; no other entry is ever replaced.
    bool claimThenReplace(const QByteArray &name)
    {
        Claim claim(m_folder);
        if (!claim.make(name))
            return false;
        // Both pending names change together: a signal in between would
        // take the finished file for a claim.
        m_moved = m_pending.settle([this, &claim, &name] {
            return claim.takeOver([this, &name] { return renameTo(name); });
        });
        return m_moved;
    }

    const OpenFolder &m_folder;
    QByteArray m_name;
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

    WriteTarget target;
    if (!resolveWriteTarget(QFile::encodeName(fileName), &target, errorString))
        return false;
    // An earlier file keeps its permissions; anything else under the name
    // (a folder, a device) is no file to replace.
    if (target.exists && !S_ISREG(target.status.st_mode))
        return fail(errorString, QStringLiteral("the name is held by something other than a file"));

    TemporaryFile file(target.folder);
    const std::optional<mode_t> mode
        = target.exists ? std::optional<mode_t>(target.status.st_mode & 07777) : std::nullopt;
    return (file.write(bytes, mode) && file.replace(target.name)) || failWithErrno(errorString);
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

    const OpenFolder openedFolder
        = openFolder(QFile::encodeName(folder), MissingFolders::Fail, errorString);
    if (!openedFolder.isOpen())
        return QString();
    TemporaryFile file(openedFolder);
    if (!file.write(bytes)) {
        failWithErrno(errorString);
        return QString();
    }
    for (int n = 1; n < std::numeric_limits<int>::max(); ++n) {
        const QString name = pattern.arg(n);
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
