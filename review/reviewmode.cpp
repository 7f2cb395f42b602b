#include "review/reviewmode.h"

#include "review/previewreview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace {

// The form makes the window application-modal, and Qt's X11 platform
// activates a modal window whenever it shows it, whatever
// Qt::WA_ShowWithoutActivating says. The form is built after this switch
// runs, so the modality is taken away as the window is about to be shown.
class ShowWithoutModality : public QObject
{
public:
    explicit ShowWithoutModality(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Show)
            static_cast<QWidget *>(watched)->setWindowModality(Qt::NonModal);
        return false;
    }
};

} // namespace

void enableReviewMode(QWidget *window)
{
    if (!QCoreApplication::arguments().contains(
            QStringLiteral("--kavrin-review"), Qt::CaseSensitive))
        return;

    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    new ShowWithoutModality(window);
    // Opacity 0 hides the window on screen while grabs still render its widgets.
    window->setWindowOpacity(0.0);
    // A window nobody sees must not take the clicks meant for what is under it.
    window->setWindowFlag(Qt::WindowTransparentForInput, true);
    // The review is owned by the window, its parent.
    const auto createReview = [window] { new KavrinPreviewReview(window); };
    QTimer::singleShot(0, window, createReview);
}
