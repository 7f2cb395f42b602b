#ifndef TIMEOUTS_H
#define TIMEOUTS_H

// A busy machine only delays what a test waits for, and a wait ends as soon
// as it comes: these bounds are there for a program that never does it.

// Something in the test's own process: a paint, a timer, a window closing,
// or a real window moving under the X server.
constexpr int eventTimeoutMs = 30000;

// A whole run of the launcher, or of run.sh with its build up to date; the
// sanitizer build on a busy machine takes the longest.
constexpr int runTimeoutMs = 180000;

#endif // TIMEOUTS_H
