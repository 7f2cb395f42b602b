#ifndef MESSAGES_H
#define MESSAGES_H

class QString;

// Says on stderr, in one line, what failed and why.
void reportFailure(const QString &line);

// Keeps the warnings that Qt's style sheets give at every start for the four
// pictures the form names without a file behind them off stderr, so that a
// real message is not buried under them. Every other message still goes to
// the handler that was installed before.
void silenceKnownStyleSheetWarnings();

#endif // MESSAGES_H
