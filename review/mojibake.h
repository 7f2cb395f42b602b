#ifndef MOJIBAKE_H
#define MOJIBAKE_H

#include <QString>

// True when the text carries a code-unit pattern that UTF-8 bytes take on
// when they were decoded as Latin-1 or Windows-1252 (or a replacement
// character). Precomposed Vietnamese letters never match.
bool looksLikeMojibake(const QString &text);

#endif // MOJIBAKE_H
