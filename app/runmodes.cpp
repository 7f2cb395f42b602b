#include "app/runmodes.h"

#include "output/closeguard.h"
#include "output/failureline.h"
#include "output/picturefile.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int animationCheckDelayMs = 1200;

QString snapshotPattern()
{
    return QStringLiteral("NORVELLE_demo_ver_%1.png");
}

bool saveAnimationPicture(const QImage &picture, const QString &fileName)
{
    QString error;
    if (savePicture(picture, fileName, &error))
        return true;
    reportFailure(QStringLiteral("animation picture %1 not saved: %2").arg(fileName, error));
    return false;
}

void reportPicturesNotSaved(const QString &reason)
{
    reportFailure(
        QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: %1")
            .arg(reason));
}

} // namespace

QString snapshotFileName(int n)
{
    return snapshotPattern().arg(n);
}

int runSnapshot(QWidget *window)
{
    QString error;
    const QByteArray png = encodePicture(window->grab().toImage());
    if (!saveUnderFreeName(png, QStringLiteral("."), snapshotPattern(), &error).isNull())
        return 0;
    reportFailure(QStringLiteral("snapshot NORVELLE_demo_ver_<n>.png not saved: %1").arg(error));
    return 1;
}

int runAnimationCheck(QWidget *window)
{
    QWidget *frame = window->findChild<QWidget *>(QStringLiteral("dwynAnimatedFrame"));
    if (!frame)
        return 2;

    // The delayed check and the close guard end with this call, so that a
    // check cut short leaves nothing behind to fire later.
    QObject context;
    // Set once the check has run or the window was closed: either ends it.
    bool ended = false;
    const QImage first = frame->grab().toImage();
    const auto verifyAnimation = [frame, first, &ended] {
        if (ended)
            return;
        ended = true;
        const QImage second = frame->grab().toImage();
        // Each picture is tried and each failure told; either one fails the check.
        const bool firstSaved = saveAnimationPicture(first, QStringLiteral("animation_0.png"));
        const bool secondSaved = saveAnimationPicture(second, QStringLiteral("animation_1.png"));
        if (!firstSaved || !secondSaved)
            QCoreApplication::exit(1);
        else
            QCoreApplication::exit(first == second ? 3 : 0);
    };
    QTimer::singleShot(animationCheckDelayMs, &context, verifyAnimation);
    guardAgainstClose(window, &context, [&ended] {
        if (ended)
            return;
        ended = true;
        reportPicturesNotSaved(QStringLiteral("the window was closed first"));
        QCoreApplication::exit(1);
    });
    const int code = QApplication::exec();
    // Ended before its pictures were saved with a code of its own: by the
    // user, or by another part of the run that failed first and said so.
    if (ended || code != 0)
        return code;
    // An end that claimed success before the check is none.
    reportPicturesNotSaved(QStringLiteral("the run ended first"));
    return 1;
}
