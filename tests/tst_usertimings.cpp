#include "currentfolder.h"
#include "launcherfixture.h"
#include "timerwatch.h"

#include "app/runmodes.h"
#include "output/runend.h"
#include "review/previewreview.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QWebView>
#include <QtTest>

#include <algorithm>

namespace {

// What a timer is set for may exceed the time a user should feel by 3 %,
// and its kind may let Qt move it no more than the test allows: a coarse
// timer by 5 % either way, a precise one never earlier. This holds the
// timing exactly, whatever the machine's load.
constexpr double askedShare = 0.03;

QString kindName(Qt::TimerType type)
{
    switch (type) {
    case Qt::PreciseTimer:
        return QStringLiteral("precise");
    case Qt::CoarseTimer:
        return QStringLiteral("coarse");
    case Qt::VeryCoarseTimer:
        break;
    }
    return QStringLiteral("very coarse");
}

QString askedWithinWindow(
    const QString &what, const Firing &firing, int nominalMs, Qt::TimerType loosestKind)
{
    const int high = int(nominalMs * (1 + askedShare));
    if (firing.askedMs < nominalMs || firing.askedMs > high) {
        return QStringLiteral("%1 was set for %2 ms, not %3 ms (allowed up to %4 ms)")
            .arg(what)
            .arg(firing.askedMs)
            .arg(nominalMs)
            .arg(high);
    }
    if (firing.type > loosestKind) {
        return QStringLiteral("%1 is a %2 timer, which Qt may fire early; it must be %3")
            .arg(what, kindName(firing.type), kindName(loosestKind));
    }
    return QString();
}

// The event a firing set off, measured from a moment at or before the start
// of its timer: never before Qt may fire that timer, and, however busy the
// machine, within several times its interval.
QString cameInTime(const QString &what, double sinceStartMs, const Firing &firing, int nominalMs)
{
    const double low = earliestFiringMs(firing.askedMs, firing.type);
    const double high = loadAllowance * nominalMs;
    if (sinceStartMs >= low && sinceStartMs <= high)
        return QString();
    return QStringLiteral("%1 after %2 ms, not %3 ms (allowed %4 to %5 ms for a %6 timer)")
        .arg(what)
        .arg(sinceStartMs, 0, 'f', 1)
        .arg(nominalMs)
        .arg(low, 0, 'f', 0)
        .arg(high, 0, 'f', 0)
        .arg(kindName(firing.type));
}

// Qt's name for the label that shows a tooltip.
const QString toastName = QStringLiteral("qtooltip_label");

QWidget *tooltipLabel()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == toastName && window->isVisible())
            return window;
    }
    return nullptr;
}

// A background that paints in no time, another colour each time: the first
// grab ends as soon as it starts, and the check sees it move.
class QuickFrame : public QWidget
{
public:
    explicit QuickFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dwynAnimatedFrame"));
        resize(40, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++m_paints;
        QPainter(this).fillRect(rect(), QColor(20 * m_paints, 100, 200));
    }

private:
    int m_paints = 0;
};

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

class TestUserTimings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyToastClosesTwoAndAHalfSecondsAfterItShows_data();
    void everyToastClosesTwoAndAHalfSecondsAfterItShows();
    void animationCheckGrabsAgainOnePointTwoSecondsAfterTheFirstGrab();
    void reviewCapturesAFrameEvery120Ms();
};

void TestUserTimings::initTestCase()
{
    addApplicationFonts();
}

void TestUserTimings::cleanup()
{
    QToolTip::hideText();
    // The animation check and the review each end a run of their own.
    forgetRunEnd();
}

void TestUserTimings::everyToastClosesTwoAndAHalfSecondsAfterItShows_data()
{
    QTest::addColumn<QString>("anchorName");

    QTest::newRow("auto train") << QStringLiteral("btnBatAuto");
    QTest::newRow("auto pk") << QStringLiteral("btnOpenAutoPK");
    QTest::newRow("enter game") << QStringLiteral("btnStartGame");
    QTest::newRow("news link") << QStringLiteral("webView");
}

void TestUserTimings::everyToastClosesTwoAndAHalfSecondsAfterItShows()
{
    QFETCH(QString, anchorName);

    Launcher launcher;
    // With the background and the update still, nothing else keeps the event
    // loop busy when the toast's time runs out.
    auto *frame = launcher.window.findChild<QWidget *>(QStringLiteral("dwynAnimatedFrame"));
    frame->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly)->stop();
    demoTimer(&launcher.window)->stop();
    launcher.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&launcher.window));
    auto *anchor = launcher.window.findChild<QWidget *>(anchorName);
    QVERIFY(anchor);
    TimerWatch watch;
    EffectLog shows(QCoreApplication::instance(), QEvent::Show, watch, toastName);

    // The toast's timer starts within the click, so after this moment.
    const double clickedAt = watch.now();
    if (auto *view = qobject_cast<QWebView *>(anchor))
        emit view->linkClicked(QUrl(QStringLiteral("demo:news1")));
    else
        QTest::mouseClick(anchor, Qt::LeftButton);
    QWidget *toast = tooltipLabel();
    QVERIFY2(toast && shows.effects.size() == 1, "no toast showed");
    EffectLog hides(toast, QEvent::Hide, watch);

    QTRY_VERIFY_WITH_TIMEOUT(!hides.effects.isEmpty(), loadAllowance * 2500);
    const Effect closing = hides.effects.constFirst();
    QVERIFY2(closing.cause.timer == toast, "the toast closed without its own timer running out");
    const QString asked
        = askedWithinWindow(QStringLiteral("the toast"), closing.cause, 2500, Qt::CoarseTimer);
    QVERIFY2(asked.isEmpty(), qPrintable(asked));
    const QString felt = cameInTime(
        QStringLiteral("the toast closed"), closing.atMs - clickedAt, closing.cause, 2500);
    QVERIFY2(felt.isEmpty(), qPrintable(felt));
}

void TestUserTimings::animationCheckGrabsAgainOnePointTwoSecondsAfterTheFirstGrab()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const CurrentFolder inside(folder.path());
    QVERIFY(inside.isEntered());
    QWidget window;
    auto *frame = new QuickFrame(&window);
    TimerWatch watch;
    EffectLog grabs(frame, QEvent::Paint, watch);

    QCOMPARE(runAnimationCheck(&window), 0);

    QCOMPARE(grabs.effects.size(), 2);
    // The check's timer starts after the first grab.
    const Effect second = grabs.effects.at(1);
    const QString asked = askedWithinWindow(
        QStringLiteral("the second grab"), second.cause, 1200, Qt::PreciseTimer);
    QVERIFY2(asked.isEmpty(), qPrintable(asked));
    const QString felt = cameInTime(QStringLiteral("the second grab came"),
        second.atMs - grabs.effects.at(0).atMs, second.cause, 1200);
    QVERIFY2(felt.isEmpty(), qPrintable(felt));
}

void TestUserTimings::reviewCapturesAFrameEvery120Ms()
{
    QTemporaryDir output;
    QVERIFY(output.isValid());
    qputenv("KAVRIN_REVIEW_OUTPUT", QFile::encodeName(output.path()));
    const auto unset = qScopeGuard([] { qunsetenv("KAVRIN_REVIEW_OUTPUT"); });
    // A small window, so that saving a frame takes next to nothing.
    QWidget window;
    window.resize(40, 30);
    TimerWatch watch;
    EffectLog captures(&window, QEvent::Paint, watch);

    // The review starts its capture timer 900 ms (a precise single shot)
    // after it is made, so after this moment and that delay.
    const double madeAt = watch.now();
    KavrinPreviewReview review(&window);
    QCOMPARE(QCoreApplication::exec(), 0);

    QCOMPARE(captures.effects.size(), 24);
    const QObject *captureTimer = captures.effects.constLast().cause.timer;
    QVector<double> intervals;
    for (int i = 0; i < captures.effects.size(); ++i) {
        const Effect &capture = captures.effects.at(i);
        QVERIFY2(capture.cause.timer == captureTimer, "the frames came from more than one timer");
        const QString asked = askedWithinWindow(
            QStringLiteral("the capture timer"), capture.cause, 120, Qt::CoarseTimer);
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        // Each firing of a repeating timer is held from the one before as it
        // was due, so Qt's leeway never adds up to more than once per firing.
        const double earliest
            = 900 + (i + 1) * earliestFiringMs(capture.cause.askedMs, capture.cause.type);
        QVERIFY2(capture.atMs - madeAt >= earliest,
            qPrintable(QStringLiteral("frame %1 was captured %2 ms after the review was made, "
                                      "before the %3 ms it may come at the earliest")
                           .arg(i)
                           .arg(capture.atMs - madeAt, 0, 'f', 1)
                           .arg(earliest, 0, 'f', 0)));
        if (i > 0)
            intervals.append(capture.atMs - captures.effects.at(i - 1).atMs);
    }
    // The middle interval: a few frames slowed by the machine move it by nothing.
    const double middle = median(intervals);
    QVERIFY2(middle <= loadAllowance * 120,
        qPrintable(QStringLiteral("a frame was captured every %1 ms, not 120 ms (allowed up to %2 "
                                  "ms on a busy machine)")
                       .arg(middle, 0, 'f', 1)
                       .arg(loadAllowance * 120)));
}

QTEST_MAIN(TestUserTimings)
#include "tst_usertimings.moc"
