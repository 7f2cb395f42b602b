/*
 * Runs the launcher as a separate process on the X server for each test, finds its window by title
 * through xdotool, and drives real mouse drags to check two things: a press on the window's
 * background drags the window by exactly the mouse's movement, and a press that starts on a button
 * leaves it in place. init() stores the window id that windowPosition() and drag() then act on,
 * and cleanup() releases the button and ends the process.
 */
#include "childprocess.h"
#include "timeouts.h"
#include "xdotool.h"

#include <QProcess>
#include <QtTest>

namespace {

// A window-relative point that these tests press on as the window's background.
const QPoint background(480, 60);

} // namespace

class TestX11DragWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dragOnTheBackgroundMovesTheWindowByTheMouseDelta_data();
    void dragOnTheBackgroundMovesTheWindowByTheMouseDelta();
    void dragStartedOnAButtonLeavesTheWindowInPlace_data();
    void dragStartedOnAButtonLeavesTheWindowInPlace();

private:
    QPoint windowPosition() const;
    void drag(const QPoint &from, const QPoint &delta);
    void stopLauncher();

    ChildProcess m_launcher;
    QString m_windowId;
};

void TestX11DragWindow::init()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that the launcher picks its platform itself instead of inheriting any set for the
    // test run, and so shows a real window on the X server.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_launcher.setProcessEnvironment(environment);
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.start(QStringLiteral(NORVELLE_LAUNCHER), QStringList());
    QVERIFY(m_launcher.waitForStarted());

    m_windowId
        = xdotool::findWindow(QStringLiteral("Norvelle|AutoUpdate - Interactive Design Demo"));
    if (m_windowId.isEmpty())
        stopLauncher();
    QVERIFY2(!m_windowId.isEmpty(), "the launcher window did not appear");
}

void TestX11DragWindow::cleanup()
{
    // Releases the button in case a failed test left it held, so the next test's drag does not
    // start with the button already down.
    xdotool::run({QStringLiteral("mouseup"), QStringLiteral("1")});
    stopLauncher();
}

// Also called when init() fails, since QtTest then skips cleanup().
void TestX11DragWindow::stopLauncher()
{
    m_launcher.end();
    m_windowId.clear();
}

QPoint TestX11DragWindow::windowPosition() const
{
    return xdotool::windowGeometry(m_windowId).topLeft();
}

// Presses at a window-relative point and moves there plus delta in a few steps.
void TestX11DragWindow::drag(const QPoint &from, const QPoint &delta)
{
    // The from point is relative to the window, so the window's current position turns it into a
    // screen point.
    const QPoint start = windowPosition() + from;
    xdotool::moveMouseTo(start);
    xdotool::run({QStringLiteral("mousedown"), QStringLiteral("1")});
    const int steps = 4;
    // The last step lands exactly on start plus delta: for delta (60, 45), step 1 goes to (15,
    // 11), since QPoint division rounds, and step 4 goes to (60, 45).
    for (int step = 1; step <= steps; ++step)
        xdotool::moveMouseTo(start + delta * step / steps);
    xdotool::run({QStringLiteral("mouseup"), QStringLiteral("1")});
}

void TestX11DragWindow::dragOnTheBackgroundMovesTheWindowByTheMouseDelta_data()
{
    QTest::addColumn<QPoint>("delta");

    QTest::newRow("right and down") << QPoint(60, 45);
    QTest::newRow("left and up") << QPoint(-70, -33);
    QTest::newRow("straight down") << QPoint(0, 90);
}

void TestX11DragWindow::dragOnTheBackgroundMovesTheWindowByTheMouseDelta()
{
    QFETCH(QPoint, delta);

    const QPoint before = windowPosition();
    drag(background, delta);
    // The window manager moves the window after the drag ends, so the position is polled until it
    // matches or the timeout runs out.
    QTRY_COMPARE_WITH_TIMEOUT(windowPosition(), before + delta, eventTimeoutMs);
}

void TestX11DragWindow::dragStartedOnAButtonLeavesTheWindowInPlace_data()
{
    QTest::addColumn<QPoint>("pressAt");

    QTest::newRow("push button") << QPoint(750 + 57, 533 + 22);
    QTest::newRow("radio button indicator") << QPoint(646 + 9, 477 + 12);
}

void TestX11DragWindow::dragStartedOnAButtonLeavesTheWindowInPlace()
{
    QFETCH(QPoint, pressAt);

    const QPoint before = windowPosition();
    drag(pressAt, QPoint(50, 40));
    // Events arrive in order: once this second drag has landed, the first one
    // would have moved the window as well.
    const QPoint witness(-20, 15);
    drag(background, witness);
    QTRY_COMPARE_WITH_TIMEOUT(windowPosition(), before + witness, eventTimeoutMs);
}

QTEST_GUILESS_MAIN(TestX11DragWindow)
#include "tst_x11_dragwindow.moc"
