#include "childprocess.h"
#include "timeouts.h"
#include "xdotool.h"

#include <QProcess>
#include <QRect>
#include <QtTest>

namespace {

const QString launcherTitle = QStringLiteral("AutoUpdate - Interactive Design Demo");
const QString dialogTitle = QStringLiteral("Tùy chọn · Demo");
// "Cấu Hình" in the launcher's own coordinates.
const QRect settingsButton(610, 533, 115, 45);

void clickAt(const QPoint &screenPoint)
{
    xdotool::run(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screenPoint.x()),
            QString::number(screenPoint.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// "Đồng ý" is the last row of the dialog, across its whole width.
void clickOk(const QRect &dialog)
{
    clickAt(QPoint(dialog.center().x(), dialog.bottom() - 20));
}

// Press, move by offset, release: a whole drag as the X server sees it.
void dragFrom(const QPoint &screenPoint, const QPoint &offset)
{
    xdotool::run({QStringLiteral("mousemove"), QStringLiteral("--sync"),
        QString::number(screenPoint.x()), QString::number(screenPoint.y()),
        QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove_relative"),
        QStringLiteral("--sync"), QString::number(offset.x()), QString::number(offset.y()),
        QStringLiteral("mouseup"), QStringLiteral("1")});
}

} // namespace

class TestX11OptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void realClickOnSettingsOpensTheDialogAndOkClosesIt();
    void dragInsideTheDialogLeavesTheLauncherWhereItWas();

private:
    QString openDialog();

    ChildProcess m_launcher;
    QString m_launcherId;
};

void TestX11OptionsDialog::init()
{
    m_launcher.start(QStringLiteral(NORVELLE_LAUNCHER), QStringList());
    QVERIFY(m_launcher.waitForStarted());
    m_launcherId = xdotool::findWindow(launcherTitle);
    // QtTest skips cleanup() when init() fails.
    if (m_launcherId.isEmpty())
        cleanup();
    QVERIFY2(!m_launcherId.isEmpty(), "the launcher window did not appear");
}

void TestX11OptionsDialog::cleanup()
{
    m_launcher.end();
}

QString TestX11OptionsDialog::openDialog()
{
    const QRect launcher = xdotool::windowGeometry(m_launcherId);
    clickAt(launcher.topLeft() + settingsButton.center());
    return xdotool::findWindow(dialogTitle);
}

void TestX11OptionsDialog::realClickOnSettingsOpensTheDialogAndOkClosesIt()
{
    const QString dialogId = openDialog();
    QVERIFY(!dialogId.isEmpty());

    clickOk(xdotool::windowGeometry(dialogId));

    QTRY_VERIFY_WITH_TIMEOUT(!xdotool::windowExists(dialogTitle), eventTimeoutMs);
    QCOMPARE(m_launcher.state(), QProcess::Running);
}

void TestX11OptionsDialog::dragInsideTheDialogLeavesTheLauncherWhereItWas()
{
    const QRect before = xdotool::windowGeometry(m_launcherId);
    const QString dialogId = openDialog();
    QVERIFY(!dialogId.isEmpty());

    // The dialog's margin, outside every child widget: its own background.
    dragFrom(xdotool::windowGeometry(dialogId).topLeft() + QPoint(4, 4), QPoint(120, 90));

    QVERIFY(xdotool::windowExists(dialogTitle));
    QCOMPARE(xdotool::windowGeometry(m_launcherId), before);

    // The same drag on the launcher's own background, once the dialog is
    // gone, does move it: the drag above did reach the X server.
    clickOk(xdotool::windowGeometry(dialogId));
    QTRY_VERIFY_WITH_TIMEOUT(!xdotool::windowExists(dialogTitle), eventTimeoutMs);
    dragFrom(before.topLeft() + QPoint(700, 120), QPoint(120, 90));
    QTRY_COMPARE_WITH_TIMEOUT(
        xdotool::windowGeometry(m_launcherId), before.translated(120, 90), eventTimeoutMs);
}

QTEST_GUILESS_MAIN(TestX11OptionsDialog)
#include "tst_x11_optionsdialog.moc"
