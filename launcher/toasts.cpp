/*
 * Toasts are tooltips placed just above a widget. Each click handler here captures the form and
 * the one toast closure, and shows a fixed demo message on its own anchor.
 */
#include "launcher/toasts.h"

#include "ui_updater.h"

#include <QToolTip>

Toast showToast(QWidget *window)
{
    return [window](QWidget *anchor, const QString &text) {
        // Mapped anew each time, so the toast follows a dragged window.
        const QPoint abovePoint(anchor->width() / 2, -12);
        // The anchor's top-centre point sits 12 pixels higher, so the tip appears above the
        // widget, and the tip closes once the pointer leaves window's rectangle.
        QToolTip::showText(anchor->mapToGlobal(abovePoint), text, window, window->rect(), 2500);
    };
}

std::function<void()> autoTrainClicked(Ui_Updater *ui, const Toast &toast)
{
    return [ui, toast] {
        toast(ui->btnBatAuto, QStringLiteral("DEMO · Auto luyện công đã sẵn sàng"));
    };
}

std::function<void()> autoPkClicked(Ui_Updater *ui, const Toast &toast)
{
    return [ui, toast] { toast(ui->btnOpenAutoPK, QStringLiteral("DEMO · Auto PK đã sẵn sàng")); };
}

std::function<void()> newsLinkClicked(Ui_Updater *ui, const Toast &toast)
{
    return [ui, toast] {
        toast(ui->webView, QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài"));
    };
}
