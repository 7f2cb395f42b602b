#include "app/messages.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <unistd.h>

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
// folder Qt then picks is named in the note and differs by user.
bool isRuntimeFolderNote(const QString &message)
{
    static const QString start
        = QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '");
    return message.startsWith(start) && message.endsWith(QLatin1Char('\''))
        && message.size() > start.size() && !message.contains(QLatin1Char('\n'));
}

// Qt's notes on the folder XDG_RUNTIME_DIR names when it is another user's,
// as `su` leaves it, or open to others; Qt then uses a folder of its own, as
// when the variable is unset. Its notes on any other folder, its own among
// them, are real problems and pass.
bool isRefusedRuntimeFolderNote(const QString &message)
{
    const QString folder = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty())
        return false;
    const QString notOurs = QStringLiteral("QStandardPaths: runtime directory '%1' is not owned by "
                                           "UID %2, but a directory permissions ")
                                .arg(folder, QString::number(::geteuid()));
    const QString openToOthers
        = QStringLiteral("QStandardPaths: wrong permissions on runtime directory %1, ").arg(folder);
    static const QRegularExpression ownerRest(QRegularExpression::anchoredPattern(
        QStringLiteral("0[0-7]+ owned by UID [0-9]+ GID [0-9]+")));
    static const QRegularExpression permissionsRest(
        QRegularExpression::anchoredPattern(QStringLiteral("0[0-7]+ instead of 0700")));
    if (message.startsWith(notOurs))
        return ownerRest.match(message.mid(notOurs.size())).hasMatch();
    if (message.startsWith(openToOthers))
        return permissionsRest.match(message.mid(openToOthers.size())).hasMatch();
    return false;
}

void passOnUnknownMessages(
    QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (isKnownStyleSheetWarning(message) || isRuntimeFolderNote(message)
            || isRefusedRuntimeFolderNote(message)))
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
