#ifndef OPTIONSDIALOG_H
#define OPTIONSDIALOG_H

#include <functional>

class QWidget;

// A modal look at the launcher's settings. Each call builds a fresh dialog
// over window and returns once it closes; nothing is read or stored.
std::function<void()> openOptionsDialog(QWidget *window);

#endif // OPTIONSDIALOG_H
