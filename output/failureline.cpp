#include "output/failureline.h"

#include "output/writeall.h"

#include <QByteArray>
#include <QString>

#include <unistd.h>

namespace {

bool isControlCharacter(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f);
}

QString escapedControlCharacters(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (unit == u'\n')
            escaped += QStringLiteral("\\n");
        else if (unit == u'\t')
            escaped += QStringLiteral("\\t");
        else if (unit == u'\r')
            escaped += QStringLiteral("\\r");
        else if (isControlCharacter(unit))
            escaped += QStringLiteral("\\x%1").arg(uint(unit), 2, 16, QLatin1Char('0'));
        else
            escaped += character;
    }
    return escaped;
}

} // namespace

void reportFailure(const QString &line)
{
    const QByteArray bytes = (escapedControlCharacters(line) + QLatin1Char('\n')).toLocal8Bit();
    // One write keeps the line whole beside other writers; a short one is
    // finished rather than lost. A stderr that takes nothing has no one to tell.
    writeAll(STDERR_FILENO, bytes);
}
