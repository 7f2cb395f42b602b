#include "review/mojibake.h"

namespace {

bool inRange(char16_t unit, char16_t first, char16_t last)
{
    return unit >= first && unit <= last;
}

// Whether a damage pattern starts at `unit`; `next` and `afterNext` are the
// two code units after it, 0 when the text ends too early, and 0 completes
// no pattern.
bool damageStartsAt(char16_t unit, char16_t next, char16_t afterNext)
{
    if (unit == 0xFFFD || inRange(unit, 0x0080, 0x009F) || unit == 0x00C4 || unit == 0x00C6)
        return true;

    switch (unit) {
    case 0x00E1: // "á" before "º" or "»": the lead byte of U+1E80..U+1EFF
        return next == 0x00BA || next == 0x00BB;
    case 0x00C2:
        return inRange(next, 0x00A0, 0x00BF);
    case 0x00E2: // "â€": the lead bytes of typographic punctuation
        return next == 0x20AC;
    case 0x00C3: // The second byte seen as Latin-1 or as its Windows-1252 stand-in.
        return inRange(next, 0x0080, 0x00BF) || inRange(next, 0x00E0, 0x00FF)
            || inRange(next, 0x0152, 0x0192) || inRange(next, 0x2018, 0x203A);
    case 0x00EF: // A UTF-8 byte-order mark
        return next == 0x00BB && afterNext == 0x00BF;
    default:
        return false;
    }
}

} // namespace

bool looksLikeMojibake(const QString &text)
{
    const int length = text.size();
    for (int i = 0; i < length; ++i) {
        const char16_t next = i + 1 < length ? text.at(i + 1).unicode() : 0;
        const char16_t afterNext = i + 2 < length ? text.at(i + 2).unicode() : 0;
        if (damageStartsAt(text.at(i).unicode(), next, afterNext))
            return true;
    }
    return false;
}
