/*
 * Starts the launcher on a real X server in three run modes and waits for its window through
 * xdotool. It then clicks a fixed offset from the window's top-left corner and checks how the run
 * ended: exit status and code, stderr lines, and the entries left in its working folder. Each row
 * gets a fresh temporary working folder, and QT_QPA_PLATFORM and KAVRIN_REVIEW_OUTPUT are removed
 * from the inherited environment so neither changes how the launcher runs or where it writes.
 */
#include "childprocess.h"
#include "filefixture.h"
#include "launcherprocess.h"
#include "strayfiles.h"
#include "timeouts.h"
#include "xdotool.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The close button "×", from the window's top-left corner.
const QPoint closeButton(894 + 14, 22 + 14);

} // namespace

class TestX11RunModeClose : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();

    void clickOnTheCloseButtonEndsEachRunAsItsResultSays_data();
    void clickOnTheCloseButtonEndsEachRunAsItsResultSays();

private:
    StrayFiles m_strays;
};

void TestX11RunModeClose::cleanup()
{
    // QtTest calls this after every data row, so a row that leaves strays fails at once;
    // cleanupTestCase repeats the check after the last row.
    m_strays.verifyNoneLeft();
}

void TestX11RunModeClose::cleanupTestCase()
{
    cleanup();
}

void TestX11RunModeClose::clickOnTheCloseButtonEndsEachRunAsItsResultSays_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("written");
    // When true, the child gets the file system shim preloaded and NORVELLE_STILL_CLOCK set to 1.
    QTest::addColumn<bool>("clockStill");

    QTest::newRow("launcher") << QStringList() << 0 << QStringList() << QStringList() << false;
    // The click must land before the check's second grab: with the launcher's
    // clock standing still its 1.2 s never run out, however busy the machine.
    QTest::newRow("animation check")
        << QStringList {QStringLiteral("--animation-check")} << 1
        << QStringList {QStringLiteral("animation pictures animation_0.png and animation_1.png "
                                       "not saved: the window was closed first")}
        << QStringList() << true;
    // The review's window is invisible and lets the click through to what
    // is under it, so the review runs to its end.
    QTest::newRow("review") << QStringList {QStringLiteral("--kavrin-review")} << 0 << QStringList()
                            << QStringList {QStringLiteral("kavrin-review")} << false;
}

void TestX11RunModeClose::clickOnTheCloseButtonEndsEachRunAsItsResultSays()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    QFETCH(QStringList, written);
    QFETCH(bool, clockStill);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    if (clockStill) {
        preloadFileSystemShim(environment);
        environment.insert(QStringLiteral("NORVELLE_STILL_CLOCK"), QStringLiteral("1"));
    }
    ChildProcess launcher;
    launcher.setProcessEnvironment(environment);
    launcher.setWorkingDirectory(folder.path());
    launcher.start(QStringLiteral(NORVELLE_LAUNCHER), arguments);
    QVERIFY(launcher.waitForStarted());

    const QString id
        = xdotool::findWindow(QStringLiteral("Norvelle|AutoUpdate - Interactive Design Demo"));
    // With no window there is nothing to click, but the wait below still runs so the child is
    // stopped before the check on id fails.
    if (!id.isEmpty()) {
        xdotool::moveMouseTo(xdotool::windowGeometry(id).topLeft() + closeButton);
        xdotool::run({QStringLiteral("click"), QStringLiteral("1")});
    }
    // The child is ended here, before any check, because a failing QVERIFY returns from the
    // function and would leave it running.
    const bool ended = launcher.waitForFinished(runTimeoutMs);
    if (!ended) {
        launcher.end();
    }

    QVERIFY2(!id.isEmpty(), "the launcher window did not appear");
    QVERIFY2(ended, "the run did not end after the click");
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), exitCode);
    QCOMPARE(stderrLines(launcher), said);
    // Compares the whole listing of the working folder, so a row expecting nothing fails on any
    // entry the run wrote.
    QCOMPARE(entriesIn(folder.path()), written);
    if (!written.isEmpty()) {
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("kavrin-review/runtime.json"))));
        // The --kavrin-review row must leave runtime.json and exactly 27 entries in that folder.
        QCOMPARE(entriesIn(folder.filePath(QStringLiteral("kavrin-review"))).size(), 27);
    }
}

QTEST_GUILESS_MAIN(TestX11RunModeClose)
#include "tst_x11_runmodeclose.moc"
