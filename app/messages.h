#ifndef MESSAGES_H
#define MESSAGES_H

// Keeps the warnings that every start gives on a sound setup off stderr, so
// that a successful run says nothing and a real message is not buried under
// them: Qt's style sheets on the four pictures the form names without a file
// behind them, and Qt's notes that it chose a runtime folder itself because
// XDG_RUNTIME_DIR is unset (as on a fresh machine running as root) or names
// a folder of another user (as `su` leaves it) or one open to others. Every
// other message still goes to the handler that was installed before.
void silenceKnownWarnings();

#endif // MESSAGES_H
