/*
 * Checks how DemoWindow's application event filter lets a left press on a non-interactive part of
 * the frameless window drag it. Most tests call eventFilter directly through filter, whose return
 * value shows whether the window consumed an event. A few send real events, so the full delivery
 * path runs. startDragOn presses at a widget's centre and keeps that global point in m_grabPoint;
 * moveTo then sends moves relative to it. Each test gets a fresh window from init, placed at
 * startPosition, so every expected position is startPosition plus a mouse delta.
 */
#include "app/startup.h"
#include "launcher/demowindow.h"
#include "ui_updater.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRadioButton>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

// Registering the metatype lets Qt::MouseButton serve as a QTest data column.
Q_DECLARE_METATYPE(Qt::MouseButton)

namespace {

// This is the known position every test starts from; a drag by delta must end at startPosition +
// delta.
const QPoint startPosition(40, 30);

QMouseEvent mouseEvent(QEvent::Type type, QWidget *target, const QPoint &globalPos,
    Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPoint local = target->mapFromGlobal(globalPos);
    // The local and window positions are both the target-local point. The expected window moves
    // follow from the global point alone.
    return QMouseEvent(type, local, local, globalPos, button, buttons, Qt::NoModifier);
}

// Returns one event of each requested non-mouse type. unique_ptr holds them because the concrete
// event classes differ.
std::unique_ptr<QEvent> nonMouseEvent(QEvent::Type type, const QPoint &globalPos)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return std::make_unique<QKeyEvent>(type, Qt::Key_Space, Qt::NoModifier);
    case QEvent::Wheel:
        return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(globalPos), QPoint(),
            QPoint(0, 120), Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    case QEvent::Paint:
        return std::make_unique<QPaintEvent>(QRect(0, 0, 10, 10));
    default:
        // Enter and any other type fall back to a plain QEvent of that type.
        return std::make_unique<QEvent>(type);
    }
}

QPoint centreOf(const QWidget *widget)
{
    // The widget's centre in global coordinates serves as the grab point for presses.
    return widget->mapToGlobal(widget->rect().center());
}

// Counts the mouse presses that actually reach the widget it watches.
class PressRecorder : public QObject
{
public:
    using QObject::QObject;
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        // The recorder never consumes anything; it only counts presses that got this far.
        return false;
    }
};

} // namespace

class TestDemoWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowIsFramelessAndTranslucent();

    void pressDecidesWhetherADragStarts_data();
    void pressDecidesWhetherADragStarts();
    void consumedPressNeverReachesTheWidget();
    void pressOnAnEmptySpotDragsTheWindow();
    void clickOnARadioButtonChecksItAndLeavesTheWindowInPlace();
    void pressDeliveredToTheWebViewStartsNoDrag();

    void dragMovesTheWindowByTheMouseDelta_data();
    void dragMovesTheWindowByTheMouseDelta();
    void everyMoveKeepsTheGrabbedPointUnderTheMouse();
    void moveWithoutTheLeftButtonEndsTheDrag();
    void releaseOfAnyButtonEndsTheDrag_data();
    void releaseOfAnyButtonEndsTheDrag();
    void nonMouseEventsPassAndKeepTheDrag_data();
    void nonMouseEventsPassAndKeepTheDrag();

    void eventsOfOtherObjectsAreNeverTouched_data();
    void eventsOfOtherObjectsAreNeverTouched();

private:
    bool filter(QObject *watched, QEvent *event);
    QWidget *formWidget(const QString &name) const;
    bool startDragOn(QWidget *target);
    bool moveTo(QWidget *receiver, const QPoint &globalPos, Qt::MouseButtons buttons);

    // Held by unique_ptr so cleanup can destroy the window and init can build a fresh one for each
    // test function.
    std::unique_ptr<DemoWindow> m_window;
    Ui_Updater m_ui;
    // The global point of the last startDragOn press; moves are expressed as offsets from it.
    QPoint m_grabPoint;
};

void TestDemoWindow::init()
{
    m_window = std::make_unique<DemoWindow>();
    // setupLauncher fills the window from the Ui_Updater form, whose widgets formWidget later
    // finds by object name.
    setupLauncher(m_window.get(), &m_ui);
    // No widget inside the news view by itself; this stands for the viewport
    // children a web view may get.
    auto *inside = new QWidget(m_ui.webView);
    inside->setObjectName(QStringLiteral("insideWebView"));
    inside->setGeometry(20, 20, 100, 60);
    m_window->show();
    // The window is exposed before it is moved, so the move and the position checks act on a shown
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->move(startPosition);
    // Every later position check is relative to startPosition, so the move must have taken effect.
    QCOMPARE(m_window->pos(), startPosition);
}

void TestDemoWindow::cleanup()
{
    // Destroying the window also drops any drag still in progress, so no state leaks into the next
    // test.
    m_window.reset();
}

// Qt calls an application filter through QObject, where eventFilter is public;
// so do these tests, to see whether the window consumed the event.
bool TestDemoWindow::filter(QObject *watched, QEvent *event)
{
    QObject *applicationFilter = m_window.get();
    return applicationFilter->eventFilter(watched, event);
}

QWidget *TestDemoWindow::formWidget(const QString &name) const
{
    auto *widget = m_window->findChild<QWidget *>(name);
    // A misspelled or missing name aborts the whole run instead of handing a null widget to the
    // test.
    if (!widget)
        qFatal("no widget named %s in the launcher", qPrintable(name));
    return widget;
}

bool TestDemoWindow::startDragOn(QWidget *target)
{
    m_grabPoint = centreOf(target);
    QMouseEvent press
        = mouseEvent(QEvent::MouseButtonPress, target, m_grabPoint, Qt::LeftButton, Qt::LeftButton);
    // The press is consumed exactly when a drag starts, so the return value tells whether dragging
    // began.
    return filter(target, &press);
}

bool TestDemoWindow::moveTo(QWidget *receiver, const QPoint &globalPos, Qt::MouseButtons buttons)
{
    // A move carries no button of its own; the held buttons are what decide whether the drag goes
    // on.
    QMouseEvent move = mouseEvent(QEvent::MouseMove, receiver, globalPos, Qt::NoButton, buttons);
    return filter(receiver, &move);
}

void TestDemoWindow::windowIsFramelessAndTranslucent()
{
    // With no frame to grab, content dragging is the only way to move the window.
    QVERIFY(m_window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(m_window->testAttribute(Qt::WA_TranslucentBackground));
}

void TestDemoWindow::pressDecidesWhetherADragStarts_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("type");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("dragStarts");

    const int press = QEvent::MouseButtonPress;
    QTest::newRow("left press on a status label")
        << QStringLiteral("lblUpdateMsg1") << press << Qt::LeftButton << true;
    QTest::newRow("left press on a progress bar")
        << QStringLiteral("downloadProgress_Total") << press << Qt::LeftButton << true;
    QTest::newRow("left press on the news heading")
        << QStringLiteral("qirnNewsHeading") << press << Qt::LeftButton << true;
    QTest::newRow("left press on the central widget")
        << QStringLiteral("centralWidget") << press << Qt::LeftButton << true;
    // Push buttons, radio buttons, the web view and anything inside it keep their presses, so no
    // drag starts on them.
    QTest::newRow("left press on a push button")
        << QStringLiteral("btnStartStop") << press << Qt::LeftButton << false;
    QTest::newRow("left press on a radio button")
        << QStringLiteral("rbtnResolution1024") << press << Qt::LeftButton << false;
    QTest::newRow("left press on the news view")
        << QStringLiteral("webView") << press << Qt::LeftButton << false;
    QTest::newRow("left press on a widget inside the news view")
        << QStringLiteral("insideWebView") << press << Qt::LeftButton << false;
    // Only a left press starts a drag. A right or middle press, or a left double click, does not.
    QTest::newRow("right press on a status label")
        << QStringLiteral("lblUpdateMsg1") << press << Qt::RightButton << false;
    QTest::newRow("middle press on the central widget")
        << QStringLiteral("centralWidget") << press << Qt::MiddleButton << false;
    QTest::newRow("left double click on a status label")
        << QStringLiteral("lblUpdateMsg1") << int(QEvent::MouseButtonDblClick) << Qt::LeftButton
        << false;
}

void TestDemoWindow::pressDecidesWhetherADragStarts()
{
    QFETCH(QString, target);
    QFETCH(int, type);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, dragStarts);

    QWidget *widget = formWidget(target);
    const QPoint grab = centreOf(widget);
    // The same button is both the event's button and its held button set, as for a single-button
    // press.
    QMouseEvent press = mouseEvent(QEvent::Type(type), widget, grab, button, button);
    QCOMPARE(filter(widget, &press), dragStarts);

    const QPoint delta(17, 9);
    // The move is consumed only while dragging, and then the window moves by exactly the mouse
    // delta.
    QCOMPARE(moveTo(widget, grab + delta, button), dragStarts);
    QCOMPARE(m_window->pos(), dragStarts ? startPosition + delta : startPosition);
}

void TestDemoWindow::consumedPressNeverReachesTheWidget()
{
    QWidget *label = formWidget(QStringLiteral("lblUpdateMsg1"));
    PressRecorder recorder;
    label->installEventFilter(&recorder);

    // QTest::mousePress goes through normal delivery, where the application's filter runs before
    // the widget's own filters, so a consumed press is never counted.
    QTest::mousePress(label, Qt::LeftButton);
    QCOMPARE(recorder.presses, 0);

    QTest::mouseRelease(label, Qt::LeftButton);
    // A right press starts no drag, so it passes through and is counted once.
    QTest::mousePress(label, Qt::RightButton);
    QCOMPARE(recorder.presses, 1);
    QTest::mouseRelease(label, Qt::RightButton);
}

void TestDemoWindow::pressOnAnEmptySpotDragsTheWindow()
{
    // The point (480, 60) in window coordinates must have a widget under it that is not a button,
    // which the two checks confirm.
    const QPoint emptySpot(480, 60);
    QWidget *underMouse = m_window->childAt(emptySpot);
    QVERIFY(underMouse);
    QVERIFY(!qobject_cast<QAbstractButton *>(underMouse));

    const QPoint grab = m_window->mapToGlobal(emptySpot);
    QMouseEvent press
        = mouseEvent(QEvent::MouseButtonPress, underMouse, grab, Qt::LeftButton, Qt::LeftButton);
    // Sending the events here exercises the real delivery path rather than calling the filter
    // directly.
    QApplication::sendEvent(underMouse, &press);
    QMouseEvent move = mouseEvent(
        QEvent::MouseMove, underMouse, grab + QPoint(-12, 21), Qt::NoButton, Qt::LeftButton);
    QApplication::sendEvent(underMouse, &move);

    QCOMPARE(m_window->pos(), startPosition + QPoint(-12, 21));
}

void TestDemoWindow::clickOnARadioButtonChecksItAndLeavesTheWindowInPlace()
{
    auto *radio = qobject_cast<QRadioButton *>(formWidget(QStringLiteral("rbtnResolution1024")));
    QVERIFY(radio);
    QVERIFY(!radio->isChecked());

    // Clicking at x = 8, half-way down, lands on the radio button's indicator.
    const QPoint indicator(8, radio->height() / 2);
    QTest::mousePress(radio, Qt::LeftButton, Qt::NoModifier, indicator);
    // A small move with left held must not drag, because the press went to the button itself.
    QMouseEvent move = mouseEvent(QEvent::MouseMove, radio,
        radio->mapToGlobal(indicator) + QPoint(3, 2), Qt::NoButton, Qt::LeftButton);
    QApplication::sendEvent(radio, &move);
    QTest::mouseRelease(radio, Qt::LeftButton, Qt::NoModifier, indicator);

    QVERIFY(radio->isChecked());
    QCOMPARE(m_window->pos(), startPosition);
}

void TestDemoWindow::pressDeliveredToTheWebViewStartsNoDrag()
{
    QWidget *view = formWidget(QStringLiteral("webView"));
    // The press is delivered to the web view, so the move afterwards must leave the window in
    // place.
    QTest::mousePress(view, Qt::LeftButton);
    QMouseEvent move = mouseEvent(
        QEvent::MouseMove, view, centreOf(view) + QPoint(25, 25), Qt::NoButton, Qt::LeftButton);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton);

    QCOMPARE(m_window->pos(), startPosition);
}

void TestDemoWindow::dragMovesTheWindowByTheMouseDelta_data()
{
    QTest::addColumn<QString>("moveReceiver");
    QTest::addColumn<QPoint>("delta");

    // Once a drag has started, moves over any widget, including buttons and the web view, carry it
    // on.
    QTest::newRow("right and down, over the pressed label")
        << QStringLiteral("lblUpdateMsg1") << QPoint(25, 14);
    QTest::newRow("left and up, over the pressed label")
        << QStringLiteral("lblUpdateMsg1") << QPoint(-30, -12);
    QTest::newRow("over a push button the mouse passes")
        << QStringLiteral("btnStartGame") << QPoint(3, 80);
    QTest::newRow("over the news view the mouse passes")
        << QStringLiteral("webView") << QPoint(-200, -150);
}

void TestDemoWindow::dragMovesTheWindowByTheMouseDelta()
{
    QFETCH(QString, moveReceiver);
    QFETCH(QPoint, delta);

    QVERIFY(startDragOn(formWidget(QStringLiteral("lblUpdateMsg1"))));
    QVERIFY(moveTo(formWidget(moveReceiver), m_grabPoint + delta, Qt::LeftButton));
    QCOMPARE(m_window->pos(), startPosition + delta);
}

void TestDemoWindow::everyMoveKeepsTheGrabbedPointUnderTheMouse()
{
    QWidget *bar = formWidget(QStringLiteral("downloadProgress_Total"));
    QVERIFY(startDragOn(bar));
    // This is the offset from the window's top-left to the grab point; each move must keep it
    // unchanged.
    const QPoint offset = m_grabPoint - m_window->frameGeometry().topLeft();

    for (const QPoint &step : {QPoint(5, 5), QPoint(40, -7), QPoint(-63, 12)}) {
        QVERIFY(moveTo(bar, m_grabPoint + step, Qt::LeftButton));
        // Each step is measured from the original grab point, not added up. After the step (40,
        // -7), the window is at startPosition + (40, -7), not at the sum of the steps.
        QCOMPARE(m_window->pos(), startPosition + step);
        QCOMPARE(m_grabPoint + step - m_window->frameGeometry().topLeft(), offset);
    }
}

void TestDemoWindow::moveWithoutTheLeftButtonEndsTheDrag()
{
    QWidget *label = formWidget(QStringLiteral("lblUpdateMsg1"));
    QVERIFY(startDragOn(label));

    // A move with only the right button held ends the drag and passes through. A later left move
    // does not bring the drag back.
    QVERIFY(!moveTo(label, m_grabPoint + QPoint(10, 10), Qt::RightButton));
    QCOMPARE(m_window->pos(), startPosition);

    QVERIFY(!moveTo(label, m_grabPoint + QPoint(20, 20), Qt::LeftButton));
    QCOMPARE(m_window->pos(), startPosition);
}

void TestDemoWindow::releaseOfAnyButtonEndsTheDrag_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<Qt::MouseButton>("released");
    QTest::addColumn<Qt::MouseButtons>("stillHeld");

    // Releasing any button ends the drag, even right or middle while left is still held, and over
    // any widget.
    QTest::newRow("left released on the pressed label")
        << QStringLiteral("lblUpdateMsg1") << Qt::LeftButton << Qt::MouseButtons();
    QTest::newRow("left released over a push button")
        << QStringLiteral("btnStartStop") << Qt::LeftButton << Qt::MouseButtons();
    QTest::newRow("right released while left is held")
        << QStringLiteral("lblUpdateMsg1") << Qt::RightButton << Qt::MouseButtons(Qt::LeftButton);
    QTest::newRow("middle released while left is held")
        << QStringLiteral("centralWidget") << Qt::MiddleButton << Qt::MouseButtons(Qt::LeftButton);
}

void TestDemoWindow::releaseOfAnyButtonEndsTheDrag()
{
    QFETCH(QString, receiver);
    QFETCH(Qt::MouseButton, released);
    QFETCH(Qt::MouseButtons, stillHeld);

    QWidget *label = formWidget(QStringLiteral("lblUpdateMsg1"));
    QVERIFY(startDragOn(label));
    QVERIFY(moveTo(label, m_grabPoint + QPoint(4, 4), Qt::LeftButton));

    QWidget *widget = formWidget(receiver);
    QMouseEvent release = mouseEvent(
        QEvent::MouseButtonRelease, widget, m_grabPoint + QPoint(4, 4), released, stillHeld);
    // The release that ends a drag is not consumed, so widgets still receive it.
    QVERIFY(!filter(widget, &release));

    QVERIFY(!moveTo(label, m_grabPoint + QPoint(50, 50), Qt::LeftButton));
    // The window stays where the single earlier move of (4, 4) left it.
    QCOMPARE(m_window->pos(), startPosition + QPoint(4, 4));
}

void TestDemoWindow::nonMouseEventsPassAndKeepTheDrag_data()
{
    QTest::addColumn<int>("type");

    QTest::newRow("key press") << int(QEvent::KeyPress);
    QTest::newRow("key release") << int(QEvent::KeyRelease);
    QTest::newRow("wheel") << int(QEvent::Wheel);
    QTest::newRow("paint") << int(QEvent::Paint);
    QTest::newRow("mouse enter") << int(QEvent::Enter);
}

void TestDemoWindow::nonMouseEventsPassAndKeepTheDrag()
{
    QFETCH(int, type);

    QWidget *label = formWidget(QStringLiteral("lblUpdateMsg1"));
    QVERIFY(startDragOn(label));

    const std::unique_ptr<QEvent> event = nonMouseEvent(QEvent::Type(type), m_grabPoint);
    // Non-mouse events are never consumed, and as the move below shows, they do not end the drag.
    QVERIFY(!filter(label, event.get()));

    QVERIFY(moveTo(label, m_grabPoint + QPoint(-8, 6), Qt::LeftButton));
    QCOMPARE(m_window->pos(), startPosition + QPoint(-8, 6));
}

void TestDemoWindow::eventsOfOtherObjectsAreNeverTouched_data()
{
    QTest::addColumn<QString>("owner");

    QTest::newRow("dialog of the launcher") << QStringLiteral("dialog");
    QTest::newRow("label inside that dialog") << QStringLiteral("dialog label");
    QTest::newRow("separate top-level window") << QStringLiteral("other window");
    QTest::newRow("object that is no widget") << QStringLiteral("timer");
}

void TestDemoWindow::eventsOfOtherObjectsAreNeverTouched()
{
    QFETCH(QString, owner);

    // The watched objects are a dialog owned by the window, a label inside it, a separate
    // top-level window and a timer that is no widget.
    QDialog dialog(m_window.get());
    auto *dialogLabel = new QLabel(QStringLiteral("Tùy chọn"), &dialog);
    QWidget otherWindow;
    QTimer timer;
    dialog.show();
    otherWindow.show();

    const QHash<QString, QObject *> owners {
        {QStringLiteral("dialog"), &dialog},
        {QStringLiteral("dialog label"), dialogLabel},
        {QStringLiteral("other window"), &otherWindow},
        {QStringLiteral("timer"), &timer},
    };
    QObject *watched = owners.value(owner);
    QVERIFY(watched);

    const QPoint grab(300, 300);
    const auto send = [&](QEvent::Type type, const QPoint &globalPos, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        // The local positions are fixed; only the global position and the buttons vary between
        // calls.
        QMouseEvent event(
            type, QPointF(10, 10), QPointF(10, 10), globalPos, button, buttons, Qt::NoModifier);
        return filter(watched, &event);
    };
    // A left press and a move on any of these objects start no drag and leave the window in place.
    QVERIFY(!send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton));
    QVERIFY(!send(QEvent::MouseMove, grab + QPoint(30, 30), Qt::NoButton, Qt::LeftButton));
    QCOMPARE(m_window->pos(), startPosition);

    QWidget *label = formWidget(QStringLiteral("lblUpdateMsg1"));
    // Even during a drag, other objects' moves and releases pass unconsumed without moving the
    // window or ending the drag. The later move on the label still moves the window by exactly (2,
    // 3).
    QVERIFY(startDragOn(label));
    QVERIFY(!send(QEvent::MouseMove, m_grabPoint + QPoint(60, 60), Qt::NoButton, Qt::LeftButton));
    QVERIFY(!send(QEvent::MouseButtonRelease, m_grabPoint, Qt::LeftButton, Qt::NoButton));
    QVERIFY(moveTo(label, m_grabPoint + QPoint(2, 3), Qt::LeftButton));
    QCOMPARE(m_window->pos(), startPosition + QPoint(2, 3));
}

QTEST_MAIN(TestDemoWindow)
#include "tst_demowindow.moc"
