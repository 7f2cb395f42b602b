#ifndef FAILURELINE_H
#define FAILURELINE_H

class QString;

// Says on stderr, in one line, what failed and why.
void reportFailure(const QString &line);

#endif // FAILURELINE_H
