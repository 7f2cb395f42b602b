/*
 * Walks the path with openFolder in making mode and reports only whether a folder came out.
 */
#include "output/folderpath.h"

#include "output/linkwalk.h"

#include <QFile>
#include <QString>

bool makeFolderPath(const QString &path, QString *errorString)
{
    // The opened folder is a temporary, so its descriptor closes once this statement ends.
    return openFolder(QFile::encodeName(path), MissingFolders::Make, errorString).isOpen();
}
