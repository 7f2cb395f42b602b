#ifndef TIMERWATCH_H
#define TIMERWATCH_H

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTimerEvent>
#include <QVector>

// One timer's firing, noted before its receiver sees it: how long its owner
// asked it to run, of which kind, and when it fired.
struct Firing
{
    const QObject *timer = nullptr;
    int askedMs = -1;
    Qt::TimerType type = Qt::PreciseTimer;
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
            m_current = {watched, -1, Qt::PreciseTimer, now()};
            const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(watched);
            for (const auto &timer : timers) {
                if (timer.timerId == id) {
                    m_current.askedMs = timer.interval;
                    m_current.type = timer.timerType;
                }
            }
        }
        return false;
    }

private:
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

// The soonest Qt lets a timer of this kind fire after it was started. A
// precise timer never fires early. A coarse one is moved by up to 5 % of its
// interval either way so that timers wake the process together, and its
// moment is then cut to a whole millisecond. Load only ever makes a firing
// later, so nothing may come before this.
inline double earliestFiringMs(int intervalMs, Qt::TimerType type)
{
    if (type == Qt::PreciseTimer)
        return intervalMs;
    return intervalMs - intervalMs / 20 - 1.0;
}

// A busy machine may hold an event back, but not for ever: several times
// its interval is room enough and still tells an event that came from one
// that never did.
constexpr int loadAllowance = 4;

#endif // TIMERWATCH_H
