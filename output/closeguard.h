#ifndef CLOSEGUARD_H
#define CLOSEGUARD_H

#include <functional>

class QObject;
class QWidget;

// A run mode's window closed by its user (its close button, the window
// manager) would end the event loop with 0, as a launcher closed by its user
// does, although the mode's result is not saved. While `owner` lives, a
// close of `window` is refused and `onClose` decides how the run ends.
// Guards run newest first, and the first one takes the close.
void guardAgainstClose(QWidget *window, QObject *owner, std::function<void()> onClose);

#endif // CLOSEGUARD_H
