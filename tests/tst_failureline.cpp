/*
 * Checks that reportFailure writes each failure as one line on stderr, with controls and invisible
 * formatting characters escaped. It also checks that fileNameForFailureLine shows a file name's
 * raw bytes, escaping those that are not valid UTF-8. Output is caught with StderrCapture and
 * compared byte for byte. One test points stderr at a full non-blocking pipe. A reader thread
 * drains it only once the writing thread sits blocked waiting on a descriptor, so the line must
 * arrive after waiting rather than be dropped.
 */
#include "output/failureline.h"
#include "stderrcapture.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// This handler discards every Qt message, so any line that still appears must have been written to
// stderr directly.
void dropEveryMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

// Whether the thread is blocked in a call that waits for a descriptor.
bool isWaitingToWrite(pid_t thread)
{
    // On Linux, the first field of this file is the number of the system call the thread is in.
    QFile state(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!state.open(QIODevice::ReadOnly))
        return false;
    const QByteArray call = state.readAll().split(' ').value(0).trimmed();
    // These calls wait for a descriptor to become ready, which is how a writer waits on a full
    // pipe.
    static const QList<QByteArray> waits {QByteArray::number(SYS_poll),
        QByteArray::number(SYS_ppoll), QByteArray::number(SYS_select),
        QByteArray::number(SYS_pselect6)};
    // A file that cannot be opened counts as not waiting, so the reader simply polls again.
    return waits.contains(call);
}

// `count` bytes from `fd`, or all up to its end when `count` is negative.
QByteArray readBytes(int fd, qint64 count)
{
    QByteArray bytes;
    char chunk[4096];
    // A negative count reads to end of file. Any count stops early on end of file or error (got <=
    // 0).
    while (count < 0 || bytes.size() < count) {
        const qint64 wanted
            = count < 0 ? qint64(sizeof chunk) : qMin(qint64(sizeof chunk), count - bytes.size());
        const ssize_t got = ::read(fd, chunk, size_t(wanted));
        if (got <= 0)
            break;
        bytes.append(chunk, int(got));
    }
    return bytes;
}

} // namespace

class TestFailureLine : public QObject
{
    Q_OBJECT

private slots:
    void failureIsOneLineOnStderrWithControlCharactersEscaped_data();
    void failureIsOneLineOnStderrWithControlCharactersEscaped();
    void failureReachesStderrWhateverQtsLoggingIsToldToDo();
    void nameShowsItsBytesAsTheyAre_data();
    void nameShowsItsBytesAsTheyAre();
    void fullNonBlockingStderrTakesTheLineOnceItsReaderCatchesUp();
};

void TestFailureLine::failureIsOneLineOnStderrWithControlCharactersEscaped_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("written");

    const QString prefix = QStringLiteral("review folder /tmp/");
    const QString suffix = QStringLiteral(" not made: Not a directory");
    const QByteArray before = "review folder /tmp/";
    const QByteArray after = " not made: Not a directory\n";
    const auto row = [&](const char *name, const QString &folder, const QByteArray &shown) {
        // The expected bytes end in a newline, which reportFailure adds to each line.
        QTest::newRow(name) << prefix + folder + suffix << before + shown + after;
    };

    row("plain name", QStringLiteral("review"), "review");
    // Newline, tab and carriage return become C-style escapes, so the failure stays on one line.
    row("newline", QStringLiteral("new\nline"), "new\\nline");
    row("tab", QStringLiteral("a\tb"), "a\\tb");
    row("carriage return", QStringLiteral("a\rb"), "a\\rb");
    row("terminal escape", QStringLiteral("\x1b[31mred"), "\\x1b[31mred");
    row("other C0 characters", QStringLiteral("a\x01\x1f"), "a\\x01\\x1f");
    row("delete", QStringLiteral("a\x7f"), "a\\x7f");
    // From U+0080 on, \xNN names a byte that is no text, so a character is \uNNNN.
    row("C1 characters", QStringLiteral("a\u0080\u0085\u009b"), "a\\u0080\\u0085\\u009b");
    row("line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), "a\\u2028b\\u2029c");
    row("bidirectional embeddings and overrides", QStringLiteral("\u202a\u202b\u202c\u202d\u202e"),
        "\\u202a\\u202b\\u202c\\u202d\\u202e");
    row("bidirectional isolates", QStringLiteral("\u2066\u2067\u2068\u2069"),
        "\\u2066\\u2067\\u2068\\u2069");
    row("bidirectional marks", QStringLiteral("\u200e\u200f\u061c"), "\\u200e\\u200f\\u061c");
    row("a name reversed on screen", QStringLiteral("photo\u202egnp.exe"), "photo\\u202egnp.exe");
    // The zero-width non-joiner and right-to-left letters are kept, in the local 8-bit encoding.
    row("joiners and other scripts stay", QStringLiteral("\u0645\u200c\u0645 \u05d0"),
        QStringLiteral("\u0645\u200c\u0645 \u05d0").toLocal8Bit());
    // A character above U+FFFF is written as its UTF-8 bytes, not escaped.
    row("character beyond the basic plane stays", QStringLiteral("\U0001F600"), "\xf0\x9f\x98\x80");
    row("lone surrogate", QString(QChar(0xd800)) + QStringLiteral("x"), "\\ud800x");
    // A literal backslash is doubled, so a backslash followed by n in a name cannot be read as an
    // escaped newline.
    row("backslash", QStringLiteral("a\\nb"), "a\\\\nb");
    row("space and no-break space stay", QStringLiteral("a b\u00a0c"),
        QStringLiteral("a b\u00a0c").toLocal8Bit());
    row("Vietnamese stays", QStringLiteral("Lỗi"), QStringLiteral("Lỗi").toLocal8Bit());
}

void TestFailureLine::failureIsOneLineOnStderrWithControlCharactersEscaped()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, written);

    QByteArray said;
    {
        const StderrCapture capture;
        reportFailure(line);
        said = capture.bytes();
    }

    QCOMPARE(said, written);
}

void TestFailureLine::failureReachesStderrWhateverQtsLoggingIsToldToDo()
{
    // Warnings and criticals are switched off and every message is dropped, yet the line must
    // still reach stderr.
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.critical=false"));
    const QtMessageHandler previous = qInstallMessageHandler(dropEveryMessage);
    QByteArray said;
    {
        const StderrCapture capture;
        reportFailure(QStringLiteral("snapshot NORVELLE_demo_ver_<n>.png not saved: Disk full"));
        said = capture.bytes();
    }
    // Both logging settings are restored, so tests that run later log normally.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(said, QByteArray("snapshot NORVELLE_demo_ver_<n>.png not saved: Disk full\n"));
}

void TestFailureLine::nameShowsItsBytesAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("text") << QByteArray("review") << QByteArray("review");
    // Valid UTF-8 passes through unchanged, whatever its script or plane.
    QTest::newRow("Vietnamese") << QByteArray("L\xe1\xbb\x97i") << QByteArray("L\xe1\xbb\x97i");
    QTest::newRow("beyond the basic plane")
        << QByteArray("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("bytes that are no text")
        << QByteArray("bad\xff\xfename") << QByteArray("bad\\xff\\xfename");
    QTest::newRow("a lone byte of the C1 range, then the C1 character")
        << QByteArray("\x85|\xc2\x85") << QByteArray("\\x85|\\u0085");
    QTest::newRow("sequence cut short") << QByteArray("caf\xc3") << QByteArray("caf\\xc3");
    QTest::newRow("sequence cut short before more text")
        << QByteArray("\xe1\xbbx") << QByteArray("\\xe1\\xbbx");
    // Overlong forms, encoded surrogates and sequences above U+10FFFF are invalid UTF-8, so each
    // of their bytes is escaped on its own.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xc0\\xaf");
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xf4\\x90\\x80\\x80");
    QTest::newRow("byte no lead can have") << QByteArray("\xf8x") << QByteArray("\\xf8x");
    // The name's own backslash is doubled, so it cannot pass for one of the escapes.
    QTest::newRow("backslash and x in the name itself")
        << QByteArray("a\\xff") << QByteArray("a\\\\xff");
    QTest::newRow("control character") << QByteArray("a\x1b") << QByteArray("a\\x1b");
    QTest::newRow("right-to-left override") << QByteArray("a\xe2\x80\xae"
                                                          "b")
                                            << QByteArray("a\\u202eb");
}

void TestFailureLine::nameShowsItsBytesAsTheyAre()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);

    QByteArray said;
    {
        const StderrCapture capture;
        reportFailure(QStringLiteral("review folder %1 not made: Not a directory")
                          .arg(fileNameForFailureLine(name)));
        said = capture.bytes();
    }

    QCOMPARE(said, "review folder " + shown + " not made: Not a directory\n");
}

void TestFailureLine::fullNonBlockingStderrTakesTheLineOnceItsReaderCatchesUp()
{
    // stderr is a non-blocking pipe nobody has read from yet: full. Its
    // reader catches up only once the writer waits on it, so a line written
    // on the spot is lost for certain, and one that waits arrives.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    // Making the write end non-blocking lets the filling loop below stop on EAGAIN instead of
    // hanging.
    QCOMPARE(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    qint64 filled = 0;
    const QByteArray filler(4096, 'f');
    // Chunks of 4096, 2048 and so on down to 1 are written, each until it fails, so the pipe ends
    // up full to the last byte. filled counts every byte written.
    for (int chunk = filler.size(); chunk > 0; chunk /= 2) {
        ssize_t written = 0;
        while ((written = ::write(ends[1], filler.constData(), size_t(chunk))) > 0)
            filled += written;
        // Each chunk size must stop only because the pipe is full, not because of some other
        // error.
        QCOMPARE(errno, EAGAIN);
    }
    // The original stderr is saved and fd 2 is pointed at the pipe. The separate write end is
    // closed, so only fd 2 still holds it.
    const int savedStderr = ::dup(STDERR_FILENO);
    QVERIFY(::dup2(ends[1], STDERR_FILENO) >= 0);
    ::close(ends[1]);

    // The thread id of the thread that calls reportFailure lets the reader watch it in /proc.
    const pid_t writer = pid_t(::syscall(SYS_gettid));
    std::atomic<bool> written {false};
    QByteArray drained;
    std::thread reader([&] {
        // The reader waits until the writer blocks on the pipe, or has returned, and only then
        // drains exactly the filler bytes.
        while (!written && !isWaitingToWrite(writer))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        drained = readBytes(ends[0], filled);
    });
    const QString line = QStringLiteral("snapshot NORVELLE_demo_ver_<n>.png not saved: Disk full");
    reportFailure(line);
    // Setting the flag releases the reader even if the writer never blocked; the size check below
    // then fails instead of the test hanging.
    written = true;
    reader.join();
    // The last writer goes, so what is left reads to its end.
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    // Restoring fd 2 closed the pipe's last write end, so this read stops at end of file.
    const QByteArray rest = readBytes(ends[0], -1);
    ::close(ends[0]);

    QCOMPARE(drained.size(), int(filled));
    // All the filler must have been drained, and what is left must be exactly the line plus its
    // newline.
    QCOMPARE(rest, line.toUtf8() + '\n');
}

QTEST_MAIN(TestFailureLine)
#include "tst_failureline.moc"
