#ifndef LAUNCHERPROCESS_H
#define LAUNCHERPROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The launcher's environment as a checker gives it: the offscreen platform,
// and no runtime folder named, as on a fresh machine running as root, so
// that Qt's note on the folder it picks instead would show on every run.
inline QProcessEnvironment offscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return environment;
}

// Puts the file-system shim (syncfailure.cpp) into a launcher started with
// `environment`; its variables then say what the disk does.
inline void preloadFileSystemShim(QProcessEnvironment &environment)
{
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NORVELLE_SYNCFAILURE));
    // The sanitizer build wants its runtime first; the shim only wraps a few calls.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        asan + (asan.isEmpty() ? QString() : QStringLiteral(":"))
            + QStringLiteral("verify_asan_link_order=0"));
}

// Makes the disk refuse, in a launcher started with `environment`, to sync
// every file whose path holds `part` or, with a `number`, only the one
// whose bytes are written that many-th among them (see writeNumberOf).
inline void refuseSyncOf(QProcessEnvironment &environment, const QString &part, int number = 0)
{
    preloadFileSystemShim(environment);
    environment.insert(QStringLiteral("NORVELLE_FAIL_SYNC"), part);
    if (number > 0)
        environment.insert(QStringLiteral("NORVELLE_SYNC_NUMBER"), QString::number(number));
}

// Which of a run mode's writes gives `name` its bytes, counting from 1:
// the animation check writes animation_0.png, then animation_1.png; the
// review writes each frame, frame-000.png followed by snapshot.png, and
// after the last one window-icon.png, then runtime.json. Files are written
// under temporary names that say nothing of their final ones, so this is
// how the file-system shim picks one of them.
inline int writeNumberOf(const QString &name)
{
    if (name == QLatin1String("animation_1.png") || name == QLatin1String("snapshot.png"))
        return 2;
    if (name == QLatin1String("window-icon.png"))
        return 26;
    if (name == QLatin1String("runtime.json"))
        return 27;
    if (name.startsWith(QLatin1String("frame-"))) {
        const int frame = name.mid(6, 3).toInt();
        return frame == 0 ? 1 : frame + 2;
    }
    return 1;
}

// What a finished run said on stderr, line by line.
inline QStringList stderrLines(QProcess &process)
{
    QStringList lines
        = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

#endif // LAUNCHERPROCESS_H
