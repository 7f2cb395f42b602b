#include "output/linkwalk.h"

#include "output/failureline.h"

#include <QList>
#include <QString>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// As many links as the system itself follows for one path.
constexpr int maxLinks = 40;

// A name still to be walked, and whether it may be made when missing: the
// path's own names may, the names a link leads through may not.
struct Step
{
    QByteArray name;
    bool makeable = false;
};

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// One path's walk: the folder it stands in, the path that folder has for a
// reader of the failure (as written, links not resolved), and the links it
// may still follow.
class Walk
{
public:
    Walk(const QByteArray &path, QString *errorString)
        : m_errorString(errorString)
    {
        if (path.startsWith('/'))
            enterRoot();
        else
            m_folder = OpenFolder(::openat(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!m_folder.isOpen())
            failWithErrno();
    }

    bool isFailed() const { return m_failed; }
    OpenFolder takeFolder() { return std::move(m_folder); }
    const OpenFolder &folder() const { return m_folder; }

    // Walks into the folder each name of `path` names in turn.
    bool enterFolders(const QByteArray &path, MissingFolders missing)
    {
        std::deque<Step> steps;
        for (const QByteArray &name : path.split('/')) {
            if (!name.isEmpty())
                steps.push_back({name, missing == MissingFolders::Make});
        }
        return enter(steps, missing);
    }

    // The entry `name` of the folder walked to, opened without following
    // it; an invalid descriptor with errno set when there is none.
    OpenFolder openEntry(const QByteArray &name, struct stat *status)
    {
        OpenFolder entry(
            ::openat(m_folder.fd(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.isOpen() && ::fstat(entry.fd(), status) != 0)
            return OpenFolder();
        return entry;
    }

    // Follows the link `link`, the entry `name` of the folder walked to:
    // `target` is what it holds, and the walk goes on from where that
    // counts from. False, saying why, for a link the system would not
    // follow either, or one past the last the system follows.
    bool followLink(const OpenFolder &link, const struct stat &status, const QByteArray &name,
        QByteArray *target)
    {
        if (m_linksLeft-- == 0)
            return failWith(ELOOP);
        if (!mayFollow(status)) {
            if (m_errorString) {
                *m_errorString = QStringLiteral("the link %1 is not followed: it was planted by "
                                                "another user in a shared folder")
                                     .arg(fileNameForFailureLine(joined(m_shown, name)));
            }
            return fail();
        }
        char text[PATH_MAX];
        const ssize_t length = ::readlinkat(link.fd(), "", text, sizeof text);
        if (length < 0)
            return failWithErrno();
        if (length == 0)
            return failWith(ENOENT);
        if (size_t(length) == sizeof text)
            return failWith(ENAMETOOLONG);
        *target = QByteArray(text, int(length));
        if (target->startsWith('/'))
            enterRoot();
        return !m_failed;
    }

    bool failWithErrno() { return failWith(errno); }

    bool failWith(int error)
    {
        if (m_errorString)
            *m_errorString = qt_error_string(error);
        errno = error;
        return fail();
    }

private:
    bool fail()
    {
        m_failed = true;
        return false;
    }

    void enterRoot()
    {
        m_folder = OpenFolder(::openat(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        m_shown = QByteArrayLiteral("/");
        if (!m_folder.isOpen())
            failWithErrno();
    }

    // In a sticky folder that anyone may write to, anyone may have planted
    // the link; only this user's and the folder owner's are theirs to trust.
    bool mayFollow(const struct stat &link)
    {
        struct stat folder;
        if (::fstat(m_folder.fd(), &folder) != 0)
            return false;
        const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
        return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
    }

    bool enter(std::deque<Step> &steps, MissingFolders missing)
    {
        const bool making = missing == MissingFolders::Make;
        while (!m_failed && !steps.empty()) {
            const Step step = steps.front();
            steps.pop_front();
            if (step.name == ".")
                continue;

            struct stat status;
            OpenFolder entry = openEntry(step.name, &status);
            if (!entry.isOpen() && errno == ENOENT && making && step.makeable) {
                // Another process may make it in between; it stands all the same.
                if (::mkdirat(m_folder.fd(), step.name.constData(), 0777) != 0 && errno != EEXIST)
                    return failWithErrno();
                entry = openEntry(step.name, &status);
            }
            if (!entry.isOpen()) {
                // What a link leads to is never made: the name it stands
                // under is taken, by no folder.
                return failWith(errno == ENOENT && making && !step.makeable ? EEXIST : errno);
            }

            if (S_ISDIR(status.st_mode)) {
                m_folder = std::move(entry);
                m_shown = joined(m_shown, step.name);
            } else if (S_ISLNK(status.st_mode)) {
                QByteArray target;
                if (!followLink(entry, status, step.name, &target))
                    return false;
                const QList<QByteArray> names = target.split('/');
                for (auto it = names.crbegin(); it != names.crend(); ++it) {
                    if (!it->isEmpty())
                        steps.push_front({*it, false});
                }
            } else {
                // As mkdir says it: the name it was to make is taken, or a
                // name before it is no folder.
                return failWith(making && steps.empty() ? EEXIST : ENOTDIR);
            }
        }
        return !m_failed;
    }

    OpenFolder m_folder;
    QByteArray m_shown;
    int m_linksLeft = maxLinks;
    bool m_failed = false;
    QString *m_errorString = nullptr;
};

// The folder part of `path` and its last name; a path ending in a slash
// names its last folder, as "." within it.
std::pair<QByteArray, QByteArray> splitLastName(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const int slash = path.lastIndexOf('/');
    if (path == "/")
        return {path, QByteArrayLiteral(".")};
    if (slash < 0)
        return {QByteArray(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
}

} // namespace

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OpenFolder::OpenFolder(OpenFolder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{ }

OpenFolder &OpenFolder::operator=(OpenFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

OpenFolder openFolder(const QByteArray &path, MissingFolders missing, QString *errorString)
{
    Walk walk(path, errorString);
    if (path.isEmpty())
        walk.failWith(ENOENT);
    if (walk.isFailed() || !walk.enterFolders(path, missing))
        return OpenFolder();
    return walk.takeFolder();
}

bool resolveWriteTarget(const QByteArray &path, WriteTarget *target, QString *errorString)
{
    Walk walk(path, errorString);
    if (path.isEmpty())
        return walk.failWith(ENOENT);
    auto [folderPart, name] = splitLastName(path);
    if (walk.isFailed() || !walk.enterFolders(folderPart, MissingFolders::Fail))
        return false;

    for (;;) {
        struct stat status;
        const OpenFolder entry = walk.openEntry(name, &status);
        if (!entry.isOpen() && errno != ENOENT)
            return walk.failWithErrno();
        if (!entry.isOpen() || !S_ISLNK(status.st_mode)) {
            target->exists = entry.isOpen();
            if (!target->exists)
                status = {};
            target->status = status;
            target->name = name;
            target->folder = walk.takeFolder();
            return true;
        }

        QByteArray linkTarget;
        if (!walk.followLink(entry, status, name, &linkTarget))
            return false;
        std::tie(folderPart, name) = splitLastName(linkTarget);
        if (!walk.enterFolders(folderPart, MissingFolders::Fail))
            return false;
    }
}
