#include "launcher/demowindow.h"

#include "review/reviewmode.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWebView>

namespace {

bool isWebView(const QObject *object)
{
    return qobject_cast<const QWebView *>(object) || object->inherits("QWebView");
}

} // namespace

DemoWindow::DemoWindow()
    : QMainWindow(nullptr)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    QCoreApplication::instance()->installEventFilter(this);
    enableReviewMode(this);
}

DemoWindow::~DemoWindow()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool DemoWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse presses, moves and releases matter. Deciding that first also
    // keeps the filter off objects still under construction, which receive
    // ChildAdded events before they are whole.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;

    // Other windows (the options dialog, tooltips) and non-widgets are never touched.
    if (!watched || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this)
        return false;

    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonRelease)
        m_dragging = false;

    if (type == QEvent::MouseMove && m_dragging) {
        if (mouse->buttons() & Qt::LeftButton) {
            move(mouse->globalPos() - m_dragOffset);
            return true;
        }
        m_dragging = false;
    }

    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton
        && !qobject_cast<QAbstractButton *>(watched) && !isWebView(watched)) {
        // The web view's own viewport children must keep their presses, or links die.
        for (QObject *object = watched; object && object != this; object = object->parent()) {
            if (isWebView(object))
                return false;
        }
        m_dragging = true;
        m_dragOffset = mouse->globalPos() - frameGeometry().topLeft();
        return true;
    }

    return QMainWindow::eventFilter(watched, event);
}
