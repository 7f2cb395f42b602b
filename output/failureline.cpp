#include "output/failureline.h"

#include <QDebug>
#include <QString>

void reportFailure(const QString &line)
{
    qWarning().noquote() << line;
}
