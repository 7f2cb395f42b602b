/*
 * Checks silenceKnownWarnings, a message filter that drops a fixed set of warning texts and passes
 * every other message on to the handler that was in place before it. initTestCase installs
 * recordMessage first, so messages that get through land in passedOn. Each row clears passedOn,
 * logs one message through logAs and expects either exactly that message or nothing. A message is
 * dropped only if it is a warning and matches a known text whole. The runtime-folder notes also
 * depend on XDG_RUNTIME_DIR, which those rows set for the call.
 */
#include "app/messages.h"

#include <QtTest>

#include <unistd.h>

namespace {

// Shared by every row and cleared before each log, so it holds only what the filter let through
// for that row.
QStringList passedOn;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    passedOn.append(message);
}

// Logs `message` as a critical note or a warning, as Qt's own code would.
void logAs(int type, const QString &message)
{
    // "%s" keeps any percent sign in the text from being read as a format.
    const QMessageLogger logger;
    // Any type other than critical is logged as a warning.
    if (type == QtCriticalMsg)
        logger.critical("%s", qUtf8Printable(message));
    else
        logger.warning("%s", qUtf8Printable(message));
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTheKnownWarningsStayBack_data();
    void onlyTheKnownWarningsStayBack();
    void notesOnARuntimeFolderQtRefusedStayBack_data();
    void notesOnARuntimeFolderQtRefusedStayBack();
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
    // The known text followed by more must pass, so the match covers the whole text, not just its
    // start.
    QTest::newRow("a known text with more after it")
        << int(QtWarningMsg) << prefix + QStringLiteral("tia1.png.bak") << true;
    QTest::newRow("a known text as a critical message")
        << int(QtCriticalMsg) << prefix + QStringLiteral("tia1.png") << true;
    const QString runtimeNote
        = QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-");
    QTest::newRow("runtime folder chosen for root")
        << int(QtWarningMsg) << runtimeNote + QStringLiteral("root'") << false;
    // Any user name after the runtime- prefix is dropped, including non-ASCII ones.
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
    logAs(type, message);

    QCOMPARE(passedOn, passed ? QStringList {message} : QStringList());
}

void TestMessages::notesOnARuntimeFolderQtRefusedStayBack_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("passed");

    // Qt's own texts, as it words them for the folder XDG_RUNTIME_DIR names
    // before it falls back to a folder of its own.
    const QString uid = QString::number(::geteuid());
    const QString notOurs = QStringLiteral("QStandardPaths: runtime directory '%1' is not owned by "
                                           "UID %2, but a directory permissions %3 owned by UID "
                                           "1000 GID 1000");
    const QString openToOthers
        = QStringLiteral("QStandardPaths: wrong permissions on runtime directory %1, %2 instead "
                         "of 0700");
    const QString userFolder = QStringLiteral("/run/user/1000");
    const QString ownFolder = QStringLiteral("/run/user/0");
    QTest::newRow("another user's folder, as su leaves it")
        << userFolder.toUtf8() << int(QtWarningMsg)
        << notOurs.arg(userFolder, uid, QStringLiteral("0700")) << false;
    QTest::newRow("our folder open to others")
        << ownFolder.toUtf8() << int(QtWarningMsg)
        << openToOthers.arg(ownFolder, QStringLiteral("0755")) << false;
    // A quote and a comma in the folder name must not stop the note from being recognised.
    QTest::newRow("a folder whose name holds a quote and a comma")
        << QByteArray("/tmp/it's, here") << int(QtWarningMsg)
        << openToOthers.arg(QStringLiteral("/tmp/it's, here"), QStringLiteral("0750")) << false;
    QTest::newRow("a note on another folder than the variable's")
        << userFolder.toUtf8() << int(QtWarningMsg)
        << openToOthers.arg(QStringLiteral("/tmp/runtime-root"), QStringLiteral("0755")) << true;
    // A null QByteArray marks the row that unsets the variable; with no variable the same note
    // passes.
    QTest::newRow("a note on the folder with the variable unset")
        << QByteArray() << int(QtWarningMsg) << openToOthers.arg(ownFolder, QStringLiteral("0755"))
        << true;
    QTest::newRow("a note naming another user than ours")
        << userFolder.toUtf8() << int(QtWarningMsg)
        << notOurs.arg(userFolder, QString::number(::geteuid() + 1), QStringLiteral("0700"))
        << true;
    QTest::newRow("a note with more after it")
        << ownFolder.toUtf8() << int(QtWarningMsg)
        << openToOthers.arg(ownFolder, QStringLiteral("0755")) + QStringLiteral("\nmore") << true;
    QTest::newRow("a note as a critical message")
        << userFolder.toUtf8() << int(QtCriticalMsg)
        << notOurs.arg(userFolder, uid, QStringLiteral("0700")) << true;
    QTest::newRow("the folder is no folder")
        << userFolder.toUtf8() << int(QtWarningMsg)
        << QStringLiteral("QStandardPaths: runtime directory '%1' is not a directory, but a "
                          "regular file permissions 0644 owned by UID 0 GID 0")
               .arg(userFolder)
        << true;
}

void TestMessages::notesOnARuntimeFolderQtRefusedStayBack()
{
    QFETCH(QByteArray, variable);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(bool, passed);

    // The prior value and whether it was set are both kept, since qgetenv alone cannot tell an
    // unset variable from an empty one.
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    if (variable.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", variable);
    passedOn.clear();
    logAs(type, message);
    // Restored before the check, so a failing row does not leave its value in place for later
    // rows.
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", previous);
    else
        qunsetenv("XDG_RUNTIME_DIR");

    QCOMPARE(passedOn, passed ? QStringList {message} : QStringList());
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
