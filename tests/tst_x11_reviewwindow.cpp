#include "childprocess.h"
#include "timeouts.h"
#include "xdotool.h"

#include <QFileInfo>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// What the X server holds in a property of the window, as xprop prints it
// after the name ("= 0" gives "0"); empty when the window has no such property.
QString windowProperty(const QString &id, const QString &name)
{
    const QString said = xdotool::runClient(
        QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"), id, name});
    const QString prefix = name + QStringLiteral(" = ");
    return said.startsWith(prefix) ? said.mid(prefix.size()) : QString();
}

// Where the pointer is and the window the X server finds under it, the one
// that a click there would reach.
QHash<QString, QString> pointerLocation()
{
    QHash<QString, QString> values;
    const QStringList lines
        = xdotool::run({QStringLiteral("getmouselocation"), QStringLiteral("--shell")})
              .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace

// The review's window, as the X server was told of it by the real launcher:
// a review must never show on the desktop, take the keyboard from whatever
// the user works in, nor catch the clicks meant for what lies under it.
class TestX11ReviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void reviewWindowIsFullyTransparent();
    void reviewWindowIsShownWithoutBeingActivated();
    void pointerOverTheReviewWindowReachesWhatLiesUnderIt();

private:
    QTemporaryDir m_folder;
    ChildProcess m_launcher;
    QString m_windowId;
};

void TestX11ReviewWindow::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("KAVRIN_REVIEW_OUTPUT"));
    m_launcher.setProcessEnvironment(environment);
    m_launcher.setWorkingDirectory(m_folder.path());
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.start(QStringLiteral(NORVELLE_LAUNCHER), {QStringLiteral("--kavrin-review")});
    QVERIFY(m_launcher.waitForStarted());

    m_windowId
        = xdotool::findWindow(QStringLiteral("Norvelle|AutoUpdate - Interactive Design Demo"));
    QVERIFY2(!m_windowId.isEmpty(), "the review's window did not appear");

    // The first frame comes 900 ms after the window was shown: by then the
    // launcher has long handled the window's mapping, after which Qt would
    // activate a window it activates. The launcher is then held still, so
    // that its window stays as it is while this test looks at it, however
    // slowly a busy machine runs the test.
    const QString firstFrame = m_folder.filePath(QStringLiteral("kavrin-review/frame-000.png"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(firstFrame), runTimeoutMs);
    QCOMPARE(::kill(pid_t(m_launcher.processId()), SIGSTOP), 0);
}

void TestX11ReviewWindow::cleanupTestCase()
{
    m_launcher.end();
}

void TestX11ReviewWindow::reviewWindowIsFullyTransparent()
{
    QCOMPARE(
        windowProperty(m_windowId, QStringLiteral("_NET_WM_WINDOW_OPACITY")), QStringLiteral("0"));
}

void TestX11ReviewWindow::reviewWindowIsShownWithoutBeingActivated()
{
    // A user time of 0 tells a window manager not to activate the window
    // when it maps it; with none, as on this X server, a program that
    // activates its window gives it the keyboard focus itself.
    QCOMPARE(windowProperty(m_windowId, QStringLiteral("_NET_WM_USER_TIME")), QStringLiteral("0"));
    // -f: the window that has the focus as the X server says, even where
    // that is none of the windows on the screen.
    const QString focus = xdotool::run({QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    QVERIFY(!focus.isEmpty());
    QVERIFY2(focus != m_windowId, "the review's window has the keyboard focus");
}

void TestX11ReviewWindow::pointerOverTheReviewWindowReachesWhatLiesUnderIt()
{
    const QRect window = xdotool::windowGeometry(m_windowId);
    QVERIFY(!window.isEmpty());
    xdotool::moveMouseTo(window.center());

    const QHash<QString, QString> pointer = pointerLocation();
    QCOMPARE(QPoint(pointer.value(QStringLiteral("X")).toInt(),
                 pointer.value(QStringLiteral("Y")).toInt()),
        window.center());
    const QString under = pointer.value(QStringLiteral("WINDOW"));
    QVERIFY(!under.isEmpty());
    QVERIFY2(under != m_windowId, "the pointer over the review's window is over that window");
}

QTEST_GUILESS_MAIN(TestX11ReviewWindow)
#include "tst_x11_reviewwindow.moc"
