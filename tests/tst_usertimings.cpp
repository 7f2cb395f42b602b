#include "currentfolder.h"
#include "launcherfixture.h"

#include "app/runmodes.h"
#include "output/runend.h"
#include "review/previewreview.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QToolTip>
#include <QUrl>
#include <QWebView>
#include <QtTest>

#include <algorithm>

namespace {

// One timer's firing, noted before its receiver sees it: how long its owner
// asked it to run, and when it fired.
struct Firing
{
    const QObject *timer = nullptr;
    int askedMs = -1;
    double atMs = 0.0;
};

// Something a user sees happen, and the firing during which it happened.
struct Effect
{
    Firing cause;
    double atMs = 0.0;
};

// Notes every timer the application fires, on the monotonic clock the timers
// themselves run on, so whatever a firing sets off can tell which timer it
// came from and when.
class TimerWatch : public QObject
{
public:
    TimerWatch()
    {
        m_clock.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TimerWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    // The firing being delivered, while the work it set off runs.
    Firing current() const { return m_current; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            const int id = static_cast<QTimerEvent *>(event)->timerId();
            m_current = {watched, askedInterval(watched, id), now()};
        }
        return false;
    }

private:
    static int askedInterval(QObject *receiver, int id)
    {
        const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(receiver);
        for (const auto &timer : timers) {
            if (timer.timerId == id)
                return timer.interval;
        }
        return -1;
    }

    QElapsedTimer m_clock;
    Firing m_current;
};

// Notes, for one kind of event to an object (to any object of that name
// when watching the application), when it came and the firing it came in.
class EffectLog : public QObject
{
public:
    EffectLog(QObject *object, QEvent::Type type, const TimerWatch &watch,
        const QString &receiverName = QString())
        : m_type(type)
        , m_receiverName(receiverName)
        , m_watch(watch)
    {
        object->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type
            && (m_receiverName.isNull() || watched->objectName() == m_receiverName)) {
            effects.append({m_watch.current(), m_watch.now()});
        }
        return false;
    }

    QVector<Effect> effects;

private:
    QEvent::Type m_type;
    QString m_receiverName;
    const TimerWatch &m_watch;
};

// What a timer is set for may exceed the time a user should feel by 3 %.
// Qt's timers of the default, coarse kind then fire up to 5 % early or late,
// so that timers wake the process together; precise ones never fire early.
// One firing is read a little off either way: its start is seen a moment
// after the timer starts, its end once the event loop gets to it. Between
// two firings of one repeating timer those offsets cancel out.
constexpr double askedShare = 0.03;
constexpr double coarseShare = 0.05;
constexpr double oneFiringSlackMs = 25.0;
constexpr double repeatedFiringSlackMs = 2.0;

QString withinWindow(const QString &what, double measuredMs, int nominalMs, Qt::TimerType type,
    double slackMs = oneFiringSlackMs)
{
    const bool coarse = type == Qt::CoarseTimer;
    const double low = nominalMs * (1 - (coarse ? coarseShare : 0)) - slackMs;
    const double high = nominalMs * (1 + (coarse ? coarseShare : askedShare)) + slackMs;
    if (measuredMs >= low && measuredMs <= high)
        return QString();
    return QStringLiteral("%1 after %2 ms, not %3 ms (allowed %4 to %5 ms)")
        .arg(what)
        .arg(measuredMs, 0, 'f', 1)
        .arg(nominalMs)
        .arg(low, 0, 'f', 0)
        .arg(high, 0, 'f', 0);
}

QString askedWithinWindow(const QString &what, int askedMs, int nominalMs)
{
    const int high = int(nominalMs * (1 + askedShare));
    if (askedMs >= nominalMs && askedMs <= high)
        return QString();
    return QStringLiteral("%1 was set for %2 ms, not %3 ms (allowed up to %4 ms)")
        .arg(what)
        .arg(askedMs)
        .arg(nominalMs)
        .arg(high);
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
    // A toast's timer starts as it is shown.
    EffectLog shows(QCoreApplication::instance(), QEvent::Show, watch, toastName);

    if (auto *view = qobject_cast<QWebView *>(anchor))
        emit view->linkClicked(QUrl(QStringLiteral("demo:news1")));
    else
        QTest::mouseClick(anchor, Qt::LeftButton);
    QWidget *toast = tooltipLabel();
    QVERIFY2(toast && shows.effects.size() == 1, "no toast showed");
    const double shownAt = shows.effects.constFirst().atMs;
    EffectLog hides(toast, QEvent::Hide, watch);

    QTRY_VERIFY_WITH_TIMEOUT(!hides.effects.isEmpty(), 5000);
    const Firing closing = hides.effects.constFirst().cause;
    QVERIFY2(closing.timer == toast, "the toast closed without its own timer running out");
    const QString asked = askedWithinWindow(QStringLiteral("the toast"), closing.askedMs, 2500);
    QVERIFY2(asked.isEmpty(), qPrintable(asked));
    const QString felt = withinWindow(
        QStringLiteral("the toast closed"), closing.atMs - shownAt, 2500, Qt::CoarseTimer);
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
    const Firing second = grabs.effects.at(1).cause;
    const QString asked
        = askedWithinWindow(QStringLiteral("the second grab"), second.askedMs, 1200);
    QVERIFY2(asked.isEmpty(), qPrintable(asked));
    const QString felt = withinWindow(QStringLiteral("the second grab came"),
        second.atMs - grabs.effects.at(0).atMs, 1200, Qt::PreciseTimer);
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

    KavrinPreviewReview review(&window);
    QCOMPARE(QCoreApplication::exec(), 0);

    QCOMPARE(captures.effects.size(), 24);
    const QObject *captureTimer = captures.effects.constLast().cause.timer;
    QVector<double> intervals;
    for (int i = 1; i < captures.effects.size(); ++i) {
        const Firing &capture = captures.effects.at(i).cause;
        QVERIFY2(capture.timer == captureTimer, "the frames came from more than one timer");
        const QString asked
            = askedWithinWindow(QStringLiteral("the capture timer"), capture.askedMs, 120);
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        intervals.append(capture.atMs - captures.effects.at(i - 1).cause.atMs);
    }
    // The middle interval: one frame slowed by the machine moves it by nothing.
    const QString felt = withinWindow(QStringLiteral("a frame was captured"), median(intervals),
        120, Qt::CoarseTimer, repeatedFiringSlackMs);
    QVERIFY2(felt.isEmpty(), qPrintable(felt));
}

QTEST_MAIN(TestUserTimings)
#include "tst_usertimings.moc"
