#ifndef LAUNCHERFIXTURE_H
#define LAUNCHERFIXTURE_H

#include "app/startup.h"
#include "launcher/demowindow.h"
#include "ui_updater.h"

#include <QTimer>

// The whole launcher as main builds it, not yet shown.
struct Launcher
{
    DemoWindow window;
    Ui_Updater ui;
    Launcher() { setupLauncher(&window, &ui); }
};

// The simulated update's timer, found by its mark as the review finds it.
inline QTimer *demoTimer(QWidget *window)
{
    const auto timers = window->findChildren<QTimer *>();
    for (QTimer *timer : timers) {
        if (timer->property("kavrinDemoProgress").toBool())
            return timer;
    }
    return nullptr;
}

#endif // LAUNCHERFIXTURE_H
