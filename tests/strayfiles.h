#ifndef STRAYFILES_H
#define STRAYFILES_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtTest>

// What the run modes write, found where no test keeps its files: in the
// folder the test program started in and at the file-system root. A test
// that writes in the wrong place, because the code under test regressed or
// because the test stopped early, must not leave it there for later runs to
// trip over.
//
// Made when the test object is, it notes what is already there; a test's
// cleanup() calls removeStrays(), which runs whatever the test's outcome,
// takes away every new entry and names them, so the test can fail on them.
// Temporary files the writer would leave (.pending- and a random part)
// count as well.
class StrayFiles
{
public:
    StrayFiles()
        : m_folders {QDir::currentPath(), QDir::rootPath()}
        , m_before(matching())
    { }

    // The paths of the entries made since the object was, each removed.
    QStringList removeStrays()
    {
        QStringList strays;
        const QSet<QString> now = matching();
        for (const QString &path : now) {
            if (m_before.contains(path))
                continue;
            strays.append(path);
            const QFileInfo entry(path);
            if (entry.isDir() && !entry.isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        strays.sort();
        return strays;
    }

    // Fails the running test on what removeStrays() took away.
    void verifyNoneLeft()
    {
        const QStringList strays = removeStrays();
        QVERIFY2(strays.isEmpty(),
            qPrintable(QStringLiteral("left outside the test's folder, now removed: ")
                + strays.join(QStringLiteral(", "))));
    }

private:
    QSet<QString> matching() const
    {
        static const QStringList names {QStringLiteral("kavrin-review"),
            QStringLiteral("NORVELLE_demo_ver_*.png"), QStringLiteral("animation_*.png"),
            QStringLiteral("frame-*.png"), QStringLiteral("snapshot.png"),
            QStringLiteral("window-icon.png"), QStringLiteral("runtime.json"),
            QStringLiteral(".pending-*")};
        QSet<QString> found;
        for (const QString &folder : m_folders) {
            const QDir dir(folder);
            const QStringList entries = dir.entryList(
                names, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &name : entries)
                found.insert(dir.filePath(name));
        }
        return found;
    }

    QStringList m_folders;
    QSet<QString> m_before;
};

#endif // STRAYFILES_H
