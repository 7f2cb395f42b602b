/*
 * Drives the demo update cycle's handlers by hand on a bare Updater form and checks what each
 * leaves on the labels, bars, counter and timer. advanceDemoProgress returns a callable that
 * renders the stage for the counter's current value and then adds one. restartDemoProgress returns
 * one that resets the counter, ticks once at once and starts the timer. enterGameDemo returns one
 * that stops the timer, writes the welcome lines and raises a toast. The counter is shared through
 * a pointer, so a callable built earlier sees later writes to it, and a final test compares each
 * tick's screen against a twin painted whole.
 */
#include "launcher/updatecycle.h"
#include "screenfixture.h"
#include "timeouts.h"
#include "ui_updater.h"

#include <QLocale>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Status lines the handlers are expected to write for each fixed stage; the tests compare them
// character for character, so every dot and diacritic must match.
const QString connectingLine1 = QStringLiteral("Đang kết nối máy chủ cập nhật…");
const QString connectingLine2 = QStringLiteral("Đang kiểm tra phiên bản client");
const QString verifyingLine1 = QStringLiteral("Đang kiểm tra dữ liệu…");
const QString verifyingLine2 = QStringLiteral("Xác minh tập tin hoàn tất");
const QString readyLine1 = QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game");
const QString readyLine2 = QStringLiteral("Bản trình diễn · Kéo nền để di chuyển");
const QString welcomeLine1 = QStringLiteral("Chào mừng anh hùng bước vào giang hồ!");
const QString welcomeLine2 = QStringLiteral("DEMO · Không khởi chạy game thật");
const QString enterGameToast = QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại");

// The form alone, without the wiring, so each handler is driven by hand.
struct Form
{
    QMainWindow window;
    Ui_Updater ui;
    // A new QTimer is inactive, so every isActive check sees only what the test and the handlers
    // under test did to it; parenting it to the window deletes it with the form.
    QTimer *timer = new QTimer(&window);
    // setupUi creates every widget the handlers write to; the ui pointers are not usable before it
    // runs.
    Form() { ui.setupUi(&window); }
};

// Records each toast the enter-game handler raises, with the widget it is anchored to, so a test
// can check both after the call.
struct ToastCall
{
    QWidget *anchor;
    QString text;
};

} // namespace

// QtTest runs these slots in declaration order and calls cleanup after each one.
class TestUpdateCycle : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void eachPhaseShowsItsStage_data();
    void eachPhaseShowsItsStage();
    void tickKeepsTheStartButtonEnabled();
    void speedKeepsItsPointAndDecimalUnderACommaLocale();
    void restartMidCycleShowsPhaseZeroAtOnceAndRuns();
    void restartAfterEnteringTheGameRunsTheCycleAgain();
    void enterGameStopsTheCycleAndKeepsTheBars();
    void secondEnterGameGreetsAgainWithTheTimerStopped();
    void timerTicksAdvanceTheCycle();
    void everyTickReachesTheScreenWhole();
};

// Restores the C locale after every test, because speedKeepsItsPointAndDecimalUnderACommaLocale
// makes German the process default and later tests would otherwise format under it.
void TestUpdateCycle::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestUpdateCycle::eachPhaseShowsItsStage_data()
{
    // counter is the value before the tick; the other columns are what the form must show after
    // that one tick.
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("current");

    // The first and last tick of every stage and of every package, the speed at
    // both ends of its sawtooth and at whole numbers, and the wrap into the next
    // cycle, which shows the phase and not the ever-growing counter.
    QTest::newRow("first tick connects") << 0 << connectingLine1 << connectingLine2 << 0 << 0;
    // The rows fit current = phase × 7 mod 101, with phase = counter mod 330: 1 → 7, 14 → 98, 15 →
    // 105 − 101 = 4, 19 → 133 − 101 = 32.
    QTest::newRow("second tick") << 1 << connectingLine1 << connectingLine2 << 0 << 7;
    QTest::newRow("current bar near full") << 14 << connectingLine1 << connectingLine2 << 7 << 98;
    QTest::newRow("current bar wraps") << 15 << connectingLine1 << connectingLine2 << 7 << 4;
    // In connecting and download the total bar is phase / 2 rounded down: 19 → 9, 20 → 10, 199 →
    // 99.
    QTest::newRow("last connecting tick") << 19 << connectingLine1 << connectingLine2 << 9 << 32;
    // Download spans phases 20 to 199; the package follows phase / 45 taken mod 4: 20 → 0 world,
    // 45 → skills, 90 → interface, 135 → battle, and 180 → 4 mod 4 = 0 world again. The percentage
    // equals the total bar.
    QTest::newRow("download starts with world")
        << 20 << QStringLiteral("Đang tải: data/world.pak")
        << QStringLiteral("10%  ·  10.4 MB/s  ·  DEMO") << 10 << 39;
    // Speed is 8.4 + (phase mod 32) × 0.1: 31 → 8.4 + 3.1 = 11.5 at the top, then 32 → 0 → 8.4 at
    // the bottom; 20 → 10.4.
    QTest::newRow("speed at its top") << 31 << QStringLiteral("Đang tải: data/world.pak")
                                      << QStringLiteral("15%  ·  11.5 MB/s  ·  DEMO") << 15 << 15;
    QTest::newRow("speed falls back to its bottom")
        << 32 << QStringLiteral("Đang tải: data/world.pak")
        << QStringLiteral("16%  ·  8.4 MB/s  ·  DEMO") << 16 << 22;
    // 38 mod 32 = 6 gives 8.4 + 0.6 = 9.0, which must still print one decimal, not as 9.
    QTest::newRow("whole speed 9 keeps its decimal")
        << 38 << QStringLiteral("Đang tải: data/world.pak")
        << QStringLiteral("19%  ·  9.0 MB/s  ·  DEMO") << 19 << 64;
    QTest::newRow("last world tick") << 44 << QStringLiteral("Đang tải: data/world.pak")
                                     << QStringLiteral("22%  ·  9.6 MB/s  ·  DEMO") << 22 << 5;
    QTest::newRow("skills package") << 45 << QStringLiteral("Đang tải: data/skills.pak")
                                    << QStringLiteral("22%  ·  9.7 MB/s  ·  DEMO") << 22 << 12;
    QTest::newRow("whole speed 10 keeps its decimal")
        << 48 << QStringLiteral("Đang tải: data/skills.pak")
        << QStringLiteral("24%  ·  10.0 MB/s  ·  DEMO") << 24 << 33;
    QTest::newRow("whole speed 11 keeps its decimal")
        << 58 << QStringLiteral("Đang tải: data/skills.pak")
        << QStringLiteral("29%  ·  11.0 MB/s  ·  DEMO") << 29 << 2;
    QTest::newRow("last skills tick") << 89 << QStringLiteral("Đang tải: data/skills.pak")
                                      << QStringLiteral("44%  ·  10.9 MB/s  ·  DEMO") << 44 << 17;
    QTest::newRow("interface package") << 90 << QStringLiteral("Đang tải: ui/interface.pak")
                                       << QStringLiteral("45%  ·  11.0 MB/s  ·  DEMO") << 45 << 24;
    QTest::newRow("interface package midway")
        << 100 << QStringLiteral("Đang tải: ui/interface.pak")
        << QStringLiteral("50%  ·  8.8 MB/s  ·  DEMO") << 50 << 94;
    QTest::newRow("last interface tick") << 134 << QStringLiteral("Đang tải: ui/interface.pak")
                                         << QStringLiteral("67%  ·  9.0 MB/s  ·  DEMO") << 67 << 29;
    QTest::newRow("battle package") << 135 << QStringLiteral("Đang tải: sound/battle.pak")
                                    << QStringLiteral("67%  ·  9.1 MB/s  ·  DEMO") << 67 << 36;
    QTest::newRow("last battle tick") << 179 << QStringLiteral("Đang tải: sound/battle.pak")
                                      << QStringLiteral("89%  ·  10.3 MB/s  ·  DEMO") << 89 << 41;
    QTest::newRow("world package again")
        << 180 << QStringLiteral("Đang tải: data/world.pak")
        << QStringLiteral("90%  ·  10.4 MB/s  ·  DEMO") << 90 << 48;
    QTest::newRow("last speed top of the download")
        << 191 << QStringLiteral("Đang tải: data/world.pak")
        << QStringLiteral("95%  ·  11.5 MB/s  ·  DEMO") << 95 << 24;
    QTest::newRow("last speed bottom of the download")
        << 192 << QStringLiteral("Đang tải: data/world.pak")
        << QStringLiteral("96%  ·  8.4 MB/s  ·  DEMO") << 96 << 31;
    QTest::newRow("last download tick") << 199 << QStringLiteral("Đang tải: data/world.pak")
                                        << QStringLiteral("99%  ·  9.1 MB/s  ·  DEMO") << 99 << 80;
    // Verification runs from phase 200 to 224 and ready from 225 to 329; in both, the bars stay
    // full at 100.
    QTest::newRow("verification starts") << 200 << verifyingLine1 << verifyingLine2 << 100 << 100;
    QTest::newRow("last verification tick")
        << 224 << verifyingLine1 << verifyingLine2 << 100 << 100;
    QTest::newRow("ready") << 225 << readyLine1 << readyLine2 << 100 << 100;
    QTest::newRow("last tick of the cycle") << 329 << readyLine1 << readyLine2 << 100 << 100;
    // 330 mod 330 = 0, so the display starts over while the counter keeps growing: 430 → phase
    // 100, 659 → 329, 660 → 0.
    QTest::newRow("cycle wraps to connecting")
        << 330 << connectingLine1 << connectingLine2 << 0 << 0;
    QTest::newRow("second tick of the next cycle")
        << 331 << connectingLine1 << connectingLine2 << 0 << 7;
    QTest::newRow("next cycle downloads as the first")
        << 430 << QStringLiteral("Đang tải: ui/interface.pak")
        << QStringLiteral("50%  ·  8.8 MB/s  ·  DEMO") << 50 << 94;
    QTest::newRow("last tick of the next cycle") << 659 << readyLine1 << readyLine2 << 100 << 100;
    QTest::newRow("next cycle wraps to connecting")
        << 660 << connectingLine1 << connectingLine2 << 0 << 0;
}

void TestUpdateCycle::eachPhaseShowsItsStage()
{
    QFETCH(int, counter);
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(int, total);
    QFETCH(int, current);

    // A fresh form for each row, so no earlier row's text or bar value can satisfy the compares.
    Form form;
    const int before = counter;
    // One call renders the stage for the fetched counter, then adds one; row 0 shows phase 0 and
    // leaves the counter at 1.
    advanceDemoProgress(&form.ui, &counter)();

    QCOMPARE(form.ui.lblUpdateMsg1->text(), line1);
    QCOMPARE(form.ui.lblUpdateMsg2->text(), line2);
    QCOMPARE(form.ui.downloadProgress_Total->value(), total);
    QCOMPARE(form.ui.downloadProgress_Current->value(), current);
    QCOMPARE(counter, before + 1);
}

void TestUpdateCycle::tickKeepsTheStartButtonEnabled()
{
    Form form;
    // Counter 120 is in the download stage; the tick must enable the start button even when it was
    // disabled beforehand.
    form.ui.btnStartGame->setEnabled(false);
    int counter = 120;
    advanceDemoProgress(&form.ui, &counter)();
    QVERIFY(form.ui.btnStartGame->isEnabled());
}

void TestUpdateCycle::speedKeepsItsPointAndDecimalUnderACommaLocale()
{
    // German formats 10.0 as 10,0; this first compare proves the locale took effect, so the label
    // check below really tests that the speed ignores the default locale.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(QLocale().toString(10.0, 'f', 1), QStringLiteral("10,0"));

    Form form;
    // 48 mod 32 = 16 gives 8.4 + 1.6 = 10.0, a whole speed, where a locale-dependent decimal mark
    // would show.
    int counter = 48;
    advanceDemoProgress(&form.ui, &counter)();
    QCOMPARE(form.ui.lblUpdateMsg2->text(), QStringLiteral("24%  ·  10.0 MB/s  ·  DEMO"));
}

void TestUpdateCycle::restartMidCycleShowsPhaseZeroAtOnceAndRuns()
{
    Form form;
    int counter = 0;
    // Built with the counter at 0 but reading it through the pointer, so setting 100 afterwards
    // makes the tick render phase 100 and moves the total bar to 50, away from the zeros the
    // restart must bring back.
    const auto advance = advanceDemoProgress(&form.ui, &counter);
    counter = 100;
    advance();
    QCOMPARE(form.ui.downloadProgress_Total->value(), 50);

    // Restart sets the counter back, ticks once at once, which leaves the counter at 1 with the
    // connecting text and both bars at 0, and starts the timer at 90 ms, so phase 0 shows without
    // waiting one interval.
    restartDemoProgress(&counter, form.timer, advance)();

    QCOMPARE(form.ui.lblUpdateMsg1->text(), connectingLine1);
    QCOMPARE(form.ui.lblUpdateMsg2->text(), connectingLine2);
    QCOMPARE(form.ui.downloadProgress_Total->value(), 0);
    QCOMPARE(form.ui.downloadProgress_Current->value(), 0);
    QCOMPARE(counter, 1);
    QVERIFY(form.timer->isActive());
    QCOMPARE(form.timer->interval(), 90);
}

void TestUpdateCycle::restartAfterEnteringTheGameRunsTheCycleAgain()
{
    Form form;
    int counter = 57;
    const auto advance = advanceDemoProgress(&form.ui, &counter);
    form.timer->start(90);
    // The toast does nothing here: this test only needs entering the game to stop the timer, so
    // the restart below can be seen to start it again from counter 1 rather than resume at 57.
    enterGameDemo(&form.ui, form.timer, [](QWidget *, const QString &) {})();
    QVERIFY(!form.timer->isActive());

    restartDemoProgress(&counter, form.timer, advance)();

    QVERIFY(form.timer->isActive());
    QCOMPARE(counter, 1);
    QCOMPARE(form.ui.lblUpdateMsg1->text(), connectingLine1);
}

void TestUpdateCycle::enterGameStopsTheCycleAndKeepsTheBars()
{
    Form form;
    int counter = 100;
    // The tick at phase 100 leaves the bars at 50 and 94 and the counter at 101; entering the game
    // must change none of them.
    advanceDemoProgress(&form.ui, &counter)();
    form.timer->start(90);
    QVector<ToastCall> toasts;
    const Toast recordToast = [&toasts](QWidget *anchor, const QString &text) {
        toasts.append({anchor, text});
    };

    // Expected to stop the timer, replace both status lines with the welcome text and raise one
    // toast anchored to the start button.
    enterGameDemo(&form.ui, form.timer, recordToast)();

    QVERIFY(!form.timer->isActive());
    QCOMPARE(counter, 101);
    QCOMPARE(form.ui.downloadProgress_Total->value(), 50);
    QCOMPARE(form.ui.downloadProgress_Current->value(), 94);
    QCOMPARE(form.ui.lblUpdateMsg1->text(), welcomeLine1);
    QCOMPARE(form.ui.lblUpdateMsg2->text(), welcomeLine2);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().anchor, form.ui.btnStartGame);
    QCOMPARE(toasts.first().text, enterGameToast);
}

void TestUpdateCycle::secondEnterGameGreetsAgainWithTheTimerStopped()
{
    Form form;
    form.timer->start(90);
    QStringList toastTexts;
    const auto enterGame = enterGameDemo(&form.ui, form.timer,
        [&toastTexts](QWidget *, const QString &text) { toastTexts.append(text); });
    enterGame();
    // Clearing the lines makes the second call prove it writes them again instead of leaning on
    // the first call's text.
    form.ui.lblUpdateMsg1->clear();
    form.ui.lblUpdateMsg2->clear();

    // The timer is already stopped, so this call must handle an inactive timer and still raise a
    // second toast.
    enterGame();

    QVERIFY(!form.timer->isActive());
    QCOMPARE(form.ui.lblUpdateMsg1->text(), welcomeLine1);
    QCOMPARE(form.ui.lblUpdateMsg2->text(), welcomeLine2);
    QCOMPARE(toastTexts, QStringList({enterGameToast, enterGameToast}));
}

void TestUpdateCycle::timerTicksAdvanceTheCycle()
{
    Form form;
    int counter = 0;
    const auto advance = advanceDemoProgress(&form.ui, &counter);
    // Connected here, before the spy; slots run in connection order, so by the time the spy's wait
    // returns the tick has already run.
    connect(form.timer, &QTimer::timeout, this, advance);
    QSignalSpy ticks(form.timer, &QTimer::timeout);

    restartDemoProgress(&counter, form.timer, advance)();
    QVERIFY(ticks.wait(eventTimeoutMs));

    // Restart's immediate tick makes 1 and the one timeout makes 2, so a timeout that advanced
    // more than once would fail here; current 7 is phase 1 × 7, rendered on that timeout.
    QCOMPARE(counter, 2);
    QCOMPARE(form.ui.downloadProgress_Current->value(), 7);
}

void TestUpdateCycle::everyTickReachesTheScreenWhole()
{
    Form form;
    form.window.show();
    // Waits for the window to be exposed so that screen reads start from a painted window.
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));
    // A twin never shown, given the same state through Qt alone: painted whole,
    // it is what the screen must show once a tick's repaint is done.
    Form twin;
    const Ui_Updater &ui = form.ui;
    // From the download, where both bars and the speed change tick by tick, into
    // verification, where the bars stop.
    int counter = 180;
    const auto advance = advanceDemoProgress(&form.ui, &counter);

    // Ticks phases 180 to 204: the counter is 181 after the first advance and the loop stops once
    // it reaches 205.
    while (counter < 205) {
        advance();
        // Only what a tick can change is copied, through plain Qt setters, so any difference left
        // on screen comes from how the handler's writes were repainted.
        twin.ui.downloadProgress_Total->setValue(ui.downloadProgress_Total->value());
        twin.ui.downloadProgress_Current->setValue(ui.downloadProgress_Current->value());
        twin.ui.lblUpdateMsg1->setText(ui.lblUpdateMsg1->text());
        twin.ui.lblUpdateMsg2->setText(ui.lblUpdateMsg2->text());
        twin.ui.btnStartGame->setEnabled(ui.btnStartGame->isEnabled());
        const QImage expected = wholeWindowPaint(&twin.window);
        // qWaitFor retries until the screen equals the twin's full paint or eventTimeoutMs passes,
        // so a repaint may arrive late but must end up complete.
        const bool shown = QTest::qWaitFor(
            [&form, &expected] { return shownOnScreen(&form.window) == expected; }, eventTimeoutMs);
        QVERIFY2(shown, qPrintable(QStringLiteral("tick %1 left stale pixels").arg(counter)));
    }
}

QTEST_MAIN(TestUpdateCycle)
#include "tst_updatecycle.moc"
