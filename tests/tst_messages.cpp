#include "app/messages.h"

#include <QtTest>

namespace {

QStringList passedOn;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    passedOn.append(message);
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTheKnownWarningsStayBack_data();
    void onlyTheKnownWarningsStayBack();
};

void TestMessages::initTestCase()
{
    // The handler the filter finds in place is the one it passes messages on to.
    qInstallMessageHandler(recordMessage);
    silenceKnownWarnings();
}

void TestMessages::onlyTheKnownWarningsStayBack_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("passed");

    const QString prefix = QStringLiteral("Could not create pixmap from :/data/Res/UI_KESTRAVON/");
    QTest::newRow("tia1") << int(QtWarningMsg) << prefix + QStringLiteral("tia1.png") << false;
    QTest::newRow("tia2") << int(QtWarningMsg) << prefix + QStringLiteral("tia2.png") << false;
    QTest::newRow("banquyen") << int(QtWarningMsg) << prefix + QStringLiteral("banquyen.png")
                              << false;
    QTest::newRow("since") << int(QtWarningMsg) << prefix + QStringLiteral("since.png") << false;
    QTest::newRow("another picture")
        << int(QtWarningMsg) << prefix + QStringLiteral("tia3.png") << true;
    QTest::newRow("a known text with more after it")
        << int(QtWarningMsg) << prefix + QStringLiteral("tia1.png.bak") << true;
    QTest::newRow("a known text as a critical message")
        << int(QtCriticalMsg) << prefix + QStringLiteral("tia1.png") << true;
    const QString runtimeNote
        = QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-");
    QTest::newRow("runtime folder chosen for root")
        << int(QtWarningMsg) << runtimeNote + QStringLiteral("root'") << false;
    QTest::newRow("runtime folder chosen for another user")
        << int(QtWarningMsg) << runtimeNote + QStringLiteral("ngân'") << false;
    QTest::newRow("runtime folder note with more after it")
        << int(QtWarningMsg) << runtimeNote + QStringLiteral("root'\nmore") << true;
    QTest::newRow("runtime folder note as a critical message")
        << int(QtCriticalMsg) << runtimeNote + QStringLiteral("root'") << true;
    QTest::newRow("runtime folder with the wrong permissions")
        << int(QtWarningMsg)
        << QStringLiteral(
               "QStandardPaths: wrong permissions on runtime directory /tmp/runtime-root, "
               "0755 instead of 0700")
        << true;
    QTest::newRow("runtime folder not made")
        << int(QtWarningMsg)
        << QStringLiteral("QStandardPaths: error creating runtime directory /tmp/runtime-root: "
                          "Permission denied")
        << true;
    QTest::newRow("any other warning")
        << int(QtWarningMsg) << QStringLiteral("QPainter::begin: Paint device returned engine == 0")
        << true;
}

void TestMessages::onlyTheKnownWarningsStayBack()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, passed);

    passedOn.clear();
    const QMessageLogger logger;
    if (type == QtCriticalMsg)
        logger.critical("%s", qUtf8Printable(message));
    else
        logger.warning("%s", qUtf8Printable(message));

    QCOMPARE(passedOn, passed ? QStringList {message} : QStringList());
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
