#ifndef TOASTS_H
#define TOASTS_H

#include <QString>

#include <functional>

class QWidget;
class Ui_Updater;

// Shows a short message as a tooltip centred just above an anchor widget.
using Toast = std::function<void(QWidget *anchor, const QString &text)>;

// The toast belongs to window: it closes after 2.5 s or as soon as the
// pointer leaves the window.
Toast showToast(QWidget *window);

// Answers to the actions the demo only pretends to carry out.
std::function<void()> autoTrainClicked(Ui_Updater *ui, const Toast &toast);
std::function<void()> autoPkClicked(Ui_Updater *ui, const Toast &toast);
std::function<void()> newsLinkClicked(Ui_Updater *ui, const Toast &toast);

#endif // TOASTS_H
