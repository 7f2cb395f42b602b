#ifndef STARTUP_H
#define STARTUP_H

class QMainWindow;
class Ui_Updater;

// Before the application object exists: repainted pixels go to the X server
// through the connection's socket instead of shared memory.
void sendFramesOverTheSocket();

// Adds the bold Tahoma and the title font from the resources; the third
// font in the resources is never loaded.
void addApplicationFonts();

// Builds the whole launcher into a constructed, not yet shown window: the
// form, the animated background, the wiring and the finishing touches.
// main() calls it; tests call it to get the launcher exactly as users see it.
void setupLauncher(QMainWindow *window, Ui_Updater *ui);

#endif // STARTUP_H
