#include "app/picturefile.h"
#include "filefixture.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray earlierContent = "an earlier picture";

QImage patternedPicture()
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 4, y * 5, (x * y) % 256, 100 + x));
    }
    return picture;
}

// Everything in the folder, temporary files included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestPictureFile : public QObject
{
    Q_OBJECT

private slots:
    void savedPictureDecodesToTheSamePixels();
    void encodedPictureIsPng();
    void writeRefusedAtTheLastBytesLeavesNothingUnderTheName_data();
    void writeRefusedAtTheLastBytesLeavesNothingUnderTheName();
    void entryThatIsNotARegularFileIsLeftAlone_data();
    void entryThatIsNotARegularFileIsLeftAlone();
    void linkToARegularFileIsFollowed();
    void nullPictureWritesNothing();
};

void TestPictureFile::savedPictureDecodesToTheSamePixels()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("picture.png"));
    const QImage picture = patternedPicture();

    QVERIFY(savePicture(picture, name));

    QCOMPARE(entries(folder.path()), QStringList {QStringLiteral("picture.png")});
    QCOMPARE(QImage(name).convertToFormat(QImage::Format_ARGB32), picture);
}

void TestPictureFile::encodedPictureIsPng()
{
    const QByteArray png = encodePicture(patternedPicture());

    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QVERIFY(png.endsWith(QByteArray::fromHex("0000000049454e44ae426082")));
}

void TestPictureFile::writeRefusedAtTheLastBytesLeavesNothingUnderTheName_data()
{
    QTest::addColumn<bool>("earlierFile");

    QTest::newRow("new name") << false;
    QTest::newRow("name of an earlier picture") << true;
}

void TestPictureFile::writeRefusedAtTheLastBytesLeavesNothingUnderTheName()
{
    QFETCH(bool, earlierFile);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("picture.png"));
    if (earlierFile) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlierContent), earlierContent.size());
    }
    const QImage picture = patternedPicture();
    const QByteArray png = encodePicture(picture);
    QVERIFY(png.size() > 100);

    bool saved = true;
    {
        FileSizeLimit limit(rlim_t(png.size() - 1));
        QVERIFY(limit.isActive());
        saved = savePicture(picture, name);
    }

    QVERIFY(!saved);
    if (earlierFile) {
        QCOMPARE(entries(folder.path()), QStringList {QStringLiteral("picture.png")});
        QCOMPARE(readAll(name), earlierContent);
    } else {
        QCOMPARE(entries(folder.path()), QStringList());
    }
}

void TestPictureFile::entryThatIsNotARegularFileIsLeftAlone_data()
{
    addNonRegularEntryRows();
}

void TestPictureFile::entryThatIsNotARegularFileIsLeftAlone()
{
    QFETCH(QString, kind);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(makeNonRegularEntry(kind, name, folder.filePath(QStringLiteral("elsewhere"))));
    const QStringList before = entries(folder.path());

    QVERIFY(!savePicture(patternedPicture(), name));

    QCOMPARE(entries(folder.path()), before);
    QVERIFY(isUntouchedNonRegularEntry(kind, name));
}

void TestPictureFile::linkToARegularFileIsFollowed()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("picture.png"));
    const QString target = folder.filePath(QStringLiteral("target.png"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(target, name));
    const QImage picture = patternedPicture();

    QVERIFY(savePicture(picture, name));

    QVERIFY(QFileInfo(name).isSymLink());
    QCOMPARE(QImage(target).convertToFormat(QImage::Format_ARGB32), picture);
}

void TestPictureFile::nullPictureWritesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QVERIFY(!savePicture(QImage(), folder.filePath(QStringLiteral("picture.png"))));

    QCOMPARE(entries(folder.path()), QStringList());
}

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
