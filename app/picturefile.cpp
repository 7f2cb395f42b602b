#include "app/picturefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// Qt's PNG writer turns quality 80 into zlib level 1: a 960 x 640 frame then
// encodes in about a fifth of the time of the default and comes out about a
// seventh larger. The writer ignores a compression level set directly.
constexpr int pngQuality = 80;

// Whether `fileName` is free or a regular file (possibly through a link),
// that is whether replacing it with a written file can harm nothing else.
bool isReplaceableFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    return !info.exists() || info.isFile();
}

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

bool saveWhole(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.isEmpty() || !isReplaceableFile(fileName))
        return false;

    // Unbuffered, because Qt's buffered flush drops the unwritten rest of a
    // short write (a disk that fills up, a file-size limit) without an error
    // and commit would then succeed on a truncated file. A direct write
    // reports how much really went. Without a commit the temporary file is
    // removed and the name is untouched.
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(bytes) == bytes.size() && file.commit();
}

bool savePicture(const QImage &picture, const QString &fileName)
{
    return saveWhole(encodePicture(picture), fileName);
}
