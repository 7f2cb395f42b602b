#ifndef LINKWALK_H
#define LINKWALK_H

#include <QByteArray>

#include <sys/stat.h>

class QString;

// A folder held by an open descriptor, which the *at() calls name files in:
// whatever happens to the path that led to it, it stays the same folder.
class OpenFolder
{
public:
    OpenFolder() = default;
    explicit OpenFolder(int fd)
        : m_fd(fd)
    { }
    ~OpenFolder();
    OpenFolder(OpenFolder &&other) noexcept;
    OpenFolder &operator=(OpenFolder &&other) noexcept;
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Paths are walked one name at a time, each name opened in the folder
// before it without following a link, so that no name can be swapped
// between a check and its use. A link is followed as the kernel's own link
// protection would, whatever the system's setting: in a sticky folder
// anyone may write to, only a link of this user or of the folder's owner,
// since anyone else may have planted it. That holds for every link met on
// the way, wherever it stands and wherever it leads. As the system does,
// no more than 40 links are followed for one path. A relative path starts
// at the current folder. On failure `errorString`, when given, says why:
// the system's reason from the step that failed, or the link refused.

enum class MissingFolders { Fail, Make };

// The folder `path` names. With MissingFolders::Make each missing folder of
// the path is made (0777 less the umask), as `mkdir -p` does; a folder a
// link leads to is never made, and an entry of the name that is no folder
// fails with EEXIST.
OpenFolder openFolder(
    const QByteArray &path, MissingFolders missing, QString *errorString = nullptr);

// Where a write to `path` goes: the folder it lands in, and its name there.
// A link at the name is followed, through any chain of links, to the name
// it leads to, which may not exist yet; so the name never ends on a link.
struct WriteTarget
{
    OpenFolder folder;
    QByteArray name;
    // Whether an entry bears the name, and what it is.
    bool exists = false;
    struct stat status = {};
};

bool resolveWriteTarget(
    const QByteArray &path, WriteTarget *target, QString *errorString = nullptr);

#endif // LINKWALK_H
