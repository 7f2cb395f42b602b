/*
 * Tests the writing of pictures and byte buffers to files: a write either replaces the whole name
 * or leaves it as it was, links are followed only where the system would follow them, permissions
 * are kept or taken from the umask, temporary names are hidden, and numbered names go to the first
 * free number. Misbehaving disks and file systems are simulated through environment variables set
 * by scoped guards (ShimSetting, SyncFailure, RefusingFileSystem) and through a sync hook, and
 * each guard restores its setting before the test checks the folder. Every test works in its own
 * QTemporaryDir and compares the folder's full listing, so stray temporary files fail it.
 */
#include "filefixture.h"
#include "filesizelimit.h"
#include "output/failureline.h"
#include "output/picturefile.h"
#include "syncfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two different contents, so reading a file back tells whether the earlier bytes or the new ones
// stand under a name.
const QByteArray earlierContent = "an earlier picture";
const QByteArray newContent = "a new picture";

const QString numberedPattern = QStringLiteral("picture-%1.png");

// The name for the number n of a numbered file.
QString numberedName(int n)
{
    // The number is written without padding: numberedName(3) is "picture-3.png", and
    // "picture-01.png" counts as a different name.
    return numberedPattern.arg(n);
}

// While it lives, the variable of the file-system shim (see syncfailure.cpp)
// holds `value`: the disk or the file system misbehaves as it says.
class ShimSetting
{
public:
    // Sets the variable for the whole process. Only the pointer is kept, so variable must stay
    // valid for the object's life; every caller here passes a string literal.
    ShimSetting(const char *variable, const QByteArray &value)
        : m_variable(variable)
    {
        qputenv(variable, value);
    }
    // Unsets rather than restores, so any value the variable had before the guard is gone
    // afterwards.
    ~ShimSetting() { qunsetenv(m_variable); }
    // Copying is deleted so the variable is unset exactly once, by the one guard that set it.
    ShimSetting(const ShimSetting &) = delete;
    ShimSetting &operator=(const ShimSetting &) = delete;

private:
    const char *m_variable;
};

// While it lives, the disk refuses to sync any file whose path holds `part`.
class SyncFailure : public ShimSetting
{
public:
    // The tests pass a folder's path, which makes every sync inside that folder fail.
    explicit SyncFailure(const QByteArray &part)
        : ShimSetting("NORVELLE_FAIL_SYNC", part)
    { }
};

// The way a file system that cannot rename without replacing, or hard-link
// either, answers those calls; empty for a file system that can.
struct FileSystemRefusals
{
    // An errno number written as decimal text, such as QByteArray::number(EINVAL); the shim
    // answers the call with that error.
    QByteArray renameWithoutReplacing;
    QByteArray hardLink;
};

} // namespace

// Q_DECLARE_METATYPE must stand at global scope, which is why the anonymous namespace is closed
// around it and opened again; addColumn and QFETCH need the registration.
Q_DECLARE_METATYPE(FileSystemRefusals)

namespace {

// While it lives, the file system refuses what `refusals` says.
class RefusingFileSystem
{
public:
    explicit RefusingFileSystem(const FileSystemRefusals &refusals)
    {
        // An empty field sets nothing, so that call keeps working normally. std::optional lets the
        // non-copyable ShimSetting be built in place, and the members are destroyed in reverse
        // order, so the link setting is cleared first.
        if (!refusals.renameWithoutReplacing.isEmpty())
            m_renameWithoutReplacing.emplace(
                "NORVELLE_REFUSE_RENAMEAT2", refusals.renameWithoutReplacing);
        if (!refusals.hardLink.isEmpty())
            m_hardLink.emplace("NORVELLE_REFUSE_LINK", refusals.hardLink);
    }

private:
    std::optional<ShimSetting> m_renameWithoutReplacing;
    std::optional<ShimSetting> m_hardLink;
};

// The rows of the three ways a number is taken: renamed without replacing,
// linked, or claimed by an exclusive create and then renamed onto.
void addNumberClaimRows()
{
    QTest::addColumn<FileSystemRefusals>("refusals");

    const QByteArray invalid = QByteArray::number(EINVAL);
    const QByteArray notPermitted = QByteArray::number(EPERM);
    // Nothing refused: the number is taken by the first way.
    QTest::newRow("renamed without replacing") << FileSystemRefusals {};
    // EINVAL for a rename without replacing leaves the hard link as the way to take the number.
    QTest::newRow("rename without replacing refused") << FileSystemRefusals {invalid, QByteArray()};
    // With links refused by EPERM as well, only the exclusive create followed by a rename remains.
    QTest::newRow("hard links refused as well") << FileSystemRefusals {invalid, notPermitted};
}

// While it lives, new files are made under `mask`.
class Umask
{
public:
    // umask returns the mask it replaces, which the destructor puts back. The mask is
    // process-wide, so it also holds for any other thread during the guard's life.
    explicit Umask(mode_t mask)
        : m_previous(::umask(mask))
    { }
    ~Umask() { ::umask(m_previous); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_previous;
};

// The permissions of `path` in octal, as ls and chmod write them.
QString modeOf(const QString &path)
{
    struct stat status;
    // lstat reports the entry itself, so for a link this is the link's own mode, not its target's.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QString();
    // & 07777 keeps the permission bits, including set-id and sticky, and drops the file type;
    // mode 0640 gives "0" + "640". An entry that cannot be read gives an empty string.
    return QStringLiteral("0") + QString::number(status.st_mode & 07777, 8);
}

// Links as another user plants them: owned by that user. Only root can
// give a link away.
constexpr uid_t otherUser = 65534;

bool giveTo(const QString &path, uid_t owner)
{
    // lchown changes the link itself, not what it leads to; a group of gid_t(-1) leaves the group
    // unchanged. The call fails unless the run is root, and the callers skip then.
    return ::lchown(QFile::encodeName(path).constData(), owner, gid_t(-1)) == 0;
}

QImage patternedPicture()
{
    // Every channel varies and stays in 0..255: red x*4 reaches 252, green y*5 reaches 235, blue
    // wraps through % 256, and alpha 100 + x runs from 100 to 163, so a round trip that lost
    // transparency would fail the comparison.
    QImage picture(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 4, y * 5, (x * y) % 256, 100 + x));
    }
    return picture;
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
    void linkIsFollowedOnlyWhereTheSystemWouldFollowIt_data();
    void linkIsFollowedOnlyWhereTheSystemWouldFollowIt();
    void refusedLinkIsNamedByItsBytes();
    void everyNameAndPathThatFitsIsWritten_data();
    void everyNameAndPathThatFitsIsWritten();
    void chainOfLinksIsFollowedAsFarAsTheSystemWould_data();
    void chainOfLinksIsFollowedAsFarAsTheSystemWould();
    void replacedFileKeepsItsPermissions();
    void newFileIsMadeWithEveryPermissionTheUmaskLeaves_data();
    void newFileIsMadeWithEveryPermissionTheUmaskLeaves();
    void temporaryNameIsHiddenWithAFixedWidthEnding_data();
    void temporaryNameIsHiddenWithAFixedWidthEnding();
    void fileAnotherMadeUnderATemporaryNameIsLeftAlone_data();
    void fileAnotherMadeUnderATemporaryNameIsLeftAlone();
    void nullPictureWritesNothing();
    void failedSyncLeavesNothingNewUnderTheName_data();
    void failedSyncLeavesNothingNewUnderTheName();

    void freeNameIsTheFirstNumberNoEntryBears_data();
    void freeNameIsTheFirstNumberNoEntryBears();
    void nameTakenAfterTheWriteMovesTheFileOnToTheNextNumber();
    void numberIsTakenWithoutReplacingWhereRenameOrLinkCannot_data();
    void numberIsTakenWithoutReplacingWhereRenameOrLinkCannot();
    void claimThatTheFinishedFileCannotReplaceIsRemoved();
    void writersRacingForFreeNamesEachGetOne_data();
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

    // A single entry shows no temporary file was left beside the picture.
    QCOMPARE(entriesIn(folder.path()), QStringList {QStringLiteral("picture.png")});
    // The decoded image is converted to ARGB32 because the loader may hand back another format
    // with the same pixels.
    QCOMPARE(QImage(name).convertToFormat(QImage::Format_ARGB32), picture);
}

void TestPictureFile::encodedPictureIsPng()
{
    const QByteArray png = encodePicture(patternedPicture());

    // The stream must start with the fixed signature and end with the fixed closing bytes that the
    // PNG format prescribes.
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
    // The stream must be large enough that a limit one byte below its size still allows a real
    // partial write.
    QVERIFY(png.size() > 100);

    bool saved = true;
    {
        // A limit of png.size() - 1 lets every byte through except the last, so the write fails
        // only at its very end. The limit is lifted when the block ends, before the folder is
        // read.
        FileSizeLimit limit(rlim_t(png.size() - 1));
        QVERIFY(limit.isActive());
        saved = savePicture(picture, name);
    }

    QVERIFY(!saved);
    // With an earlier file its bytes must be intact; without one the folder must be empty, so the
    // partly written temporary file is removed as well.
    if (earlierFile) {
        QCOMPARE(entriesIn(folder.path()), QStringList {QStringLiteral("picture.png")});
        QCOMPARE(readAll(name), earlierContent);
    } else {
        QCOMPARE(entriesIn(folder.path()), QStringList());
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
    // The kind and how to build and later check each entry come from the shared file fixture;
    // elsewhere gives a kind that leads away a place to point to.
    QVERIFY(makeNonRegularEntry(kind, name, folder.filePath(QStringLiteral("elsewhere"))));
    const QStringList before = entriesIn(folder.path());

    // The save must fail, and the entry must be neither replaced nor moved aside.
    QVERIFY(!savePicture(patternedPicture(), name));

    QCOMPARE(entriesIn(folder.path()), before);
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
    // sub/target.png is relative, so it is resolved from the folder that holds picture.png.
    QTest::newRow("relative link into a subfolder")
        << QStringLiteral("sub/target.png") << QStringLiteral("sub/target.png");
    // picture.png leads to second-link.png, which leads on to sub/target.png: two links deep.
    QTest::newRow("link to a link")
        << QStringLiteral("second-link.png") << QStringLiteral("sub/target.png");
    // sub/new.png does not exist, so the save must create it where the link points.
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

    // The name stays a link after the save; the picture lands at the end of the chain instead of
    // replacing the link with a regular file.
    QVERIFY(QFileInfo(name).isSymLink());
    QCOMPARE(QFileInfo(name).canonicalFilePath(),
        QFileInfo(folder.filePath(target)).canonicalFilePath());
    QCOMPARE(QImage(folder.filePath(target)).convertToFormat(QImage::Format_ARGB32), picture);
}

void TestPictureFile::linkIsFollowedOnlyWhereTheSystemWouldFollowIt_data()
{
    QTest::addColumn<bool>("toTheFolder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sharedMode");
    QTest::addColumn<uint>("sharedOwner");
    QTest::addColumn<uint>("linkOwner");
    // The rows follow a single rule: a link is refused only when its folder is both sticky and
    // writable by anyone, and the link belongs neither to us nor to that folder's owner. Each row
    // that follows changes one of these conditions.
    QTest::addColumn<bool>("followed");

    // shared/planted leads to our private file, or to the private folder
    // that holds it; own.png, a link of ours beside the shared folder,
    // leads through shared/planted to the same file.
    const QString planted = QStringLiteral("shared/planted");
    const QString throughPlanted = QStringLiteral("shared/planted/victim.png");
    const QString own = QStringLiteral("own.png");
    // The effective user id is the one whose ownership the system compares.
    const uint us = ::geteuid();
    const uint other = otherUser;
    QTest::newRow("another user's link in a sticky folder anyone may write to")
        << false << planted << 01777 << us << other << false;
    QTest::newRow("the shared folder's owner's link")
        << false << planted << 01777 << other << other << true;
    QTest::newRow("our own link in another user's shared folder")
        << false << planted << 01777 << other << us << true;
    QTest::newRow("another user's link in a sticky folder only its owner writes to")
        << false << planted << 01755 << us << other << true;
    QTest::newRow("another user's link in a folder anyone may write to but not sticky")
        << false << planted << 0777 << us << other << true;
    // own.png is ours, but the chain it starts passes through the planted link, so the whole save
    // is refused.
    QTest::newRow("a chain whose second link was planted")
        << false << own << 01777 << us << other << false;
    // Here the planted link leads to a folder and sits in the middle of the path, not at its end.
    QTest::newRow("another user's folder link inside the path")
        << true << throughPlanted << 01777 << us << other << false;
    QTest::newRow("our own link leading through another user's folder link")
        << true << own << 01777 << us << other << false;
    QTest::newRow("the shared folder's owner's folder link")
        << true << throughPlanted << 01777 << other << other << true;
    QTest::newRow("our own link leading through our own folder link")
        << true << own << 01777 << other << us << true;
    QTest::newRow("another user's folder link in a folder that is not sticky")
        << true << throughPlanted << 0777 << us << other << true;
}

void TestPictureFile::linkIsFollowedOnlyWhereTheSystemWouldFollowIt()
{
    QFETCH(bool, toTheFolder);
    QFETCH(QString, name);
    QFETCH(int, sharedMode);
    QFETCH(uint, sharedOwner);
    QFETCH(uint, linkOwner);
    QFETCH(bool, followed);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString shared = folder.filePath(QStringLiteral("shared"));
    const QString planted = shared + QStringLiteral("/planted");
    const QString privateFolder = folder.filePath(QStringLiteral("private"));
    const QString victim = privateFolder + QStringLiteral("/victim.png");
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(privateFolder));
    // The mode is set and the links are made while both the folder and the links still belong to
    // us; the owners change last.
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), mode_t(sharedMode)), 0);
    QVERIFY(writeFile(victim, earlierContent));
    const QString plantedTarget = toTheFolder ? privateFolder : victim;
    QVERIFY(QFile::link(plantedTarget, planted));
    QVERIFY(QFile::link(toTheFolder ? QStringLiteral("shared/planted/victim.png")
                                    : QStringLiteral("shared/planted"),
        folder.filePath(QStringLiteral("own.png"))));
    // The link is given away before the folder; if either call fails, the test is skipped rather
    // than failed.
    if (!giveTo(planted, linkOwner) || !giveTo(shared, sharedOwner))
        QSKIP("Giving a link or a folder to another user takes root, which this run is not.");
    const QStringList before = entriesIn(folder.path());

    QString error;
    const bool saved = saveWhole(newContent, folder.filePath(name), &error);

    // The message names the planted link's path, not the name the caller asked for, so the user
    // learns which link stopped the save.
    QCOMPARE(error,
        followed ? QString()
                 : QStringLiteral("the link %1 is not followed: it was planted by another user "
                                  "in a shared folder")
                       .arg(planted));
    QCOMPARE(saved, followed);
    QCOMPARE(readAll(victim), followed ? newContent : earlierContent);
    QCOMPARE(entriesIn(privateFolder), QStringList {QStringLiteral("victim.png")});
    // Neither the test folder nor the shared or private folder may gain or lose an entry, and the
    // planted link must still lead where it did.
    QCOMPARE(entriesIn(folder.path()), before);
    QCOMPARE(entriesIn(shared), QStringList {QStringLiteral("planted")});
    QCOMPARE(QFile::symLinkTarget(planted), plantedTarget);
}

void TestPictureFile::refusedLinkIsNamedByItsBytes()
{
    // A link of ours leads to a planted link whose name is no UTF-8: the
    // failure names it by its bytes, not by a replacement character.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray shared = QFile::encodeName(folder.filePath(QStringLiteral("shared")));
    // The last byte of the name is not valid UTF-8 on its own, so any conversion of the name to
    // text would replace it.
    const QByteArray planted = shared + "/caf\xe9.png";
    const QString own = folder.filePath(QStringLiteral("own.png"));
    QCOMPARE(::mkdir(shared.constData(), 0700), 0);
    QCOMPARE(::chmod(shared.constData(), 01777), 0);
    // ../victim.png is relative to the shared folder, so the planted link leads to victim.png in
    // the test folder.
    QCOMPARE(::symlink("../victim.png", planted.constData()), 0);
    // A name that is no text cannot be named to QDir, which removes the rest.
    const auto removePlanted = qScopeGuard([&planted] { ::unlink(planted.constData()); });
    QCOMPARE(::symlink("shared/caf\xe9.png", QFile::encodeName(own).constData()), 0);
    // The scope guard already exists at this point, so the planted link is removed even when the
    // test is skipped here.
    if (::lchown(planted.constData(), otherUser, gid_t(-1)) != 0)
        QSKIP("Giving a link to another user takes root, which this run is not.");

    QString error;
    QVERIFY(!saveWhole(newContent, own, &error));

    // fileNameForFailureLine turns the raw bytes into the text the failure line carries, and the
    // error must match it exactly.
    QCOMPARE(error,
        QStringLiteral("the link %1 is not followed: it was planted by another user in a shared "
                       "folder")
            .arg(fileNameForFailureLine(planted)));
    // victim.png must not be created through the refused link.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("victim.png"))));
}

void TestPictureFile::everyNameAndPathThatFitsIsWritten_data()
{
    QTest::addColumn<int>("folderPathLength");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<bool>("throughALink");

    // The system takes names of up to 255 bytes, paths of up to 4095; 0 for
    // the path is the test's own folder.
    QTest::newRow("a name as long as the system takes") << 0 << 255 << false;
    // A 244-byte name, reached through a link kept in a different folder.
    QTest::newRow("a link to a long name") << 0 << 244 << true;
    // The temporary file is written beside the name, as checked further down, with a 25-byte
    // hidden name, so its path here is 4070 + 1 + 25 = 4096 bytes, one more than the system takes.
    // The save must succeed all the same.
    QTest::newRow("a frame in a folder of 4070 bytes") << 4070 << 13 << false;
}

void TestPictureFile::everyNameAndPathThatFitsIsWritten()
{
    QFETCH(int, folderPathLength);
    QFETCH(int, nameLength);
    QFETCH(bool, throughALink);

    QTemporaryDir root;
    QTemporaryDir links;
    QVERIFY(root.isValid() && links.isValid());
    QString folder = root.path();
    // Each step appends a slash and up to 200 'd's; left counts the slash, so the last piece makes
    // the path exactly folderPathLength long. With a 40-byte root and a target of 4070, twenty
    // full pieces reach 4060, and the last step adds a slash and 9 more.
    while (folder.size() < folderPathLength) {
        const int left = folderPathLength - folder.size() - 1;
        folder += QLatin1Char('/') + QString(qMin(left, 200), QLatin1Char('d'));
    }
    QVERIFY(QDir().mkpath(folder));
    if (folderPathLength > 0)
        QCOMPARE(folder.size(), folderPathLength);
    const QString name = folder + QLatin1Char('/') + QString(nameLength, QLatin1Char('n'));
    const QString link = links.filePath(QStringLiteral("link.png"));
    if (throughALink)
        QVERIFY(QFile::link(name, link));

    QString error;
    QVERIFY2(saveWhole(newContent, throughALink ? link : name, &error), qPrintable(error));

    QCOMPARE(readAll(name), newContent);
    // The folder must hold only the written name, so no temporary file is left behind, not even in
    // a folder this deep.
    QCOMPARE(entriesIn(folder), QStringList {QFileInfo(name).fileName()});
}

void TestPictureFile::chainOfLinksIsFollowedAsFarAsTheSystemWould_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<bool>("followed");

    // 40 is the most links the system follows when it resolves a path; one more must fail with
    // ELOOP, as a loop must.
    QTest::newRow("40 links, as many as the system follows") << 40 << false << true;
    QTest::newRow("41 links") << 41 << false << false;
    QTest::newRow("two links leading to each other") << 2 << true << false;
}

void TestPictureFile::chainOfLinksIsFollowedAsFarAsTheSystemWould()
{
    QFETCH(int, links);
    QFETCH(bool, loop);
    QFETCH(bool, followed);

    // link-1 leads to link-2 and so on; the last one to the file, or back
    // to the first.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("target.png"));
    QVERIFY(writeFile(target, earlierContent));
    const auto linkName = [](int n) { return QStringLiteral("link-%1.png").arg(n); };
    for (int n = 1; n <= links; ++n) {
        // Link n leads to link n + 1; the last one leads to target.png, or back to link-1 when
        // loop is set.
        const QString next = n < links ? linkName(n + 1)
            : loop                     ? linkName(1)
                                       : QStringLiteral("target.png");
        QVERIFY(QFile::link(next, folder.filePath(linkName(n))));
    }
    const QStringList before = entriesIn(folder.path());

    QString error;
    const bool saved = saveWhole(newContent, folder.filePath(linkName(1)), &error);

    QCOMPARE(error, followed ? QString() : qt_error_string(ELOOP));
    QCOMPARE(saved, followed);
    QCOMPARE(readAll(target), followed ? newContent : earlierContent);
    // A refused chain must leave the folder as it was, and every link must still be a link
    // afterwards, so no link is replaced by a file on either outcome.
    QCOMPARE(entriesIn(folder.path()), before);
    for (int n = 1; n <= links; ++n)
        QVERIFY2(QFileInfo(folder.filePath(linkName(n))).isSymLink(), qPrintable(linkName(n)));
}

void TestPictureFile::replacedFileKeepsItsPermissions()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("picture.png"));
    QVERIFY(writeFile(name, earlierContent));
    QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0604), 0);

    // The new bytes go into a new file, so mode 0604 must be carried over from the file it
    // replaces rather than taken from the umask.
    QVERIFY(saveWhole(newContent, name));

    QCOMPARE(readAll(name), newContent);
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(name).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0604));
}

void TestPictureFile::newFileIsMadeWithEveryPermissionTheUmaskLeaves_data()
{
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<FileSystemRefusals>("refusals");

    const QByteArray invalid = QByteArray::number(EINVAL);
    QTest::newRow("file under its own name") << false << FileSystemRefusals {};
    QTest::newRow("numbered file") << true << FileSystemRefusals {};
    // EINVAL and EPERM shut off the first two ways, so the number is claimed by an exclusive
    // create, and that claim's mode must obey the umask as well.
    QTest::newRow("numbered file whose number is claimed first")
        << true << FileSystemRefusals {invalid, QByteArray::number(EPERM)};
}

void TestPictureFile::newFileIsMadeWithEveryPermissionTheUmaskLeaves()
{
    QFETCH(bool, numbered);
    QFETCH(FileSystemRefusals, refusals);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString name;
    {
        // 0666 with umask 027 leaves 0640: all read and write bits except those the mask takes
        // away. The mask and any refusals end with this block, before the mode is read.
        const Umask mask(027);
        const RefusingFileSystem fileSystem(refusals);
        // saveUnderFreeName returns the bare file name it took, so it compares directly with the
        // folder listing.
        name = numbered ? saveUnderFreeName(newContent, folder.path(), numberedPattern)
                        : QStringLiteral("picture.png");
        if (!numbered)
            QVERIFY(saveWhole(newContent, folder.filePath(name)));
    }

    QCOMPARE(entriesIn(folder.path()), QStringList {name});
    QCOMPARE(modeOf(folder.filePath(name)), QStringLiteral("0640"));
}

void TestPictureFile::temporaryNameIsHiddenWithAFixedWidthEnding_data()
{
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("callerPatterns");

    // Neither row's hidden name may match a caller's wildcard: the leading dot and the missing
    // .png ending keep ".pending-" names out of "*.png" and "frame-*".
    QTest::newRow("file under its own name")
        << false << QStringLiteral("^\\.pending-[0-9a-f]{16}$")
        << QStringList {QStringLiteral("frame-*"), QStringLiteral("*.png"),
               QStringLiteral("frame-004.png*")};
    QTest::newRow("numbered file")
        << true << QStringLiteral("^\\.pending-[0-9a-f]{16}$")
        << QStringList {QStringLiteral("picture-*"), QStringLiteral("*.png")};
}

void TestPictureFile::temporaryNameIsHiddenWithAFixedWidthEnding()
{
    QFETCH(bool, numbered);
    QFETCH(QString, expected);
    QFETCH(QStringList, callerPatterns);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The hook captures nothing, so it reaches the list through a static, which is cleared because
    // the function runs once for each row.
    static QStringList synced;
    synced.clear();
    setSyncHook([](const char *path) {
        synced.append(QFile::decodeName(path));
        return 0;
    });
    // The ending is random: it must be as wide on every run.
    constexpr int saves = 20;
    for (int i = 0; i < saves; ++i) {
        if (numbered)
            QVERIFY(!saveUnderFreeName(newContent, folder.path(), numberedPattern).isNull());
        else
            QVERIFY(saveWhole(newContent, folder.filePath(QStringLiteral("frame-004.png"))));
    }
    setSyncHook(nullptr);

    // Exactly one sync per save: the temporary file's, with its path recorded.
    QCOMPARE(synced.size(), saves);
    const QRegularExpression shape(expected);
    for (const QString &path : qAsConst(synced)) {
        const QString name = QFileInfo(path).fileName();
        // The temporary file sits in the target folder itself, not in some other folder.
        QCOMPARE(QFileInfo(path).path(), folder.path());
        QVERIFY2(shape.match(name).hasMatch(), qPrintable(name));
        QVERIFY2(!QDir::match(callerPatterns, name), qPrintable(name));
    }
}

void TestPictureFile::fileAnotherMadeUnderATemporaryNameIsLeftAlone_data()
{
    QTest::addColumn<bool>("numbered");

    QTest::newRow("file under its own name") << false;
    QTest::newRow("numbered file") << true;
}

void TestPictureFile::fileAnotherMadeUnderATemporaryNameIsLeftAlone()
{
    QFETCH(bool, numbered);

    // Every temporary name this writer picks turns out to be another's file,
    // made just before, which the writer must not take for its own.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // filesMadeByOthers counts the files the shim planted; the difference shows how many it made
    // during this save.
    const int madeBefore = filesMadeByOthers();
    QString error;
    bool saved = true;
    {
        // Every path that starts with the folder followed by "/." is answered as already made by
        // another, so every hidden temporary name the writer tries is taken.
        const ShimSetting taken("NORVELLE_OPEN_TAKEN", QFile::encodeName(folder.path()) + "/.");
        saved = numbered
            ? !saveUnderFreeName(newContent, folder.path(), numberedPattern, &error).isNull()
            : saveWhole(newContent, folder.filePath(QStringLiteral("picture.png")), &error);
    }

    QVERIFY(!saved);
    // The writer gives up with EEXIST and leaves each of those files standing with its own
    // content; the folder holds exactly as many entries as the shim made.
    QCOMPARE(error, qt_error_string(EEXIST));
    const QStringList left = entriesIn(folder.path());
    QVERIFY(!left.isEmpty());
    QCOMPARE(left.size(), filesMadeByOthers() - madeBefore);
    for (const QString &name : left)
        QCOMPARE(readAll(folder.filePath(name)), QByteArray("another's file"));
}

void TestPictureFile::nullPictureWritesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // A null image must fail before anything is created.
    QVERIFY(!savePicture(QImage(), folder.filePath(QStringLiteral("picture.png"))));

    QCOMPARE(entriesIn(folder.path()), QStringList());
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
        // Every sync in the test folder fails, so the error must be EIO, and the folder must hold
        // only the earlier file, if there was one, with its bytes unchanged.
        SyncFailure failure(QFile::encodeName(folder.path()));
        saved = numbered
            ? !saveUnderFreeName(newContent, folder.path(), numberedPattern, &error).isNull()
            : saveWhole(newContent, name, &error);
    }

    QVERIFY(!saved);
    QCOMPARE(error, qt_error_string(EIO));
    QCOMPARE(entriesIn(folder.path()),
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
    // 1 is a file, 2 a dangling link and 3 a folder, so the first free number is 4.
    QTest::newRow("file, link and folder")
        << QStringList {first} << QStringList {third} << QStringList {second} << 4;
    // A padded name does not hold the number 1, so 1 is still free.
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
    const QStringList before = entriesIn(folder.path());

    const QString name = saveUnderFreeName(newContent, folder.path(), numberedPattern);

    QCOMPARE(name, numberedName(expected));
    QCOMPARE(readAll(folder.filePath(name)), newContent);
    QStringList after = entriesIn(folder.path());
    // removeOne fails unless the new name was added, and what remains must equal the listing from
    // before, so nothing else was added or removed.
    QVERIFY(after.removeOne(name));
    QCOMPARE(after, before);
    for (const QString &taken : qAsConst(files))
        QCOMPARE(readAll(folder.filePath(taken)), earlierContent);
    QCOMPARE(entriesIn(outside.path()), QStringList());
}

void TestPictureFile::nameTakenAfterTheWriteMovesTheFileOnToTheNextNumber()
{
    // The first name is taken in the very gap between the write and the
    // claim: when the bytes are written and about to be synced.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Statics, because the hook captures nothing. The hook first reads the temporary file, then
    // writes picture-1.png as another writer would, just before the number is claimed.
    static QString takenName;
    static QByteArray writtenBeforeTheClaim;
    takenName = folder.filePath(numberedName(1));
    writtenBeforeTheClaim.clear();
    setSyncHook([](const char *path) {
        writtenBeforeTheClaim = readAll(QFile::decodeName(path));
        writeFile(takenName, earlierContent);
        return 0;
    });

    const QString name = saveUnderFreeName(newContent, folder.path(), numberedPattern);
    setSyncHook(nullptr);

    // The full bytes were in the temporary file before the claim, and when number 1 turns out to
    // be taken, the file moves on to 2 instead of replacing it.
    QCOMPARE(writtenBeforeTheClaim, newContent);
    QCOMPARE(name, numberedName(2));
    QCOMPARE(readAll(folder.filePath(numberedName(1))), earlierContent);
    QCOMPARE(readAll(folder.filePath(name)), newContent);
    QCOMPARE(entriesIn(folder.path()).size(), 2);
}

void TestPictureFile::numberIsTakenWithoutReplacingWhereRenameOrLinkCannot_data()
{
    addNumberClaimRows();
}

void TestPictureFile::numberIsTakenWithoutReplacingWhereRenameOrLinkCannot()
{
    QFETCH(FileSystemRefusals, refusals);

    // 1 an earlier picture, 2 a link leading out of the folder to nothing:
    // neither may be replaced, nor may anything land outside.
    QTemporaryDir outside;
    QTemporaryDir folder;
    QVERIFY(outside.isValid() && folder.isValid());
    QVERIFY(writeFile(folder.filePath(numberedName(1)), earlierContent));
    const QString away = outside.filePath(QStringLiteral("away.png"));
    // The link leads to a file that does not exist outside, so a claim that followed it would
    // create away.png there.
    QVERIFY(QFile::link(away, folder.filePath(numberedName(2))));
    QStringList expected = entriesIn(folder.path());

    QString name;
    {
        const RefusingFileSystem fileSystem(refusals);
        name = saveUnderFreeName(newContent, folder.path(), numberedPattern);
    }

    // Numbers 1 and 2 are taken, so the file gets 3 on every claim path, with the earlier file and
    // the link unchanged and nothing created outside.
    QCOMPARE(name, numberedName(3));
    QCOMPARE(readAll(folder.filePath(name)), newContent);
    QCOMPARE(readAll(folder.filePath(numberedName(1))), earlierContent);
    QCOMPARE(QFile::symLinkTarget(folder.filePath(numberedName(2))), away);
    expected.append(name);
    QCOMPARE(entriesIn(folder.path()), expected);
    QCOMPARE(entriesIn(outside.path()), QStringList());
}

void TestPictureFile::claimThatTheFinishedFileCannotReplaceIsRemoved()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath(numberedName(1)), earlierContent));
    const QStringList before = entriesIn(folder.path());

    QString error;
    QString name;
    {
        // Both other ways refused, so the number is claimed by an exclusive create; then the
        // rename of the finished file onto that claim fails with EIO.
        const RefusingFileSystem fileSystem(
            {QByteArray::number(EINVAL), QByteArray::number(EPERM)});
        const ShimSetting renameRefused("NORVELLE_REFUSE_RENAME", QByteArray::number(EIO));
        name = saveUnderFreeName(newContent, folder.path(), numberedPattern, &error);
    }

    QVERIFY(name.isNull());
    QCOMPARE(error, qt_error_string(EIO));
    // The empty claim must be removed again, leaving only the earlier picture, with its bytes, and
    // a null name.
    QCOMPARE(entriesIn(folder.path()), before);
    QCOMPARE(readAll(folder.filePath(numberedName(1))), earlierContent);
}

void TestPictureFile::writersRacingForFreeNamesEachGetOne_data()
{
    addNumberClaimRows();
}

void TestPictureFile::writersRacingForFreeNamesEachGetOne()
{
    QFETCH(FileSystemRefusals, refusals);

    constexpr int writers = 8;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Sized up front so each thread writes only its own slot and the vector never reallocates.
    QVector<QString> names(writers);
    // Declared before the threads and destroyed only after all of them are joined, so the refusals
    // hold for every writer.
    const RefusingFileSystem fileSystem(refusals);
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
        // Each writer's name must hold its own content i, and together the names must be exactly
        // picture-1 through picture-8, with nothing else left in the folder.
        QCOMPARE(readAll(folder.filePath(names.at(i))), QByteArray::number(i));
        expected.append(numberedName(i + 1));
    }
    expected.sort();
    QCOMPARE(entriesIn(folder.path()), expected);
}

void TestPictureFile::freeNameInAFolderThatIsGoneSaysWhy()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString gone = parent.filePath(QStringLiteral("gone"));

    QString error;
    // The folder does not exist: the result must be a null name with ENOENT as the reason, and the
    // folder must not be created in the parent.
    const QString name = saveUnderFreeName(newContent, gone, numberedPattern, &error);

    QVERIFY(name.isNull());
    QCOMPARE(error, qt_error_string(ENOENT));
    QCOMPARE(entriesIn(parent.path()), QStringList());
}

QTEST_MAIN(TestPictureFile)
#include "tst_picturefile.moc"
