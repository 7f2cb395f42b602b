#include "launcher/interactions.h"

void setupInteractions(QWidget *, Ui_Updater *, const QString &) { }
