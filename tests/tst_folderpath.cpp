/*
 * Checks makeFolderPath, which makes a folder together with any missing parents and, on failure,
 * writes a reason into an optional error string. Each test lays the row's entries in a fresh
 * temporary folder with lay, then enters that folder through CurrentFolder so relative paths
 * resolve inside it. It then calls makeFolderPath and checks the result, the error text and what
 * is left on disk. The refusal rows make the call under AsAnotherUserWhenRoot, so permission
 * checks still bite when the suite runs as root. The link rows give a link and its folder to
 * another user with lchown, and skip when the system refuses that.
 */
#include "currentfolder.h"
#include "filefixture.h"
#include "output/folderpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

// Puts the row's entries in `root`: "file:NAME" a plain file, "folder:NAME"
// a folder, "readonly:NAME" a folder nobody may add to, "link:NAME>TARGET"
// a link.
bool lay(const QString &root, const QStringList &entries)
{
    // Stops at the first entry that cannot be laid, so a false return can leave earlier entries in
    // place; an empty list lays nothing and returns true.
    for (const QString &entry : entries) {
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        // section(':', 1) keeps everything after the first colon, so a link target may hold colons
        // itself; for example "link:shared/planted>/tmp/r/private" gives the name shared/planted
        // under root and the target /tmp/r/private.
        const QString rest = entry.section(QLatin1Char(':'), 1);
        const QString path = root + QLatin1Char('/') + rest.section(QLatin1Char('>'), 0, 0);
        // An unknown kind leaves this false, so a misspelt row fails the lay check rather than
        // quietly laying nothing.
        bool laid = false;
        if (kind == QLatin1String("file"))
            laid = writeFile(path, "a plain file");
        else if (kind == QLatin1String("folder"))
            laid = QDir().mkpath(path);
        else if (kind == QLatin1String("readonly"))
            laid = QDir().mkpath(path)
                && QFile::setPermissions(path,
                    QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                        | QFile::ReadOther | QFile::ExeOther);
        else if (kind == QLatin1String("link"))
            laid = QFile::link(rest.section(QLatin1Char('>'), 1), path);
        if (!laid)
            return false;
    }
    return true;
}

// The user id that stands for another user, both as the file-system identity while root and as an
// owner handed to lchown.
constexpr unsigned nobody = 65534;

// Root passes every permission bit, so while this lives the thread's file
// accesses are checked as another user's (nobody's), as for a user who
// runs the review without root.
class AsAnotherUserWhenRoot
{
public:
    // Only the file-system ids change, and setfsuid acts on the calling thread alone, so the real
    // and effective ids stay root and the destructor can set them back; a run that is not root
    // changes nothing.
    AsAnotherUserWhenRoot()
        : m_root(::geteuid() == 0)
    {
        if (m_root) {
            ::setfsgid(nobody);
            ::setfsuid(nobody);
        }
    }
    // Gives back root in the reverse order of the constructor, and only if the constructor took it
    // away.
    ~AsAnotherUserWhenRoot()
    {
        if (m_root) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // Copies are refused, so exactly one object hands root back.
    AsAnotherUserWhenRoot(const AsAnotherUserWhenRoot &) = delete;
    AsAnotherUserWhenRoot &operator=(const AsAnotherUserWhenRoot &) = delete;

private:
    // Whether the effective user was root at construction; it decides both the switch and the
    // restore.
    bool m_root = false;
};

} // namespace

class TestFolderPath : public QObject
{
    Q_OBJECT

private slots:
    void folderIsMadeWithEveryMissingParent_data();
    void folderIsMadeWithEveryMissingParent();
    void folderThatCannotBeMadeGivesItsOwnReason_data();
    void folderThatCannotBeMadeGivesItsOwnReason();
    void linkOnTheWayIsFollowedOnlyWhereTheSystemWouldFollowIt_data();
    void linkOnTheWayIsFollowedOnlyWhereTheSystemWouldFollowIt();
};

void TestFolderPath::folderIsMadeWithEveryMissingParent_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");

    QTest::newRow("one new folder") << QStringList() << QStringLiteral("review");
    QTest::newRow("three missing levels") << QStringList() << QStringLiteral("a/b/c");
    QTest::newRow("trailing slashes") << QStringList() << QStringLiteral("a/b//");
    QTest::newRow("doubled slash inside") << QStringList() << QStringLiteral("a//b");
    // The folder x must exist so that x/.. can be walked; the path then leaves y/z made directly
    // under the root.
    QTest::newRow("dot and dot-dot")
        << QStringList {QStringLiteral("folder:x")} << QStringLiteral("./x/../y/z");
    QTest::newRow("folder already there")
        << QStringList {QStringLiteral("folder:review")} << QStringLiteral("review");
    // The link alias points at real, so review must be made inside real through the link.
    QTest::newRow("through a link to a folder") << QStringList {QStringLiteral("folder:real"),
        QStringLiteral("link:alias>real")} << QStringLiteral("alias/review");
    QTest::newRow("name with a newline") << QStringList() << QStringLiteral("new\nline/review");
}

// Each row must succeed without writing an error, and the resulting folder must be found from the
// absolute path too.
void TestFolderPath::folderIsMadeWithEveryMissingParent()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(lay(root.path(), entries));
    const CurrentFolder inside(root.path());
    QVERIFY(inside.isEntered());

    // A preset text shows that success leaves the error string untouched rather than clearing it.
    QString error = QStringLiteral("untouched");
    QVERIFY(makeFolderPath(path, &error));
    QCOMPARE(error, QStringLiteral("untouched"));
    QVERIFY(QFileInfo(root.path() + QLatin1Char('/') + path).isDir());
    // A second call on the folder that now exists must also succeed; it uses the absolute path and
    // passes no error string.
    QVERIFY(makeFolderPath(root.path() + QLatin1Char('/') + path));
}

void TestFolderPath::folderThatCannotBeMadeGivesItsOwnReason_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("reason");

    // The reason for a path under a plain file is ENOTDIR even when several levels lie below it,
    // as the next row shows.
    QTest::newRow("under a plain file")
        << QStringList {QStringLiteral("file:plain")} << QStringLiteral("plain/review") << ENOTDIR;
    QTest::newRow("deep under a plain file") << QStringList {QStringLiteral("file:plain")}
                                             << QStringLiteral("plain/a/b/review") << ENOTDIR;
    QTest::newRow("a plain file at the name")
        << QStringList {QStringLiteral("file:review")} << QStringLiteral("review") << EEXIST;
    // The link leads nowhere, yet the name is taken, so the call reports EEXIST rather than making
    // the link's target.
    QTest::newRow("a dangling link at the name")
        << QStringList {QStringLiteral("link:review>nowhere")} << QStringLiteral("review")
        << EEXIST;
    QTest::newRow("a name longer than the system takes")
        << QStringList() << QStringLiteral("a/") + QString(300, QLatin1Char('n')) << ENAMETOOLONG;
    // The link points at itself, so walking through it loops and the system answers ELOOP.
    QTest::newRow("a link loop on the way")
        << QStringList {QStringLiteral("link:loop>loop")} << QStringLiteral("loop/review") << ELOOP;
    // The readonly entry gives no write bit to anyone, so making a inside shut is refused with
    // EACCES.
    QTest::newRow("in a folder nobody may add to") << QStringList {QStringLiteral("readonly:shut")}
                                                   << QStringLiteral("shut/a/review") << EACCES;
}

void TestFolderPath::folderThatCannotBeMadeGivesItsOwnReason()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);
    QFETCH(int, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(lay(root.path(), entries));
    // Open to everyone, so that only the row's own entries can refuse.
    QVERIFY(QFile::setPermissions(root.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther));
    const CurrentFolder inside(root.path());
    QVERIFY(inside.isEntered());

    QString error;
    bool made = true;
    {
        // The identity switch covers only the call; the scope closes before the checks, so they
        // run as the usual user again.
        const AsAnotherUserWhenRoot user;
        made = makeFolderPath(path, &error);
    }

    QVERIFY(!made);
    // The error must be exactly the system's text for that errno as qt_error_string words it, not
    // the code or a message of the function's own.
    QCOMPARE(error, qt_error_string(reason));
}

void TestFolderPath::linkOnTheWayIsFollowedOnlyWhereTheSystemWouldFollowIt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("sharedMode");
    QTest::addColumn<uint>("sharedOwner");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<bool>("followed");

    // shared/planted leads to our private folder.
    const QString atTheEnd = QStringLiteral("shared/planted");
    const QString inTheMiddle = QStringLiteral("shared/planted/review");
    // The test's own user, who also owns the private folder the link points at.
    const uint us = ::geteuid();
    const uint other = nobody;
    // 01777 is a folder anyone may write into with the sticky bit set, and 0777 is the same
    // without the sticky bit. The rows expect a link in a sticky folder to be followed only when
    // its owner is us or the folder's owner.
    QTest::newRow("another user's link at the end") << atTheEnd << 01777 << us << other << false;
    QTest::newRow("another user's link in the middle")
        << inTheMiddle << 01777 << us << other << false;
    QTest::newRow("another user's link in the middle, the path absolute")
        << QStringLiteral("<root>/") + inTheMiddle << 01777 << us << other << false;
    QTest::newRow("the shared folder's owner's link")
        << inTheMiddle << 01777 << other << other << true;
    QTest::newRow("our own link in another user's shared folder")
        << inTheMiddle << 01777 << other << us << true;
    // Without the sticky bit the owners no longer matter, and the link is followed.
    QTest::newRow("another user's link in a folder that is not sticky")
        << inTheMiddle << 0777 << us << other << true;
}

void TestFolderPath::linkOnTheWayIsFollowedOnlyWhereTheSystemWouldFollowIt()
{
    QFETCH(QString, path);
    QFETCH(int, sharedMode);
    QFETCH(uint, sharedOwner);
    QFETCH(uint, linkOwner);
    QFETCH(bool, followed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The private folder holds runtime.json, so the final listing shows whether anything was made
    // in it through the link.
    QVERIFY(lay(root.path(),
        {QStringLiteral("folder:shared"), QStringLiteral("folder:private"),
            QStringLiteral("file:private/runtime.json"),
            QStringLiteral("link:shared/planted>") + root.path() + QStringLiteral("/private")}));
    const QByteArray shared = QFile::encodeName(root.path() + QStringLiteral("/shared"));
    QCOMPARE(::chmod(shared.constData(), mode_t(sharedMode)), 0);
    const QByteArray planted = shared + "/planted";
    // lchown changes the link itself rather than its target, and gid -1 leaves the group as it is;
    // the test skips when either change is refused.
    if (::lchown(planted.constData(), linkOwner, gid_t(-1)) != 0
        || ::lchown(shared.constData(), sharedOwner, gid_t(-1)) != 0)
        QSKIP("Giving a link or a folder to another user takes root, which this run is not.");
    // The absolute row is written with a marker, because the temporary root is known only once it
    // has been made.
    path.replace(QStringLiteral("<root>"), root.path());
    const CurrentFolder inside(root.path());
    QVERIFY(inside.isEntered());

    QString error;
    const bool made = makeFolderPath(path, &error);

    QCOMPARE(made, followed);
    // The error names the link the way the path gave it: for an absolute path it is the full file
    // name, otherwise shared/planted.
    const QString plantedShown = path.startsWith(QLatin1Char('/'))
        ? QFile::decodeName(planted)
        : QStringLiteral("shared/planted");
    QCOMPARE(error,
        followed ? QString()
                 : QStringLiteral("the link %1 is not followed: it was planted by another user "
                                  "in a shared folder")
                       .arg(plantedShown));
    // A refused row must leave private with runtime.json alone, proving nothing was made through
    // the link. A followed row that goes on to review adds that folder.
    QStringList inPrivate {QStringLiteral("runtime.json")};
    if (followed && path.endsWith(QLatin1String("/review")))
        inPrivate.prepend(QStringLiteral("review"));
    QCOMPARE(entriesIn(root.path() + QStringLiteral("/private")), inPrivate);
}

QTEST_MAIN(TestFolderPath)
#include "tst_folderpath.moc"
