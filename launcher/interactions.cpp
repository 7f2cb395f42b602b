/*
 * Turns the built form into the working launcher by wiring the form to the helpers in the other
 * launcher files. themeButtons restyles the form's push and radio buttons. One timer drives the
 * simulated update, and its ticks go to the advanceDemoProgress closure, which reads and
 * increments a heap counter. The restart handler shares that same closure and counter, and the
 * counter is deleted when the timer is destroyed. One toast closure serves every handler that only
 * pretends to act.
 */
#include "launcher/interactions.h"

#include "launcher/newspage.h"
#include "launcher/optionsdialog.h"
#include "launcher/toasts.h"
#include "launcher/updatecycle.h"
#include "ui_updater.h"

#include <QCursor>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWebView>

namespace {

void themeButtons(QWidget *window, Ui_Updater *ui, const QString &accent)
{
    // Given only to btnStartGame; its :disabled rule takes effect whenever the button is disabled.
    const QString startSheet = QStringLiteral(
        "QPushButton{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
        "stop:0 #f5d88e,stop:.48 #d7a74f,stop:1 #9e6c25);"
        "color:#24180d;border:1px solid #f1d393;font:bold 16px Tahoma;padding:2px;} "
        "QPushButton:hover{background:#ffe6a3;border:2px solid #fff0c0;} "
        "QPushButton:pressed{background:#aa7432;padding-top:5px;} "
        "QPushButton:disabled{background:#635641;color:#a69a80;}");
    // The %1 marker is the text colour, and %2 is the accent, which colours the hover border.
    const QString pushSheet = QStringLiteral(
        "QPushButton{background:#182323;color:%1;border:1px solid #9e8252;font:bold 11px Tahoma;} "
        "QPushButton:hover{background:#465044;border:1px solid %2;color:white;} "
        "QPushButton:pressed{background:#0b1417;padding-top:3px;}")
                                  .arg(QStringLiteral("#f4dfb3"), accent);
    // The accent fills only a checked indicator.
    const QString radioSheet = QStringLiteral(
        "QRadioButton{color:#e0d4b8;background:transparent;font:10px Tahoma;spacing:5px;} "
        "QRadioButton::indicator{width:11px;height:11px;"
        "border:1px solid #a88b52;border-radius:6px;background:#142020;} "
        "QRadioButton::indicator:checked{background:%1;} "
        "QRadioButton:hover{color:white;}")
                                   .arg(accent);
    // Every themed push button gets this tooltip, btnStartGame included.
    const QString tooltip = QStringLiteral("Nhấn để trải nghiệm mô phỏng giao diện");

    // findChildren searches recursively, so buttons nested in any layout or panel are found.
    const auto pushButtons = window->findChildren<QPushButton *>();
    for (QPushButton *button : pushButtons) {
        // These two only caption the bars; they keep the form's look.
        if (button == ui->lblCurrentProcess || button == ui->lblTotalProcess)
            continue;
        button->setCursor(QCursor(Qt::PointingHandCursor));
        button->setStyleSheet(button == ui->btnStartGame ? startSheet : pushSheet);
        button->setToolTip(tooltip);
    }

    const auto radioButtons = window->findChildren<QRadioButton *>();
    for (QRadioButton *radio : radioButtons) {
        radio->setCursor(QCursor(Qt::PointingHandCursor));
        radio->setStyleSheet(radioSheet);
    }
}

} // namespace

void setupInteractions(QWidget *window, Ui_Updater *ui, const QString &accent)
{
    window->setWindowTitle(QStringLiteral("AutoUpdate - Interactive Design Demo"));
    themeButtons(window, ui, accent);
    fillNewsPanel(ui->webView);

    // The timer is a child of window, so it is destroyed with the window, and its destroyed signal
    // then frees the counter.
    auto *timer = new QTimer(window);
    // The review finds the timer by this mark to freeze the demo.
    timer->setProperty("kavrinDemoProgress", QVariant(true));
    // Owned by the timer's destroyed connection, which frees it exactly once.
    int *counter = new int(0);

    // Three-argument connects: the sender is the context, so each handler runs
    // directly and dies with the widget or timer that fires it.
    QObject::connect(timer, &QObject::destroyed, deleteTickCounter(counter));
    // This one closure is both the timer's tick handler and the copy held by the restart handler,
    // so all of them move the same counter.
    const std::function<void()> advance = advanceDemoProgress(ui, counter);
    QObject::connect(timer, &QTimer::timeout, advance);
    timer->start(demoTickIntervalMs);
    // The form's placeholder status texts must never be seen.
    advance();

    const Toast toast = showToast(window);
    QObject::connect(ui->btnExit, &QAbstractButton::clicked, window, &QWidget::close);
    QObject::connect(ui->btnHide, &QAbstractButton::clicked, window, &QWidget::showMinimized);
    // Sets the counter to 0, restarts the timer and shows phase 0 at once, so it also resumes a
    // demo that enterGameDemo stopped.
    QObject::connect(
        ui->btnStartStop, &QAbstractButton::clicked, restartDemoProgress(counter, timer, advance));
    // Stops the timer and replaces both status lines; only btnStartStop starts the cycle again.
    QObject::connect(ui->btnStartGame, &QAbstractButton::clicked, enterGameDemo(ui, timer, toast));
    QObject::connect(ui->btnBatAuto, &QAbstractButton::clicked, autoTrainClicked(ui, toast));
    QObject::connect(ui->btnOpenAutoPK, &QAbstractButton::clicked, autoPkClicked(ui, toast));
    QObject::connect(ui->btnOpenConfigDlg, &QAbstractButton::clicked, openOptionsDialog(window));
    // This signal fires only because fillNewsPanel delegates every link click.
    QObject::connect(ui->webView, &QWebView::linkClicked, newsLinkClicked(ui, toast));
}
