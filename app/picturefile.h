#ifndef PICTUREFILE_H
#define PICTUREFILE_H

#include <QByteArray>
#include <QString>

class QImage;

// The picture as PNG at the compression every picture of the program uses:
// a fast one, since a frame must be written well inside the review's capture
// interval. Empty when the picture cannot be encoded.
QByteArray encodePicture(const QImage &picture);

// Writes the bytes whole under `fileName` or leaves nothing new under it: a
// temporary file beside it is renamed onto the name only after every byte
// reached the disk. Every file the program writes goes through here. Empty
// bytes, what a failed encoding gives, are refused. An existing entry that is
// not a regular file (a folder, a device, a link to either) is left alone and
// the answer is false.
bool saveWhole(const QByteArray &bytes, const QString &fileName);

// encodePicture and saveWhole together; true only when both succeeded.
bool savePicture(const QImage &picture, const QString &fileName);

#endif // PICTUREFILE_H
