#ifndef XDOTOOL_H
#define XDOTOOL_H

#include "childprocess.h"
#include "timeouts.h"

#include <QHash>
#include <QProcess>
#include <QRect>
#include <QStringList>

// Drives the X server from outside, as a user would, for the tst_x11_* tests.
namespace xdotool {

// Runs an X client (xdotool, xprop) to the end and returns what it printed,
// trimmed; empty when it failed or hung. The launcher can take long to map
// its window on a busy machine, and a command that waits for it with it.
inline QString runClient(const QString &program, const QStringList &arguments)
{
    ChildProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(runTimeoutMs)) {
        process.end();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline QString run(const QStringList &arguments)
{
    return runClient(QStringLiteral("xdotool"), arguments);
}

// Waits until a window whose title matches the pattern is mapped (it has its
// real size by then) and returns its id; empty if none came.
inline QString findWindow(const QString &titlePattern)
{
    const QString ids = run({QStringLiteral("search"), QStringLiteral("--sync"),
        QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern});
    return ids.split(QLatin1Char('\n')).constFirst();
}

inline bool windowExists(const QString &titlePattern)
{
    return !run({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), titlePattern})
                .isEmpty();
}

// Where the window is on the screen and how large it is.
inline QRect windowGeometry(const QString &id)
{
    const QString shell = run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    QHash<QString, int> values;
    const auto lines = shell.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

inline void moveMouseTo(const QPoint &screenPoint)
{
    run({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screenPoint.x()),
        QString::number(screenPoint.y())});
}

} // namespace xdotool

#endif // XDOTOOL_H
