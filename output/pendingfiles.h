#ifndef PENDINGFILES_H
#define PENDINGFILES_H

#include <QByteArray>

#include <functional>

// Ignores SIGXFSZ and SIGPIPE, so that a file-size limit or a stderr whose
// reader has gone fails a write with the system's reason instead of killing
// the run. SIGTERM, SIGINT and SIGHUP are held in every thread from here on
// and taken by one thread of their own, which removes every pending file
// and then ends the run as the signal would have; a thread that does not
// hold them passes them on to it. A signal the run was started with ignored
// stays ignored. Called first thing in main, before any other thread starts.
void handleRunEndingSignals();

// A file this run makes and later gives its name or removes: while it is
// pending, a signal that ends the run removes it first. Making and settling
// hold off that removal until they are done, so it never sees a file half
// made or half named; any thread may use its own.
class PendingFile
{
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Runs `make`, which creates the file `name` in the open folder
    // `folderFd`; pending when it returns true. errno is kept as `make` left it.
    bool make(int folderFd, const QByteArray &name, const std::function<bool()> &make);
    // Runs `settle`, which renames or removes the file; no longer pending
    // when it returns true. errno is kept as `settle` left it.
    bool settle(const std::function<bool()> &settle);
};

#endif // PENDINGFILES_H
