#ifndef UPDATECYCLE_H
#define UPDATECYCLE_H

#include "launcher/toasts.h"

#include <functional>

class QTimer;
class Ui_Updater;

constexpr int demoTickIntervalMs = 90;

// The simulated update: a 330-tick cycle whose every value derives from the
// tick counter alone. Each factory returns a handler that holds only the
// pointers (and toast) it was given, so copies act on the same state.

// One tick: shows the phase *counter mod 330, then counts it.
std::function<void()> advanceDemoProgress(Ui_Updater *ui, int *counter);

// Starts the cycle over: counter to 0, timer (re)started, phase 0 shown at once.
std::function<void()> restartDemoProgress(
    int *counter, QTimer *timer, const std::function<void()> &advance);

// Stops the cycle and greets the player instead of launching anything.
std::function<void()> enterGameDemo(Ui_Updater *ui, QTimer *timer, const Toast &toast);

// Frees the heap counter; runs once, when the timer that drives it dies.
std::function<void()> deleteTickCounter(int *counter);

#endif // UPDATECYCLE_H
