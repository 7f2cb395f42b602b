#include <QProcess>
#include <QRect>
#include <QtTest>

namespace {

const QString LauncherTitle = QStringLiteral("AutoUpdate - Interactive Design Demo");
const QString DialogTitle = QStringLiteral("Tùy chọn · Demo");
// "Cấu Hình" in the launcher's own coordinates.
const QRect SettingsButton(610, 533, 115, 45);

// Runs xdotool and returns what it printed; empty when it failed or hung.
QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Waits until a window with this title is mapped; it has its real size by then.
QString findWindow(const QString &title)
{
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
        QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
    return ids.split(QLatin1Char('\n')).constFirst();
}

bool windowExists(const QString &title)
{
    return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), title})
                .isEmpty();
}

QRect windowGeometry(const QString &id)
{
    const QString shell
        = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    QHash<QString, int> values;
    const auto lines = shell.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
        values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

void clickAt(const QPoint &screenPoint)
{
    xdotool(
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
    xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screenPoint.x()),
            QString::number(screenPoint.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
            QStringLiteral("mousemove_relative"), QStringLiteral("--sync"),
            QString::number(offset.x()), QString::number(offset.y()), QStringLiteral("sleep"),
            QStringLiteral("0.3"), QStringLiteral("mouseup"), QStringLiteral("1")});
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

    QProcess m_launcher;
    QString m_launcherId;
};

void TestX11OptionsDialog::init()
{
    m_launcher.start(QStringLiteral(NORVELLE_LAUNCHER), QStringList());
    QVERIFY(m_launcher.waitForStarted());
    m_launcherId = findWindow(LauncherTitle);
    QVERIFY(!m_launcherId.isEmpty());
}

void TestX11OptionsDialog::cleanup()
{
    m_launcher.kill();
    m_launcher.waitForFinished();
}

QString TestX11OptionsDialog::openDialog()
{
    const QRect launcher = windowGeometry(m_launcherId);
    clickAt(launcher.topLeft() + SettingsButton.center());
    return findWindow(DialogTitle);
}

void TestX11OptionsDialog::realClickOnSettingsOpensTheDialogAndOkClosesIt()
{
    const QString dialogId = openDialog();
    QVERIFY(!dialogId.isEmpty());

    clickOk(windowGeometry(dialogId));

    QTRY_VERIFY(!windowExists(DialogTitle));
    QCOMPARE(m_launcher.state(), QProcess::Running);
}

void TestX11OptionsDialog::dragInsideTheDialogLeavesTheLauncherWhereItWas()
{
    const QRect before = windowGeometry(m_launcherId);
    const QString dialogId = openDialog();
    QVERIFY(!dialogId.isEmpty());

    // The dialog's margin, outside every child widget: its own background.
    dragFrom(windowGeometry(dialogId).topLeft() + QPoint(4, 4), QPoint(120, 90));

    QVERIFY(windowExists(DialogTitle));
    QCOMPARE(windowGeometry(m_launcherId), before);

    // The same drag on the launcher's own background, once the dialog is
    // gone, does move it: the drag above did reach the X server.
    clickOk(windowGeometry(dialogId));
    QTRY_VERIFY(!windowExists(DialogTitle));
    dragFrom(before.topLeft() + QPoint(700, 120), QPoint(120, 90));
    QTRY_COMPARE(windowGeometry(m_launcherId), before.translated(120, 90));
}

QTEST_GUILESS_MAIN(TestX11OptionsDialog)
#include "tst_x11_optionsdialog.moc"
