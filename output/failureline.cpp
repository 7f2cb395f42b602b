#include "output/failureline.h"

#include "output/writeall.h"

#include <QByteArray>
#include <QString>

#include <unistd.h>

namespace {

// Where a byte that is no text is kept: U+DC80 to U+DCFF, lone low
// surrogates, which no decoded text holds.
constexpr char16_t keptByteBase = 0xdc00;

bool isKeptByte(char16_t unit)
{
    return unit >= keptByteBase + 0x80 && unit <= keptByteBase + 0xff;
}

// What splits a line, or reorders or hides the text around it, in some
// reader: controls, the Unicode line and paragraph separators, and the
// bidirectional controls. C0 controls and DEL are one byte in every
// encoding, so \xNN names them and the byte alike; from U+0080 on, \xNN
// names a byte that is no text and \uNNNN a character.
bool isAsciiControl(char16_t unit)
{
    return unit < 0x20 || unit == 0x7f;
}

bool isEscapedCharacter(char16_t unit)
{
    return (unit >= 0x80 && unit <= 0x9f) || unit == 0x061c || unit == 0x200e || unit == 0x200f
        || unit == 0x2028 || unit == 0x2029 || (unit >= 0x202a && unit <= 0x202e)
        || (unit >= 0x2066 && unit <= 0x2069);
}

QString hex(uint value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

QString escapedUnit(char16_t unit)
{
    switch (unit) {
    case u'\\':
        return QStringLiteral("\\\\");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\t':
        return QStringLiteral("\\t");
    case u'\r':
        return QStringLiteral("\\r");
    default:
        break;
    }
    if (isAsciiControl(unit))
        return QStringLiteral("\\x") + hex(unit, 2);
    if (isKeptByte(unit))
        return QStringLiteral("\\x") + hex(unit - keptByteBase, 2);
    // A lone surrogate has no encoding of its own either.
    if (isEscapedCharacter(unit) || QChar::isSurrogate(unit))
        return QStringLiteral("\\u") + hex(unit, 4);
    return QString(QChar(unit));
}

QString escapedLine(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate()) {
            escaped += text.midRef(i, 2);
            ++i;
            continue;
        }
        escaped += escapedUnit(unit);
    }
    return escaped;
}

bool isContinuation(uchar byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `at` and its code point,
// or 0 when the bytes there are none: a stray or missing continuation, an
// overlong form, a surrogate, or a value beyond U+10FFFF.
int utf8Sequence(const QByteArray &bytes, int at, uint *codePoint)
{
    const uchar lead = uchar(bytes.at(at));
    int length = 0;
    uint value = 0;
    uint smallest = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        value = lead & 0x1f;
        smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        value = lead & 0x0f;
        smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar next = uchar(bytes.at(at + i));
        if (!isContinuation(next))
            return 0;
        value = (value << 6) | (next & 0x3f);
    }
    if (value < smallest || value > 0x10ffff || QChar::isSurrogate(value))
        return 0;
    *codePoint = value;
    return length;
}

} // namespace

void reportFailure(const QString &line)
{
    const QByteArray bytes = (escapedLine(line) + QLatin1Char('\n')).toLocal8Bit();
    // One write keeps the line whole beside other writers; a short one is
    // finished rather than lost. A stderr that takes nothing has no one to tell.
    writeAll(STDERR_FILENO, bytes);
}

QString fileNameForFailureLine(const QByteArray &name)
{
    QString text;
    text.reserve(name.size());
    for (int at = 0; at < name.size();) {
        uint codePoint = 0;
        const int length = utf8Sequence(name, at, &codePoint);
        if (length == 0) {
            text += QChar(char16_t(keptByteBase + uchar(name.at(at))));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(char16_t(codePoint));
        }
        at += length;
    }
    return text;
}
