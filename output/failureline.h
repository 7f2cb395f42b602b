#ifndef FAILURELINE_H
#define FAILURELINE_H

class QByteArray;
class QString;

// Says on stderr, in one line, what failed and why. The line is written
// straight to the file descriptor, waiting for a full one to take it, so no
// logging rule or message pattern can drop or reword it. Whatever in a name
// would change how the line reads is shown escaped, as is the backslash
// that starts an escape: control characters (\n, \t, \r, \x1b, and the C1
// controls as \u0085), the other line and paragraph separators and the
// bidirectional controls (\u2028, \u202e ...), and a byte that is no text
// (\xff, see fileNameForFailureLine).
void reportFailure(const QString &line);

// A name's bytes as text for a failure line: UTF-8 where they are UTF-8, and
// each other byte kept as itself (as U+DC80 plus the byte, a code unit no
// text holds), so that the line shows it as \xNN instead of a replacement
// character that could stand for any bytes.
QString fileNameForFailureLine(const QByteArray &name);

#endif // FAILURELINE_H
