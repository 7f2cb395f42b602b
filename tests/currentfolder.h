#ifndef CURRENTFOLDER_H
#define CURRENTFOLDER_H

#include <QDir>
#include <QString>

// Makes `folder` the current one while it lives: a run mode's files go there.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &folder)
        : m_previous(QDir::currentPath())
        , m_entered(QDir::setCurrent(folder))
    { }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    CurrentFolder(const CurrentFolder &) = delete;
    CurrentFolder &operator=(const CurrentFolder &) = delete;

    bool isEntered() const { return m_entered; }

private:
    QString m_previous;
    bool m_entered = false;
};

#endif // CURRENTFOLDER_H
