#ifndef FILEFIXTURE_H
#define FILEFIXTURE_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <sys/stat.h>

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the folder, hidden temporary files included, by name.
inline QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline bool isFifo(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Names held by something that is no file to replace, as a device would be;
// whatever writes under such a name must leave it as it was.
inline void addNonRegularEntryRows()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
    QTest::newRow("link to a folder") << QStringLiteral("link to folder");
    QTest::newRow("link to a named pipe") << QStringLiteral("link to fifo");
}

// Puts an entry of the row's kind under `name`: a folder holding a file, a
// named pipe, or a link to one of them kept in `elsewhere`.
inline bool makeNonRegularEntry(const QString &kind, const QString &name, const QString &elsewhere)
{
    const QString folder = elsewhere + QStringLiteral("/folder");
    const QString fifo = elsewhere + QStringLiteral("/pipe");
    if (!QDir().mkpath(folder) || !writeFile(folder + QStringLiteral("/keep.txt"), "kept")
        || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return false;
    if (kind == QLatin1String("folder"))
        return QDir().rename(folder, name);
    if (kind == QLatin1String("fifo"))
        return QDir().rename(fifo, name);
    return QFile::link(kind.endsWith(QLatin1String("folder")) ? folder : fifo, name);
}

// Whether `name` still holds what makeNonRegularEntry put there, contents included.
inline bool isUntouchedNonRegularEntry(const QString &kind, const QString &name)
{
    if (QFileInfo(name).isSymLink() != kind.startsWith(QLatin1String("link")))
        return false;
    if (kind.endsWith(QLatin1String("folder")))
        return readAll(name + QStringLiteral("/keep.txt")) == "kept";
    return isFifo(name);
}

#endif // FILEFIXTURE_H
