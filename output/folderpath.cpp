#include "output/folderpath.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool isFolder(const QByteArray &path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// 0 when the folder stands, else the errno of the mkdir that failed. An
// entry of the name that is no folder fails with mkdir's own EEXIST.
int makeFolders(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    if (error == EEXIST)
        return isFolder(path) ? 0 : EEXIST;
    const int slash = path.lastIndexOf('/');
    if (error != ENOENT || slash < 1)
        return error;

    if (const int parentError = makeFolders(path.left(slash)))
        return parentError;
    // Another process may make the folder in between; it stands all the same.
    if (::mkdir(path.constData(), 0777) == 0)
        return 0;
    const int retryError = errno;
    return retryError == EEXIST && isFolder(path) ? 0 : retryError;
}

} // namespace

bool makeFolderPath(const QString &path, QString *errorString)
{
    QByteArray nativePath = QFile::encodeName(path);
    while (nativePath.size() > 1 && nativePath.endsWith('/'))
        nativePath.chop(1);
    const int error = nativePath.isEmpty() ? ENOENT : makeFolders(nativePath);
    if (error != 0 && errorString)
        *errorString = qt_error_string(error);
    return error == 0;
}
