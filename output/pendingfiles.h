#ifndef PENDINGFILES_H
#define PENDINGFILES_H

#include <QByteArray>

#include <functional>

// Ignores SIGXFSZ and SIGPIPE, so that a file-size limit or a stderr whose
// reader has gone fails a write with the system's reason instead of killing
// the run, and makes SIGTERM, SIGINT and SIGHUP remove every pending file
// before they end the run as they would have. A signal the run was started
// with ignored stays ignored. Called first thing in main.
void handleRunEndingSignals();

// A file this run makes and later gives its name or removes: while it is
// pending, a signal that ends the run removes it first. Making and settling
// run with those signals held back on the calling thread, so the handler
// never sees a file half made or half named; any thread may use its own.
class PendingFile
{
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Runs `make`, which creates the file at `path`; pending when it returns true.
    bool make(const QByteArray &path, const std::function<bool()> &make);
    // Runs `settle`, which renames or removes the file; no longer pending
    // when it returns true. errno is kept as `settle` left it.
    bool settle(const std::function<bool()> &settle);

private:
    int m_slot = -1;
};

#endif // PENDINGFILES_H
