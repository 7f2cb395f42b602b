/*
 * Drives the launcher's options dialog through its settings button. Since exec() blocks inside the
 * click, each test first arms whenDialogOpens, whose timer finds the modal QDialog from inside its
 * loop, records it into a DialogSeen and closes it; only then does the test click. The tests check
 * what the dialog shows, that each way out ends it, that the options go back to their defaults on
 * each opening, that the launcher's visible state stays as it was, and that the demo timer keeps
 * ticking while the dialog is up.
 */
#include "launcherfixture.h"
#include "timeouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Each value maps to one way of closing in everyWayOutClosesTheDialog; that test's switch must
// gain a case for any value added here.
enum class WayOut { OkButton, EscapeKey, CloseButton };

// What one opening of the dialog showed, read while it was up.
struct DialogSeen
{
    bool opened = false;
    bool modal = false;
    QWidget *parent = nullptr;
    QString title;
    QString styleSheet;
    QStringList texts;
    // One entry per direct QCheckBox child, in child order.
    QList<bool> checked;
    // Stays -1 until the dialog's finished signal arrives, so a dialog that never finished is told
    // apart from any QDialog result code.
    int result = -1;
};

// exec() blocks the click that opens the dialog, so the dialog is driven from
// a timer that fires inside its modal loop.
void whenDialogOpens(QObject *context, const std::function<void(QDialog *)> &drive)
{
    // Polls every 20 ms until a modal QDialog is active. The timer belongs to context, so it stops
    // firing once context is destroyed. drive is captured by copy, because the caller's function
    // object is a temporary gone before the timer fires.
    QTimer::singleShot(20, context, [context, drive] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            drive(dialog);
        else
            whenDialogOpens(context, drive);
    });
}

void record(QDialog *dialog, DialogSeen *seen)
{
    seen->opened = true;
    seen->modal = dialog->isModal();
    seen->parent = dialog->parentWidget();
    seen->title = dialog->windowTitle();
    seen->styleSheet = dialog->styleSheet();
    // Child order is the order the widgets went into the layout.
    const auto children = dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // A QCheckBox is also a QAbstractButton, so each check box adds its text to texts as well as
    // its state to checked; this is why texts lists the option labels among the others.
    for (QWidget *child : children) {
        if (auto *label = qobject_cast<QLabel *>(child))
            seen->texts.append(label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(child))
            seen->texts.append(button->text());
        if (auto *box = qobject_cast<QCheckBox *>(child))
            seen->checked.append(box->isChecked());
    }
    // The connection has the dialog as its context and goes with it; seen must outlive the dialog,
    // which holds here because exec() returns only after the dialog is done.
    QObject::connect(
        dialog, &QDialog::finished, dialog, [seen](int result) { seen->result = result; });
}

void clickOk(QDialog *dialog)
{
    // findChild takes the first QPushButton below the dialog; the check boxes are not
    // QPushButtons, so the only match in this dialog is its OK button.
    QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
}

// Opens the dialog with a click on its button, notes what it shows and accepts it.
DialogSeen openRecordAndAccept(QObject *context, Launcher *launcher)
{
    DialogSeen seen;
    // seen is captured by reference and filled inside the click below, because exec() runs the
    // timer's handler before mouseClick returns.
    whenDialogOpens(context, [&seen](QDialog *dialog) {
        record(dialog, &seen);
        clickOk(dialog);
    });
    QTest::mouseClick(launcher->ui.btnOpenConfigDlg, Qt::LeftButton);
    return seen;
}

void toggleBothOptions(QDialog *dialog)
{
    // Every QCheckBox below the dialog, not only direct children, is clicked once, which flips its
    // state: defaults {true, false} become {false, true}.
    const auto boxes = dialog->findChildren<QCheckBox *>();
    for (QCheckBox *box : boxes)
        box->click();
}

} // namespace

// Registers WayOut with the meta-type system, which QTest::addColumn and QFETCH need for a custom
// type.
Q_DECLARE_METATYPE(WayOut)

class TestOptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settingsButtonOpensTheDemoDialog();
    void everyWayOutClosesTheDialog_data();
    void everyWayOutClosesTheDialog();
    void reopeningShowsTheDefaultOptionsAgain();
    void dialogLeavesTheLauncherAsItWas();
    void simulatedUpdateKeepsTickingBehindTheDialog();
};

void TestOptionsDialog::initTestCase()
{
    // initTestCase runs once before the first test function, so every test below sees what the
    // fixture adds.
    addApplicationFonts();
}

void TestOptionsDialog::settingsButtonOpensTheDemoDialog()
{
    Launcher launcher;
    launcher.window.show();
    const DialogSeen seen = openRecordAndAccept(this, &launcher);

    QVERIFY(seen.opened);
    QVERIFY(seen.modal);
    QCOMPARE(seen.parent, &launcher.window);
    QCOMPARE(seen.title, QStringLiteral("Tùy chọn · Demo"));
    QCOMPARE(seen.texts,
        QStringList({QStringLiteral("THIẾT LẬP TRÌNH DIỄN"), QStringLiteral("Âm thanh giao diện"),
            QStringLiteral("Tự động vào game sau cập nhật"),
            QStringLiteral("Các tùy chọn chỉ minh họa, không ghi cấu hình game."),
            QStringLiteral("Đồng ý")}));
    // The first option starts ticked and the second unticked.
    QCOMPARE(seen.checked, QList<bool>({true, false}));
    QCOMPARE(seen.styleSheet,
        QStringLiteral("QDialog{background:#182426;} QLabel,QCheckBox{color:#ecdbb2;"
                       "padding:8px;} QPushButton{padding:10px;background:#b98c42;"
                       "color:#181a16;}"));
}

void TestOptionsDialog::everyWayOutClosesTheDialog_data()
{
    QTest::addColumn<WayOut>("way");
    QTest::addColumn<int>("result");

    QTest::newRow("ok button") << WayOut::OkButton << int(QDialog::Accepted);
    QTest::newRow("escape key") << WayOut::EscapeKey << int(QDialog::Rejected);
    QTest::newRow("window close") << WayOut::CloseButton << int(QDialog::Rejected);
}

void TestOptionsDialog::everyWayOutClosesTheDialog()
{
    QFETCH(WayOut, way);
    QFETCH(int, result);

    Launcher launcher;
    launcher.window.show();
    DialogSeen seen;
    whenDialogOpens(this, [&seen, way](QDialog *dialog) {
        record(dialog, &seen);
        switch (way) {
        case WayOut::OkButton:
            clickOk(dialog);
            break;
        case WayOut::EscapeKey:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case WayOut::CloseButton:
            dialog->close();
            break;
        }
    });

    QTest::mouseClick(launcher.ui.btnOpenConfigDlg, Qt::LeftButton);

    QVERIFY(seen.opened);
    // The OK button must give Accepted; both the Escape key and closing the window must give
    // Rejected.
    QCOMPARE(seen.result, result);
    // No modal dialog may be left active after the click returns.
    QVERIFY(!qobject_cast<QDialog *>(QApplication::activeModalWidget()));
    // No QDialog may remain a child of the window either, so a closed dialog is not kept around
    // hidden.
    QVERIFY(launcher.window.findChildren<QDialog *>().isEmpty());
}

void TestOptionsDialog::reopeningShowsTheDefaultOptionsAgain()
{
    Launcher launcher;
    launcher.window.show();
    DialogSeen toggled;
    whenDialogOpens(this, [&toggled](QDialog *dialog) {
        // Toggled before being recorded, so toggled.checked shows the flipped states and proves
        // the clicks took effect before OK.
        toggleBothOptions(dialog);
        record(dialog, &toggled);
        clickOk(dialog);
    });
    QTest::mouseClick(launcher.ui.btnOpenConfigDlg, Qt::LeftButton);
    QCOMPARE(toggled.checked, QList<bool>({false, true}));

    // A second opening on the same launcher must show the defaults again, so nothing from the
    // first opening's changes is kept.
    const DialogSeen seen = openRecordAndAccept(this, &launcher);

    QVERIFY(seen.opened);
    QCOMPARE(seen.checked, QList<bool>({true, false}));
}

void TestOptionsDialog::dialogLeavesTheLauncherAsItWas()
{
    Launcher launcher;
    launcher.window.show();
    // Entering the game stops the cycle, so nothing else moves the texts.
    QTest::mouseClick(launcher.ui.btnStartGame, Qt::LeftButton);
    // Captures the window title, every label's text, every button's text and checked state, and
    // both progress values, so a dialog that changed any of them fails the comparison.
    const auto snapshot = [&launcher] {
        QStringList state {launcher.window.windowTitle()};
        const auto labels = launcher.ui.centralWidget->findChildren<QLabel *>();
        for (QLabel *label : labels)
            state.append(label->text());
        const auto buttons = launcher.ui.centralWidget->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : buttons)
            state << button->text() << QString::number(button->isChecked());
        state << QString::number(launcher.ui.downloadProgress_Total->value())
              << QString::number(launcher.ui.downloadProgress_Current->value());
        return state;
    };
    const QStringList before = snapshot();
    const QPoint position = launcher.window.pos();
    bool opened = false;
    whenDialogOpens(this, [&opened](QDialog *dialog) {
        opened = true;
        toggleBothOptions(dialog);
        clickOk(dialog);
    });

    QTest::mouseClick(launcher.ui.btnOpenConfigDlg, Qt::LeftButton);

    QVERIFY(opened);
    QCOMPARE(snapshot(), before);
    QCOMPARE(launcher.window.pos(), position);
    // The cycle that the Start click stopped must still be stopped after the dialog closes.
    QVERIFY(!demoTimer(&launcher.window)->isActive());
}

void TestOptionsDialog::simulatedUpdateKeepsTickingBehindTheDialog()
{
    Launcher launcher;
    launcher.window.show();
    QTimer *timer = demoTimer(&launcher.window);
    bool tickedWhileOpen = false;
    whenDialogOpens(this, [&tickedWhileOpen, timer](QDialog *dialog) {
        // QSignalSpy::wait spins an event loop inside the dialog's modal loop for up to
        // eventTimeoutMs and returns true at the first timeout signal, so a tick proves the timer
        // runs while the dialog is up.
        QSignalSpy ticks(timer, &QTimer::timeout);
        tickedWhileOpen = ticks.wait(eventTimeoutMs);
        clickOk(dialog);
    });

    QTest::mouseClick(launcher.ui.btnOpenConfigDlg, Qt::LeftButton);

    QVERIFY(tickedWhileOpen);
    // The timer must still be running once the dialog has closed.
    QVERIFY(timer->isActive());
}

QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
