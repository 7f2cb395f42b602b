#include "app/messages.h"
#include "app/runmodes.h"
#include "app/startup.h"
#include "launcher/demowindow.h"
#include "output/pendingfiles.h"
#include "output/runend.h"
#include "output/standardstreams.h"
#include "ui_updater.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    openMissingStandardStreams();
    handleRunEndingSignals();
    silenceKnownWarnings();
    sendFramesOverTheSocket();
    QApplication app(argc, argv);
    addApplicationFonts();

    DemoWindow window;
    Ui_Updater ui;
    setupLauncher(&window, &ui);
    window.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);

    if (QCoreApplication::arguments().contains(QStringLiteral("--animation-check")))
        return runAnimationCheck(&window);
    if (QCoreApplication::arguments().contains(QStringLiteral("--snapshot")))
        return runSnapshot(&window);
    // The review's end, when it ended the run, is the code, whatever asked
    // the loop to leave after it.
    return runExitCode(QApplication::exec());
}
