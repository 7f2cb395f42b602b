#include "app/messages.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

bool isKnownStyleSheetWarning(QtMsgType type, const QString &message)
{
    static const QStringList known {
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/tia1.png"),
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/tia2.png"),
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/banquyen.png"),
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/since.png"),
    };
    return type == QtWarningMsg && known.contains(message);
}

void passOnUnknownMessages(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!isKnownStyleSheetWarning(type, message))
        previousHandler(type, context, message);
}

} // namespace

void silenceKnownStyleSheetWarnings()
{
    if (previousHandler)
        return;
    previousHandler = qInstallMessageHandler(passOnUnknownMessages);
}
