#ifndef STDERRCAPTURE_H
#define STDERRCAPTURE_H

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

// While it lives, whatever this process writes to file descriptor 2 goes
// into a file of its own instead; bytes() gives what was written so far.
class StderrCapture
{
public:
    StderrCapture()
        : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_file && m_saved >= 0)
            ::dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        if (m_file)
            std::fclose(m_file);
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QByteArray bytes() const
    {
        std::fflush(stderr);
        QByteArray all;
        if (!m_file)
            return all;
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::pread(fileno(m_file), chunk, sizeof chunk, off_t(all.size()))) > 0)
            all.append(chunk, int(n));
        return all;
    }

private:
    std::FILE *m_file = nullptr;
    int m_saved = -1;
};

#endif // STDERRCAPTURE_H
