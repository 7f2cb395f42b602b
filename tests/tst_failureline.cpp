#include "output/failureline.h"

#include <QtTest>

namespace {

QStringList passedOn;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    passedOn.append(message);
}

} // namespace

class TestFailureLine : public QObject
{
    Q_OBJECT

private slots:
    void failureIsOneLineAsGiven();
};

void TestFailureLine::failureIsOneLineAsGiven()
{
    qInstallMessageHandler(recordMessage);
    const QString line = QStringLiteral("snapshot \"NORVELLE_demo_ver_<n>.png\" not saved: Lỗi");

    reportFailure(line);

    QCOMPARE(passedOn, QStringList {line});
}

QTEST_MAIN(TestFailureLine)
#include "tst_failureline.moc"
