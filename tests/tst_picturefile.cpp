#include "filefixture.h"
#include "filesizelimit.h"
#include "output/picturefile.h"
#include "syncfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray earlierContent = "an earlier picture";
const QByteArray newContent = "a new picture";

const QString numberedPattern = QStringLiteral("picture-%1.png");

// The name for the number n of a numbered file.
QString numberedName(int n)
{
    return numberedPattern.arg(n);
}

// While it lives, the variable of the file-system shim (see syncfailure.cpp)
// holds `value`: the disk or the file system misbehaves as it says.
class ShimSetting
{
public:
    ShimSetting(const char *variable, const QByteArray &value)
        : m_variable(variable)
    {
        qputenv(variable, value);
    }
    ~ShimSetting() { qunsetenv(m_variable); }
    ShimSetting(const ShimSetting &) = delete;
    ShimSetting &operator=(const ShimSetting &) = delete;

private:
    const char *m_variable;
};

// While it lives, the disk refuses to sync any file whose path holds `part`.
class SyncFailure : public ShimSetting
{
public:
    explicit SyncFailure(const QByteArray &part)
        : ShimSetting("NORVELLE_FAIL_SYNC", part)
    { }
};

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
    void linkToARegularFileIsFollowed_data();
    void linkToARegularFileIsFollowed();
    void replacedFileKeepsItsPermissions();
    void nullPictureWritesNothing();
    void failedSyncLeavesNothingNewUnderTheName_data();
    void failedSyncLeavesNothingNewUnderTheName();

    void freeNameIsTheFirstNumberNoEntryBears_data();
    void freeNameIsTheFirstNumberNoEntryBears();
    void nameTakenAfterTheWriteMovesTheFileOnToTheNextNumber();
    void writersRacingForFreeNamesEachGetOne();
    void freeNameInAFolderThatIsGoneSaysWhy();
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

void TestPictureFile::linkToARegularFileIsFollowed_data()
{
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<QString>("target");

    // Link targets are written as the link holds them; relative ones count
    // from the link's own folder. Each target path is relative to the test folder.
    QTest::newRow("absolute link")
        << QStringLiteral("<folder>/target.png") << QStringLiteral("target.png");
    QTest::newRow("relative link into a subfolder")
        << QStringLiteral("sub/target.png") << QStringLiteral("sub/target.png");
    QTest::newRow("link to a link")
        << QStringLiteral("second-link.png") << QStringLiteral("sub/target.png");
    QTest::newRow("dangling link makes its target")
        << QStringLiteral("sub/new.png") << QStringLiteral("sub/new.png");
}

void TestPictureFile::linkToARegularFileIsFollowed()
{
    QFETCH(QString, linkTarget);
    QFETCH(QString, target);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("target.png")), earlierContent));
    QVERIFY(writeFile(folder.filePath(QStringLiteral("sub/target.png")), earlierContent));
    QVERIFY(QFile::link(
        QStringLiteral("sub/target.png"), folder.filePath(QStringLiteral("second-link.png"))));
    const QString name = folder.filePath(QStringLiteral("picture.png"));
    linkTarget.replace(QStringLiteral("<folder>"), folder.path());
    QVERIFY(QFile::link(linkTarget, name));
    const QImage picture = patternedPicture();

    QVERIFY(savePicture(picture, name));

    QVERIFY(QFileInfo(name).isSymLink());
    QCOMPARE(QFileInfo(name).canonicalFilePath(),
        QFileInfo(folder.filePath(target)).canonicalFilePath());
    QCOMPARE(QImage(folder.filePath(target)).convertToFormat(QImage::Format_ARGB32), picture);
}

void TestPictureFile::replacedFileKeepsItsPermissions()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(writeFile(name, earlierContent));
    QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0604), 0);

    QVERIFY(saveWhole(newContent, name));

    QCOMPARE(readAll(name), newContent);
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0604));
}

void TestPictureFile::nullPictureWritesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QVERIFY(!savePicture(QImage(), folder.filePath(QStringLiteral("picture.png"))));

    QCOMPARE(entries(folder.path()), QStringList());
}

void TestPictureFile::failedSyncLeavesNothingNewUnderTheName_data()
{
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<bool>("earlierFile");

    QTest::newRow("new name") << false << false;
    QTest::newRow("name of an earlier file") << false << true;
    QTest::newRow("numbered name") << true << false;
}

void TestPictureFile::failedSyncLeavesNothingNewUnderTheName()
{
    QFETCH(bool, numbered);
    QFETCH(bool, earlierFile);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name
        = folder.filePath(numbered ? numberedName(1) : QStringLiteral("picture.png"));
    if (earlierFile)
        QVERIFY(writeFile(name, earlierContent));

    QString error;
    bool saved = true;
    {
        SyncFailure failure(QFile::encodeName(folder.path()));
        saved = numbered
            ? !saveUnderFreeName(newContent, folder.path(), numberedPattern, &error).isNull()
            : saveWhole(newContent, name, &error);
    }

    QVERIFY(!saved);
    QCOMPARE(error, qt_error_string(EIO));
    QCOMPARE(entries(folder.path()),
        earlierFile ? QStringList {QFileInfo(name).fileName()} : QStringList());
    if (earlierFile)
        QCOMPARE(readAll(name), earlierContent);
}

void TestPictureFile::freeNameIsTheFirstNumberNoEntryBears_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("danglingLinks");
    QTest::addColumn<int>("expected");

    const QString first = QStringLiteral("picture-1.png");
    const QString second = QStringLiteral("picture-2.png");
    const QString third = QStringLiteral("picture-3.png");
    const QStringList none;

    QTest::newRow("nothing taken") << none << none << none << 1;
    QTest::newRow("1 and 2 taken") << QStringList {first, second} << none << none << 3;
    QTest::newRow("gap after 1 is filled") << QStringList {first, third} << none << none << 2;
    QTest::newRow("a folder takes the name") << none << QStringList {first} << none << 2;
    QTest::newRow("a dangling link takes the name") << none << none << QStringList {first} << 2;
    QTest::newRow("file, link and folder")
        << QStringList {first} << QStringList {third} << QStringList {second} << 4;
    QTest::newRow("a padded number is another name")
        << QStringList {QStringLiteral("picture-01.png")} << none << none << 1;
}

void TestPictureFile::freeNameIsTheFirstNumberNoEntryBears()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, danglingLinks);
    QFETCH(int, expected);

    // The links lead out of the folder: a picture must never land there.
    QTemporaryDir outside;
    QTemporaryDir folder;
    QVERIFY(outside.isValid() && folder.isValid());
    for (const QString &name : qAsConst(files))
        QVERIFY(writeFile(folder.filePath(name), earlierContent));
    for (const QString &name : qAsConst(folders))
        QVERIFY(QDir(folder.path()).mkdir(name));
    for (const QString &name : qAsConst(danglingLinks))
        QVERIFY(QFile::link(outside.filePath(name), folder.filePath(name)));
    const QStringList before = entries(folder.path());

    const QString name = saveUnderFreeName(newContent, folder.path(), numberedPattern);

    QCOMPARE(name, numberedName(expected));
    QCOMPARE(readAll(folder.filePath(name)), newContent);
    QStringList after = entries(folder.path());
    QVERIFY(after.removeOne(name));
    QCOMPARE(after, before);
    for (const QString &taken : qAsConst(files))
        QCOMPARE(readAll(folder.filePath(taken)), earlierContent);
    QCOMPARE(entries(outside.path()), QStringList());
}

void TestPictureFile::nameTakenAfterTheWriteMovesTheFileOnToTheNextNumber()
{
    // The first name is taken in the very gap between the write and the
    // claim: when the bytes are written and about to be synced.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    static QString takenName;
    static QByteArray writtenBeforeTheClaim;
    takenName = folder.filePath(numberedName(1));
    writtenBeforeTheClaim.clear();
    setSyncHook([](const char *path) {
        writtenBeforeTheClaim = readAll(QFile::decodeName(path));
        writeFile(takenName, earlierContent);
    });

    const QString name = saveUnderFreeName(newContent, folder.path(), numberedPattern);
    setSyncHook(nullptr);

    QCOMPARE(writtenBeforeTheClaim, newContent);
    QCOMPARE(name, numberedName(2));
    QCOMPARE(readAll(folder.filePath(numberedName(1))), earlierContent);
    QCOMPARE(readAll(folder.filePath(name)), newContent);
    QCOMPARE(entries(folder.path()).size(), 2);
}

void TestPictureFile::writersRacingForFreeNamesEachGetOne()
{
    constexpr int writers = 8;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVector<QString> names(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&folder, &names, i] {
            names[i] = saveUnderFreeName(QByteArray::number(i), folder.path(), numberedPattern);
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    QStringList expected;
    for (int i = 0; i < writers; ++i) {
        QCOMPARE(readAll(folder.filePath(names.at(i))), QByteArray::number(i));
        expected.append(numberedName(i + 1));
    }
    expected.sort();
    QCOMPARE(entries(folder.path()), expected);
}

void TestPictureFile::freeNameInAFolderThatIsGoneSaysWhy()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString gone = parent.filePath(QStringLiteral("gone"));

    QString error;
    const QString name = saveUnderFreeName(newContent, gone, numberedPattern, &error);

    QVERIFY(name.isNull());
    QCOMPARE(error, qt_error_string(ENOENT));
    QCOMPARE(entries(parent.path()), QStringList());
}

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
