#include "app/startup.h"

#include "launcher/animatedframe.h"
#include "launcher/interactions.h"
#include "ui_updater.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QMainWindow>

void sendFramesOverTheSocket()
{
    // The idle launcher repaints a few small patches some 36 times a second.
    // Through shared memory, each repaint first waits on a round trip that
    // keeps the shared image from being read while it is drawn; writing the
    // patches to the socket costs the launcher and the X server less. Only
    // the X platform reads this.
    qputenv("QT_XCB_NO_MITSHM", "1");
}

void addApplicationFonts()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/data/Res/UI_KESTRAVON/TAHOMABD.TTF"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/data/Res/UI_KESTRAVON/FzTitleGameV2.ttf"));
}

void setupLauncher(QMainWindow *window, Ui_Updater *ui)
{
    ui->setupUi(window);
    installAnimatedFrame(ui->centralWidget);

    // The wiring themes every button, but the form's own look must win where
    // the form gave one; cursors and tooltips set by the wiring stay.
    QHash<QWidget *, QString> savedStyleSheets;
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        savedStyleSheets.insert(button, button->styleSheet());

    setupInteractions(window, ui, QStringLiteral("#e6bd68"));

    for (auto it = savedStyleSheets.cbegin(); it != savedStyleSheets.cend(); ++it) {
        if (!it.value().isEmpty())
            it.key()->setStyleSheet(it.value());
    }

    ui->rbtnResolution800->setChecked(true);
    ui->qirnNewsHeading->setAlignment(Qt::AlignCenter);
    window->setWindowIcon(QIcon(QStringLiteral(":/theme/icon.png")));
}
