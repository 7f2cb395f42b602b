#include "output/failureline.h"
#include "stderrcapture.h"

#include <QLoggingCategory>
#include <QtTest>

namespace {

void dropEveryMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

class TestFailureLine : public QObject
{
    Q_OBJECT

private slots:
    void failureIsOneLineOnStderrWithControlCharactersEscaped_data();
    void failureIsOneLineOnStderrWithControlCharactersEscaped();
    void failureReachesStderrWhateverQtsLoggingIsToldToDo();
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
        QTest::newRow(name) << prefix + folder + suffix << before + shown + after;
    };

    row("plain name", QStringLiteral("review"), "review");
    row("newline", QStringLiteral("new\nline"), "new\\nline");
    row("tab", QStringLiteral("a\tb"), "a\\tb");
    row("carriage return", QStringLiteral("a\rb"), "a\\rb");
    row("terminal escape", QStringLiteral("\x1b[31mred"), "\\x1b[31mred");
    row("other C0 characters", QStringLiteral("a\x01\x1f"), "a\\x01\\x1f");
    row("delete", QStringLiteral("a\x7f"), "a\\x7f");
    row("C1 characters", QStringLiteral("a\u0085\u009b"), "a\\x85\\x9b");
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
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false\n*.critical=false"));
    const QtMessageHandler previous = qInstallMessageHandler(dropEveryMessage);
    QByteArray said;
    {
        const StderrCapture capture;
        reportFailure(QStringLiteral("snapshot NORVELLE_demo_ver_<n>.png not saved: Disk full"));
        said = capture.bytes();
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(said, QByteArray("snapshot NORVELLE_demo_ver_<n>.png not saved: Disk full\n"));
}

QTEST_MAIN(TestFailureLine)
#include "tst_failureline.moc"
