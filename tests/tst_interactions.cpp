/*
 * Checks the launcher's wiring. setupInteractions retitles the window, gives buttons style sheets,
 * cursors and tooltips, fills the web view with the news page and starts a demo progress timer.
 * BareForm is the form as setupUi builds it and serves as the reference. WiredForm adds only the
 * wiring, with the test's own accent. Launcher, from the fixture, is the full start-up, and
 * several tests compare it against both. The timer tests find the timer through demoTimer and
 * drive it with clicks and QSignalSpy waits, not fixed sleeps.
 */
#include "launcher/interactions.h"
#include "launcher/newspage.h"
#include "launcherfixture.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QtTest>

#include <memory>

namespace {

// The exact sheet the wiring must give btnStartGame; every other themed push button gets
// pushSheet.
const QString startSheet = QStringLiteral(
    "QPushButton{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #f5d88e,stop:.48 "
    "#d7a74f,stop:1 #9e6c25);color:#24180d;border:1px solid #f1d393;font:bold 16px "
    "Tahoma;padding:2px;} QPushButton:hover{background:#ffe6a3;border:2px solid #fff0c0;} "
    "QPushButton:pressed{background:#aa7432;padding-top:5px;} "
    "QPushButton:disabled{background:#635641;color:#a69a80;}");
// Themed with the accent "#123456", so a verbatim insertion can be told apart.
const QString pushSheet = QStringLiteral(
    "QPushButton{background:#182323;color:#f4dfb3;border:1px solid #9e8252;font:bold 11px "
    "Tahoma;} QPushButton:hover{background:#465044;border:1px solid #123456;color:white;} "
    "QPushButton:pressed{background:#0b1417;padding-top:3px;}");
// The checked indicator carries the test accent as well, so the wiring's accent argument reaches
// the radio buttons too.
const QString radioSheet = QStringLiteral(
    "QRadioButton{color:#e0d4b8;background:transparent;font:10px Tahoma;spacing:5px;} "
    "QRadioButton::indicator{width:11px;height:11px;border:1px solid #a88b52;border-radius:6px;"
    "background:#142020;} QRadioButton::indicator:checked{background:#123456;} "
    "QRadioButton:hover{color:white;}");
const QString demoTooltip = QStringLiteral("Nhấn để trải nghiệm mô phỏng giao diện");

// The seven push buttons the wiring themes, each with a pointing-hand cursor and demoTooltip.
const char *const themedPushButtons[] = {"btnStartGame", "btnStartStop", "btnExit", "btnHide",
    "btnBatAuto", "btnOpenConfigDlg", "btnOpenAutoPK"};
// All eleven names are looked up as QAbstractButton, so the two bar captions are buttons in this
// form as well.
const char *const allButtons[] = {"btnStartGame", "btnStartStop", "btnExit", "btnHide",
    "btnBatAuto", "btnOpenConfigDlg", "btnOpenAutoPK", "lblCurrentProcess", "lblTotalProcess",
    "rbtnResolution1024", "rbtnResolution800"};

// The form as built, before any wiring: the reference for what the form gives.
struct BareForm
{
    QMainWindow window;
    Ui_Updater ui;
    // setupUi alone, with no wiring, so every widget carries only what the form itself sets.
    BareForm() { ui.setupUi(&window); }
};

// The form with only the wiring, and an accent of the test's choosing.
struct WiredForm : BareForm
{
    // Runs the wiring on a freshly built form, with the same accent the expected sheets contain.
    WiredForm() { setupInteractions(&window, &ui, QStringLiteral("#123456")); }
};

// Returns null when no button of that name exists under the window.
QAbstractButton *button(QWidget *window, const QString &name)
{
    return window->findChild<QAbstractButton *>(name);
}

} // namespace

class TestInteractions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wiringRetitlesTheWindow();
    void wiringThemesEachButton_data();
    void wiringThemesEachButton();
    void barCaptionsAreLeftAsTheFormMadeThem_data();
    void barCaptionsAreLeftAsTheFormMadeThem();
    void startUpKeepsEveryFormStyleSheet_data();
    void startUpKeepsEveryFormStyleSheet();
    void startUpKeepsTheWiringsCursorsAndTooltips_data();
    void startUpKeepsTheWiringsCursorsAndTooltips();
    void newsPageIsTheFixedPrecomposedHtml();
    void newsPanelShowsFourDelegatedLinksWithoutScrollBars();
    void demoTimerIsMarkedAndRunsAfterTheFirstTick();
    void demoTimerKeepsTheCycleGoing();
    void counterIsFreedWhenTheWindowIsDestroyed();
    void startButtonStopsAndRestartButtonResumes();
    void radioButtonsRunNoHandler();
    void exitButtonClosesTheWindow();
    void hideButtonMinimisesTheWindow();
};

void TestInteractions::initTestCase()
{
    addApplicationFonts();
}

void TestInteractions::wiringRetitlesTheWindow()
{
    WiredForm form;
    QCOMPARE(form.window.windowTitle(), QStringLiteral("AutoUpdate - Interactive Design Demo"));
}

void TestInteractions::wiringThemesEachButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("tooltip");

    // The start button has its own row with startSheet, and the loop skips it so it is not listed
    // a second time with pushSheet.
    QTest::newRow("start button") << "btnStartGame" << startSheet << demoTooltip;
    for (const char *name : themedPushButtons) {
        if (qstrcmp(name, "btnStartGame") != 0)
            QTest::newRow(name) << QString::fromLatin1(name) << pushSheet << demoTooltip;
    }
    // Radio buttons get the pointing cursor but no tooltip.
    QTest::newRow("radio 1024") << "rbtnResolution1024" << radioSheet << QString();
    QTest::newRow("radio 800") << "rbtnResolution800" << radioSheet << QString();
}

void TestInteractions::wiringThemesEachButton()
{
    QFETCH(QString, name);
    QFETCH(QString, sheet);
    QFETCH(QString, tooltip);

    WiredForm form;
    QAbstractButton *themed = button(&form.window, name);
    QVERIFY(themed);
    QCOMPARE(themed->styleSheet(), sheet);
    QCOMPARE(themed->toolTip(), tooltip);
    QCOMPARE(themed->cursor().shape(), Qt::PointingHandCursor);
}

void TestInteractions::barCaptionsAreLeftAsTheFormMadeThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("current") << "lblCurrentProcess";
    QTest::newRow("total") << "lblTotalProcess";
}

// The wiring must not restyle the bar captions. Neither the wiring nor the full start-up may set a
// cursor of its own on them (WA_SetCursor stays off) or give them a tooltip.
void TestInteractions::barCaptionsAreLeftAsTheFormMadeThem()
{
    QFETCH(QString, name);

    BareForm bare;
    WiredForm wired;
    Launcher launcher;
    QAbstractButton *before = button(&bare.window, name);
    QCOMPARE(button(&wired.window, name)->styleSheet(), before->styleSheet());
    for (QAbstractButton *after : {button(&wired.window, name), button(&launcher.window, name)}) {
        QVERIFY(!after->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(after->cursor().shape(), before->cursor().shape());
        QCOMPARE(after->toolTip(), QString());
    }
}

void TestInteractions::startUpKeepsEveryFormStyleSheet_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : allButtons)
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Full start-up must show the form's own sheet on every button. The next test shows it keeps the
// wiring's cursors and tooltips all the same.
void TestInteractions::startUpKeepsEveryFormStyleSheet()
{
    QFETCH(QString, name);

    BareForm bare;
    Launcher launcher;
    const QString formSheet = button(&bare.window, name)->styleSheet();
    // A non-empty reference keeps the comparison from passing merely because both sheets are
    // empty.
    QVERIFY(!formSheet.isEmpty());
    QCOMPARE(button(&launcher.window, name)->styleSheet(), formSheet);
}

void TestInteractions::startUpKeepsTheWiringsCursorsAndTooltips_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : themedPushButtons)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestInteractions::startUpKeepsTheWiringsCursorsAndTooltips()
{
    QFETCH(QString, name);

    Launcher launcher;
    QAbstractButton *themed = button(&launcher.window, name);
    QCOMPARE(themed->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(themed->toolTip(), demoTooltip);
}

void TestInteractions::newsPageIsTheFixedPrecomposedHtml()
{
    const QString expected = QStringLiteral(
        "<html><head><meta charset='utf-8'><style>body{margin:0;background:#101a1b;"
        "color:#ead9b8;font:12px Tahoma;}a{display:block;padding:9px 8px;color:#e4d5b5;"
        "text-decoration:none;border-bottom:1px solid #38433c;}a:hover{background:#36483e;"
        "color:#fff0c0;}small{float:right;color:#9ca99d;font-size:10px;}b{color:#d5b879;"
        "margin-right:6px;}p{margin:7px 8px;color:#8c9c91;font-size:10px;}</style></head><body>"
        "<a href='demo:news1'><small>08/11</small><b>◆</b>Khai mở tính năng Liên Đấu</a>"
        "<a href='demo:news2'><small>08/11</small><b>◆</b>Lịch Công Thành Chiến tuần này</a>"
        "<a href='demo:news3'><small>07/11</small><b>◆</b>Quà tặng tân thủ · Giftcode</a>"
        "<a href='demo:news4'><small>06/11</small><b>◆</b>Hướng dẫn tải và cài đặt</a>"
        "<p>DEMO GIAO DIỆN · Không kết nối máy chủ</p></body></html>");
    // The length and the NFC check catch changes the split comparison could hide, such as an
    // accented letter stored decomposed, which looks the same when shown.
    const QString html = newsHtml();
    QCOMPARE(html.size(), 776);
    QCOMPARE(html.normalized(QString::NormalizationForm_C), html);
    // Compared link by link, so a failure shows the entry a reader would see changed.
    const QString link = QStringLiteral("<a ");
    // Splitting at "<a " gives the head first, then one piece per link; the last piece also holds
    // the closing note.
    QCOMPARE(html.split(link), expected.split(link));
}

void TestInteractions::newsPanelShowsFourDelegatedLinksWithoutScrollBars()
{
    WiredForm form;
    QWebPage *page = form.ui.webView->page();
    QWebFrame *frame = page->mainFrame();

    // The page loads after the form is built, so the test waits until the last of the four links
    // has appeared.
    QTRY_VERIFY(!frame->findFirstElement(QStringLiteral("a[href='demo:news4']")).isNull());
    QStringList hrefs;
    const auto links = frame->findAllElements(QStringLiteral("a"));
    for (const QWebElement &link : links)
        hrefs.append(link.attribute(QStringLiteral("href")));
    QCOMPARE(hrefs,
        QStringList({QStringLiteral("demo:news1"), QStringLiteral("demo:news2"),
            QStringLiteral("demo:news3"), QStringLiteral("demo:news4")}));
    QVERIFY(frame->toPlainText().contains(QStringLiteral("Hướng dẫn tải và cài đặt")));
    // With DelegateAllLinks, clicking a demo: link emits linkClicked instead of loading the link
    // in the view.
    QCOMPARE(page->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    QCOMPARE(frame->scrollBarPolicy(Qt::Vertical), Qt::ScrollBarAlwaysOff);
    QCOMPARE(frame->scrollBarPolicy(Qt::Horizontal), Qt::ScrollBarAlwaysOff);
}

// The timer is a child of the window with no object name, found by its marker property. It repeats
// every 90 ms, and after wiring the labels and both bars show the state the first tick sets.
void TestInteractions::demoTimerIsMarkedAndRunsAfterTheFirstTick()
{
    WiredForm form;
    QTimer *timer = demoTimer(&form.window);
    QVERIFY(timer);
    QCOMPARE(timer->parent(), &form.window);
    QCOMPARE(timer->objectName(), QString());
    QCOMPARE(timer->property("kavrinDemoProgress"), QVariant(true));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 90);
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(form.ui.lblUpdateMsg1->text(), QStringLiteral("Đang kết nối máy chủ cập nhật…"));
    QCOMPARE(form.ui.lblUpdateMsg2->text(), QStringLiteral("Đang kiểm tra phiên bản client"));
    QCOMPARE(form.ui.downloadProgress_Total->value(), 0);
    QCOMPARE(form.ui.downloadProgress_Current->value(), 0);
}

void TestInteractions::demoTimerKeepsTheCycleGoing()
{
    WiredForm form;
    // Each wait returns right after one tick has run, whatever the machine's speed.
    QSignalSpy ticks(demoTimer(&form.window), &QTimer::timeout);
    // The first tick came from the wiring itself, so the timer's first shows phase 1.
    QVERIFY(ticks.wait());
    QCOMPARE(form.ui.downloadProgress_Current->value(), 7);
    QVERIFY(ticks.wait());
    QCOMPARE(form.ui.downloadProgress_Current->value(), 14);
}

void TestInteractions::counterIsFreedWhenTheWindowIsDestroyed()
{
    // Only the sanitizer build can fail this: it reports a leaked or twice-freed counter.
    auto form = std::make_unique<WiredForm>();
    // The timer is a child of the window, so destroying the form must destroy it exactly once.
    QSignalSpy destroyed(demoTimer(&form->window), &QObject::destroyed);
    form.reset();
    QCOMPARE(destroyed.count(), 1);
}

// The start button stops the timer and shows the welcome line. btnStartStop restarts the cycle
// from the beginning: the connecting line is back and the current bar is at 0.
void TestInteractions::startButtonStopsAndRestartButtonResumes()
{
    WiredForm form;
    QTimer *timer = demoTimer(&form.window);

    QTest::mouseClick(form.ui.btnStartGame, Qt::LeftButton);
    QVERIFY(!timer->isActive());
    QCOMPARE(
        form.ui.lblUpdateMsg1->text(), QStringLiteral("Chào mừng anh hùng bước vào giang hồ!"));

    QTest::mouseClick(form.ui.btnStartStop, Qt::LeftButton);
    QVERIFY(timer->isActive());
    QCOMPARE(form.ui.lblUpdateMsg1->text(), QStringLiteral("Đang kết nối máy chủ cập nhật…"));
    QCOMPARE(form.ui.downloadProgress_Current->value(), 0);
}

// With the timer stopped first, any handler on the radio buttons would show up as a changed label,
// a changed title or a restarted timer.
void TestInteractions::radioButtonsRunNoHandler()
{
    WiredForm form;
    QTimer *timer = demoTimer(&form.window);
    QTest::mouseClick(form.ui.btnStartGame, Qt::LeftButton);
    const QString line1 = form.ui.lblUpdateMsg1->text();
    const QString line2 = form.ui.lblUpdateMsg2->text();

    form.ui.rbtnResolution1024->click();
    form.ui.rbtnResolution800->click();

    QVERIFY(form.ui.rbtnResolution800->isChecked());
    QVERIFY(!timer->isActive());
    QCOMPARE(form.ui.lblUpdateMsg1->text(), line1);
    QCOMPARE(form.ui.lblUpdateMsg2->text(), line2);
    QCOMPARE(form.window.windowTitle(), QStringLiteral("AutoUpdate - Interactive Design Demo"));
}

void TestInteractions::exitButtonClosesTheWindow()
{
    Launcher launcher;
    launcher.window.show();
    // The window must be shown and exposed first, or a window that was never visible would pass
    // the check without any click.
    QVERIFY(QTest::qWaitForWindowExposed(&launcher.window));

    QTest::mouseClick(launcher.ui.btnExit, Qt::LeftButton);
    QVERIFY(!launcher.window.isVisible());
}

void TestInteractions::hideButtonMinimisesTheWindow()
{
    Launcher launcher;
    launcher.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&launcher.window));

    QTest::mouseClick(launcher.ui.btnHide, Qt::LeftButton);
    QVERIFY(launcher.window.isMinimized());
}

QTEST_MAIN(TestInteractions)
#include "tst_interactions.moc"
