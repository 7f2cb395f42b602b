#ifndef FOLDERPATH_H
#define FOLDERPATH_H

class QString;

// Makes the folder and every missing folder above it, as `mkdir -p` does; a
// relative name stays relative to the current folder. Links on the way are
// followed only where the system's own link protection would follow them
// (see linkwalk.h), and a folder a link leads to is never made. True when a
// folder stands under the name afterwards, made now or before. Otherwise
// `errorString`, when given, holds the reason from the step that failed:
// the folder's own, never a later one's.
bool makeFolderPath(const QString &path, QString *errorString = nullptr);

#endif // FOLDERPATH_H
