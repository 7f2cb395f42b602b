#ifndef INTERACTIONS_H
#define INTERACTIONS_H

#include <QString>

class QWidget;
class Ui_Updater;

// Turns the built form into the working launcher: title, button theming,
// news panel, the simulated update and every signal's handler.
void setupInteractions(QWidget *window, Ui_Updater *ui, const QString &accent);

#endif // INTERACTIONS_H
