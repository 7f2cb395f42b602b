#include "app/messages.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

bool isKnownStyleSheetWarning(const QString &message)
{
    static const QStringList known {
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/tia1.png"),
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/tia2.png"),
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/banquyen.png"),
        QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/since.png"),
    };
    return known.contains(message);
}

// The platform integration asks for the runtime folder at every start; the
// folder Qt then picks is named in the note and differs by user. Its other
// notes on that folder (wrong owner or permissions, not made) are real
// problems and pass.
bool isRuntimeFolderNote(const QString &message)
{
    static const QString start
        = QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '");
    return message.startsWith(start) && message.endsWith(QLatin1Char('\''))
        && message.size() > start.size() && !message.contains(QLatin1Char('\n'));
}

void passOnUnknownMessages(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && (isKnownStyleSheetWarning(message) || isRuntimeFolderNote(message)))
        return;
    previousHandler(type, context, message);
}

} // namespace

void silenceKnownWarnings()
{
    if (previousHandler)
        return;
    previousHandler = qInstallMessageHandler(passOnUnknownMessages);
}
