/*
 * Checks the launcher's toasts, which are shown as Qt tooltips: the text a click shows, where it
 * lands, how long it stays, and what closes or replaces it. tooltipLabel finds the visible tip
 * widget among the top-level widgets. tipGeometryAimedAbove shows a tip by hand at the same aim
 * point, so each placement check compares against where Qt itself puts such a tip rather than
 * against computed pixels. Each test builds and shows its own Launcher so anchors have real screen
 * positions, and cleanup hides any tip left over.
 */
#include "launcher/toasts.h"
#include "launcherfixture.h"
#include "timerwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QtTest>

namespace {

QWidget *tooltipLabel()
{
    // Returns null when no tip is visible, which callers use to wait for a tip to close.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible())
            return window;
    }
    return nullptr;
}

// Where the toast is aimed: the anchor's centre, 12 pixels above its top edge.
QPoint aimPoint(QWidget *anchor)
{
    // For an anchor 120 pixels wide, the local point (60, -12) is mapped to screen coordinates.
    return anchor->mapToGlobal(QPoint(anchor->width() / 2, -12));
}

// Where Qt puts a tip aimed by hand at the anchor's centre, 12 pixels above its
// top edge. Qt moves every tip off its point (by the cursor's size, and away
// from the screen's edges), so a toast is aimed right when it lands there too.
QRect tipGeometryAimedAbove(QWidget *anchor, QWidget *window, const QString &text)
{
    // Hides the toast and waits until it is gone, so the label found next is the hand-aimed tip;
    // if the old tip never goes, the empty rect makes the caller's comparison fail.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !tooltipLabel(); }))
        return QRect();
    QToolTip::showText(aimPoint(anchor), text, window);
    QWidget *label = tooltipLabel();
    // An empty rect when no tip appeared.
    return label ? label->geometry() : QRect();
}

// Shown, as users see it, so the anchors have their real screen positions.
bool showLauncher(QWidget *window)
{
    window->show();
    // False if the window is not exposed in time, which fails the calling test.
    return QTest::qWaitForWindowExposed(window);
}

} // namespace

class TestToasts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void buttonClickShowsItsToastAboveIt_data();
    void buttonClickShowsItsToastAboveIt();
    void toastFollowsTheWindowWhenItMoves();
    void toastStaysForTwoAndAHalfSeconds();
    void laterToastReplacesTheEarlierOne();
    void pointerLeavingTheWindowClosesTheToast();
    void newsLinkClickShowsTheNewsToastAndStaysOnThePage();
};

void TestToasts::initTestCase()
{
    addApplicationFonts();
}

void TestToasts::cleanup()
{
    QToolTip::hideText();
}

void TestToasts::buttonClickShowsItsToastAboveIt_data()
{
    QTest::addColumn<QString>("anchorName");
    QTest::addColumn<QString>("text");

    QTest::newRow("auto train") << "btnBatAuto"
                                << QStringLiteral("DEMO · Auto luyện công đã sẵn sàng");
    QTest::newRow("auto pk") << "btnOpenAutoPK" << QStringLiteral("DEMO · Auto PK đã sẵn sàng");
    QTest::newRow("enter game") << "btnStartGame"
                                << QStringLiteral(
                                       "Trình diễn vào game — nhấn CẬP NHẬT để chạy lại");
}

void TestToasts::buttonClickShowsItsToastAboveIt()
{
    QFETCH(QString, anchorName);
    QFETCH(QString, text);

    Launcher launcher;
    QVERIFY(showLauncher(&launcher.window));
    // Looked up by object name from the data row, so each row clicks a different button.
    auto *anchor = launcher.window.findChild<QWidget *>(anchorName);

    QTest::mouseClick(anchor, Qt::LeftButton);

    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
    // Read before tipGeometryAimedAbove, which replaces the toast with its own tip.
    const QRect toastGeometry = tooltipLabel()->geometry();
    QCOMPARE(toastGeometry, tipGeometryAimedAbove(anchor, &launcher.window, text));
}

void TestToasts::toastFollowsTheWindowWhenItMoves()
{
    Launcher launcher;
    QVERIFY(showLauncher(&launcher.window));
    QWidget *anchor = launcher.ui.btnBatAuto;
    QTest::mouseClick(anchor, Qt::LeftButton);
    QTRY_VERIFY(QToolTip::isVisible());
    const QPoint firstPosition = tooltipLabel()->pos();
    // Hidden and waited on so the second click must show a fresh tip rather than leave the old one
    // in place.
    QToolTip::hideText();
    QTRY_VERIFY(!tooltipLabel());

    // Anchors move with the window, so the tip must shift by exactly this (60, -40).
    launcher.window.move(launcher.window.pos() + QPoint(60, -40));
    QTest::mouseClick(anchor, Qt::LeftButton);

    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(tooltipLabel()->pos(), firstPosition + QPoint(60, -40));
}

void TestToasts::toastStaysForTwoAndAHalfSeconds()
{
    Launcher launcher;
    QVERIFY(showLauncher(&launcher.window));
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(launcher.ui.btnBatAuto, Qt::LeftButton);
    QTRY_VERIFY(QToolTip::isVisible());

    // Measured from before the click, so a slow machine only shortens the first
    // span and lengthens the second: neither can fail for want of speed. How
    // exactly the toast keeps its time is held in tst_usertimings.
    const auto hidden = [] { return !QToolTip::isVisible(); };
    // If 300 ms have passed by the time the toast is seen, this waits 1700 ms more and fails if
    // the toast hides in that span; qMax keeps the wait from going negative.
    QVERIFY2(!QTest::qWaitFor(hidden, qMax<qint64>(0, 2000 - sinceClick.elapsed())),
        "the toast closed before 2 s");
    // The upper bound is 2500 ms scaled by loadAllowance, less the time already spent.
    QTRY_VERIFY_WITH_TIMEOUT(
        hidden(), int(qMax<qint64>(0, loadAllowance * 2500 - sinceClick.elapsed())));
}

void TestToasts::laterToastReplacesTheEarlierOne()
{
    Launcher launcher;
    QVERIFY(showLauncher(&launcher.window));
    QTest::mouseClick(launcher.ui.btnBatAuto, Qt::LeftButton);
    QTRY_VERIFY(QToolTip::isVisible());

    QTest::mouseClick(launcher.ui.btnOpenAutoPK, Qt::LeftButton);

    const QString autoPkText = QStringLiteral("DEMO · Auto PK đã sẵn sàng");
    // The text is awaited first, since the second toast may take a moment to replace the first.
    QTRY_COMPARE(QToolTip::text(), autoPkText);
    QTRY_VERIFY(QToolTip::isVisible());
    const QRect toastGeometry = tooltipLabel()->geometry();
    QCOMPARE(toastGeometry,
        tipGeometryAimedAbove(launcher.ui.btnOpenAutoPK, &launcher.window, autoPkText));
}

void TestToasts::pointerLeavingTheWindowClosesTheToast()
{
    Launcher launcher;
    QVERIFY(showLauncher(&launcher.window));
    QTest::mouseClick(launcher.ui.btnBatAuto, Qt::LeftButton);
    QTRY_VERIFY(QToolTip::isVisible());
    QWidget *toast = tooltipLabel();
    TimerWatch watch;
    // Records each hide of the toast; each entry's cause gives the timer that fired and the
    // interval asked of it.
    EffectLog hides(toast, QEvent::Hide, watch);

    // A point outside the window's top-left corner, sent straight to the window without moving the
    // real cursor.
    QMouseEvent leave(
        QEvent::MouseMove, QPointF(-5, -5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&launcher.window, &leave);

    // Closed by the leave, not by the toast's own 2500 ms running out, which
    // a busy machine could otherwise pass for it.
    QTRY_VERIFY_WITH_TIMEOUT(!hides.effects.isEmpty(), loadAllowance * 2500);
    const Firing cause = hides.effects.constFirst().cause;
    // Fails only when the hide came from a 2500 ms timer belonging to the toast itself.
    QVERIFY2(cause.timer != toast || cause.askedMs != 2500,
        "the toast stayed until its own time ran out");
}

void TestToasts::newsLinkClickShowsTheNewsToastAndStaysOnThePage()
{
    Launcher launcher;
    QVERIFY(showLauncher(&launcher.window));
    QWebView *webView = launcher.ui.webView;
    QWebFrame *frame = webView->page()->mainFrame();
    // Queried afresh on each call, since the link's geometry stays empty until the page has laid
    // it out.
    const auto linkGeometry = [frame] {
        return frame->findFirstElement(QStringLiteral("a[href='demo:news2']")).geometry();
    };
    QTRY_VERIFY(!linkGeometry().isEmpty());
    // The page's URL and text are kept to prove the click loads nothing new.
    const QUrl url = frame->url();
    const QString plainText = frame->toPlainText();
    QSignalSpy linkClicked(webView, &QWebView::linkClicked);
    QSignalSpy loadStarted(frame, &QWebFrame::loadStarted);

    QTest::mouseClick(webView, Qt::LeftButton, Qt::NoModifier, linkGeometry().center());

    QTRY_COMPARE(linkClicked.count(), 1);
    QCOMPARE(linkClicked.first().first().toUrl(), QUrl(QStringLiteral("demo:news2")));
    QTRY_VERIFY(QToolTip::isVisible());
    const QString newsText = QStringLiteral("Tin tức minh họa — không mở trình duyệt bên ngoài");
    QCOMPARE(QToolTip::text(), newsText);
    const QRect toastGeometry = tooltipLabel()->geometry();
    // wait returns false when no load starts within 300 ms, which is what the test needs.
    QVERIFY(!loadStarted.wait(300));
    QCOMPARE(frame->url(), url);
    QCOMPARE(frame->toPlainText(), plainText);
    // The geometry was taken before this call because the helper replaces the toast with its own
    // tip.
    QCOMPARE(toastGeometry, tipGeometryAimedAbove(webView, &launcher.window, newsText));
}

QTEST_MAIN(TestToasts)
#include "tst_toasts.moc"
