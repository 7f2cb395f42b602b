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
    for (const QString &entry : entries) {
        const QString kind = entry.section(QLatin1Char(':'), 0, 0);
        const QString rest = entry.section(QLatin1Char(':'), 1);
        const QString path = root + QLatin1Char('/') + rest.section(QLatin1Char('>'), 0, 0);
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

// Root passes every permission bit, so while this lives the thread's file
// accesses are checked as another user's (nobody's), as for a user who
// runs the review without root.
class AsAnotherUserWhenRoot
{
public:
    AsAnotherUserWhenRoot()
        : m_root(::geteuid() == 0)
    {
        if (m_root) {
            ::setfsgid(nobody);
            ::setfsuid(nobody);
        }
    }
    ~AsAnotherUserWhenRoot()
    {
        if (m_root) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AsAnotherUserWhenRoot(const AsAnotherUserWhenRoot &) = delete;
    AsAnotherUserWhenRoot &operator=(const AsAnotherUserWhenRoot &) = delete;

private:
    static constexpr unsigned nobody = 65534;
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
};

void TestFolderPath::folderIsMadeWithEveryMissingParent_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");

    QTest::newRow("one new folder") << QStringList() << QStringLiteral("review");
    QTest::newRow("three missing levels") << QStringList() << QStringLiteral("a/b/c");
    QTest::newRow("trailing slashes") << QStringList() << QStringLiteral("a/b//");
    QTest::newRow("doubled slash inside") << QStringList() << QStringLiteral("a//b");
    QTest::newRow("dot and dot-dot")
        << QStringList {QStringLiteral("folder:x")} << QStringLiteral("./x/../y/z");
    QTest::newRow("folder already there")
        << QStringList {QStringLiteral("folder:review")} << QStringLiteral("review");
    QTest::newRow("through a link to a folder") << QStringList {QStringLiteral("folder:real"),
        QStringLiteral("link:alias>real")} << QStringLiteral("alias/review");
    QTest::newRow("name with a newline") << QStringList() << QStringLiteral("new\nline/review");
}

void TestFolderPath::folderIsMadeWithEveryMissingParent()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(lay(root.path(), entries));
    const CurrentFolder inside(root.path());
    QVERIFY(inside.isEntered());

    QString error = QStringLiteral("untouched");
    QVERIFY(makeFolderPath(path, &error));
    QCOMPARE(error, QStringLiteral("untouched"));
    QVERIFY(QFileInfo(root.path() + QLatin1Char('/') + path).isDir());
    QVERIFY(makeFolderPath(root.path() + QLatin1Char('/') + path));
}

void TestFolderPath::folderThatCannotBeMadeGivesItsOwnReason_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("reason");

    QTest::newRow("under a plain file")
        << QStringList {QStringLiteral("file:plain")} << QStringLiteral("plain/review") << ENOTDIR;
    QTest::newRow("deep under a plain file") << QStringList {QStringLiteral("file:plain")}
                                             << QStringLiteral("plain/a/b/review") << ENOTDIR;
    QTest::newRow("a plain file at the name")
        << QStringList {QStringLiteral("file:review")} << QStringLiteral("review") << EEXIST;
    QTest::newRow("a dangling link at the name")
        << QStringList {QStringLiteral("link:review>nowhere")} << QStringLiteral("review")
        << EEXIST;
    QTest::newRow("a name longer than the system takes")
        << QStringList() << QStringLiteral("a/") + QString(300, QLatin1Char('n')) << ENAMETOOLONG;
    QTest::newRow("a link loop on the way")
        << QStringList {QStringLiteral("link:loop>loop")} << QStringLiteral("loop/review") << ELOOP;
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
        const AsAnotherUserWhenRoot user;
        made = makeFolderPath(path, &error);
    }

    QVERIFY(!made);
    QCOMPARE(error, qt_error_string(reason));
}

QTEST_MAIN(TestFolderPath)
#include "tst_folderpath.moc"
