#ifndef RUNEND_H
#define RUNEND_H

#include <QString>

// A run ends once. Its parts (the animation check, the review, the guard of
// a closed window) may each want to end it, some in the same pass of the
// event loop; the first end decides the exit code and, for a failure, says
// the one line, and every later end changes nothing. A part that would still
// write a file after the end asks runHasEnded() first. All of it runs on the
// GUI thread.

// Says `failureLine`, when there is one, and asks the event loop to leave
// with `exitCode`, unless the run has ended already: false then, and nothing
// is said or asked.
bool endRun(int exitCode, const QString &failureLine = QString());

bool runHasEnded();

// The exit code of the run: the first end's, or `loopCode`, what the event
// loop returned, when nothing ended the run through endRun.
int runExitCode(int loopCode);

// Forgets the end, for a process that plays more than one run, as a test does.
void forgetRunEnd();

#endif // RUNEND_H
