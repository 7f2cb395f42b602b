#ifndef PICTUREFILE_H
#define PICTUREFILE_H

#include <QByteArray>
#include <QString>

class QImage;

// The picture as PNG at the compression every picture of the program uses:
// a fast one, since a frame must be written well inside the review's capture
// interval. Empty when the picture cannot be encoded.
QByteArray encodePicture(const QImage &picture);

// Every file the program writes is written whole beside its name and synced
// to the disk before it takes the name, so a name never shows a partial
// file. On failure nothing new stands under the name and `errorString`, when
// given, says why.

// Writes the bytes under `fileName`, replacing an earlier regular file there.
// A link is written through to its target, but only where the system's own
// link protection would follow it: never a link that another user planted
// in a sticky folder anyone may write to (unless that user owns the folder),
// at any step of a chain of links; such a link, or a loop, fails the write.
// Empty bytes, what a failed encoding gives, are refused as a picture that
// could not be made. An entry that is not a regular file (a folder, a
// device, a link to either) is left alone. The file is first written under
// a hidden temporary name of its folder that does not start with its own.
bool saveWhole(const QByteArray &bytes, const QString &fileName, QString *errorString = nullptr);

// encodePicture and saveWhole together; true only when both succeeded.
bool savePicture(const QImage &picture, const QString &fileName, QString *errorString = nullptr);

// Writes the bytes in `folder` under the first of pattern.arg(1),
// pattern.arg(2), ... (a file name: decimal, no padding) that no entry
// bears (a dangling link bears its name too) and returns that name, within
// the folder. An entry is never replaced: a name taken by anyone after the
// bytes were written, another run included, moves the file on to the next
// number. A null string on failure.
QString saveUnderFreeName(const QByteArray &bytes, const QString &folder, const QString &pattern,
    QString *errorString = nullptr);

#endif // PICTUREFILE_H
