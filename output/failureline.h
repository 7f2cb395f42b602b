#ifndef FAILURELINE_H
#define FAILURELINE_H

class QString;

// Says on stderr, in one line, what failed and why. The line is written
// straight to the file descriptor, so no logging rule or message pattern
// can drop or reword it, and every control character in it (a name may hold
// a newline or a terminal escape) is shown escaped, as is the backslash
// that starts an escape.
void reportFailure(const QString &line);

#endif // FAILURELINE_H
