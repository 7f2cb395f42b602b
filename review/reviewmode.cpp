#include "review/reviewmode.h"

#include "review/previewreview.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

void enableReviewMode(QWidget *window)
{
    if (!QCoreApplication::arguments().contains(
            QStringLiteral("--kavrin-review"), Qt::CaseSensitive))
        return;

    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Opacity 0 hides the window on screen while grabs still render its widgets.
    window->setWindowOpacity(0.0);
    // A window nobody sees must not take the clicks meant for what is under it.
    window->setWindowFlag(Qt::WindowTransparentForInput, true);
    // The review is owned by the window, its parent.
    const auto createReview = [window] { new KavrinPreviewReview(window); };
    QTimer::singleShot(0, window, createReview);
}
