/*
 * Holds the run's end in two file-scoped values that endRun sets once, runHasEnded and runExitCode
 * read, and forgetRunEnd clears.
 */
#include "output/runend.h"

#include "output/failureline.h"

#include <QCoreApplication>
#include <QString>

namespace {

bool ended = false;
int endCode = 0;

} // namespace

bool endRun(int exitCode, const QString &failureLine)
{
    if (ended)
        return false;
    // Marked first, so a second endRun in the same pass returns false.
    ended = true;
    endCode = exitCode;
    if (!failureLine.isEmpty())
        reportFailure(failureLine);
    QCoreApplication::exit(exitCode);
    return true;
}

bool runHasEnded()
{
    return ended;
}

int runExitCode(int loopCode)
{
    return ended ? endCode : loopCode;
}

void forgetRunEnd()
{
    ended = false;
    endCode = 0;
}
