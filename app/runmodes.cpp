#include "app/runmodes.h"

#include "output/closeguard.h"
#include "output/failureline.h"
#include "output/picturefile.h"
#include "output/runend.h"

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

QString picturesNotSaved(const QString &reason)
{
    return QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: %1")
        .arg(reason);
}

// Saves both pictures, each tried whatever became of the other. The failure
// line when either was not saved, naming both in one line when both were
// not; empty when both were.
QString saveAnimationPictures(const QImage &first, const QImage &second)
{
    const QString firstName = QStringLiteral("animation_0.png");
    const QString secondName = QStringLiteral("animation_1.png");
    QString firstError;
    QString secondError;
    const bool firstSaved = savePicture(first, firstName, &firstError);
    const bool secondSaved = savePicture(second, secondName, &secondError);
    if (firstSaved && secondSaved)
        return QString();
    if (firstSaved || secondSaved) {
        return QStringLiteral("animation picture %1 not saved: %2")
            .arg(firstSaved ? secondName : firstName, firstSaved ? secondError : firstError);
    }
    if (firstError == secondError)
        return picturesNotSaved(firstError);
    return picturesNotSaved(
        QStringLiteral("%1: %2; %3: %4").arg(firstName, firstError, secondName, secondError));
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
    const QImage first = frame->grab().toImage();
    const auto verifyAnimation = [frame, first] {
        // Another part of the run (the review, a closed window) may have
        // ended it first, in this same pass of the event loop.
        if (runHasEnded())
            return;
        const QImage second = frame->grab().toImage();
        const QString failure = saveAnimationPictures(first, second);
        if (!failure.isEmpty())
            endRun(1, failure);
        else
            endRun(first == second ? 3 : 0);
    };
    QTimer::singleShot(animationCheckDelayMs, &context, verifyAnimation);
    guardAgainstClose(window, &context,
        [] { endRun(1, picturesNotSaved(QStringLiteral("the window was closed first"))); });
    const int code = QApplication::exec();
    // The loop left without any part of the run ending it (a quit of Qt's
    // own): the pictures were never saved.
    if (!runHasEnded())
        endRun(1, picturesNotSaved(QStringLiteral("the run ended first")));
    return runExitCode(code);
}
