#ifndef MESSAGES_H
#define MESSAGES_H

// Keeps the warnings that Qt's style sheets give at every start for the four
// pictures the form names without a file behind them off stderr, so that a
// real message is not buried under them. Every other message still goes to
// the handler that was installed before.
void silenceKnownStyleSheetWarnings();

#endif // MESSAGES_H
