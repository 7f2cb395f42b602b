#include "output/closeguard.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <utility>

namespace {

class CloseGuard : public QObject
{
public:
    CloseGuard(QObject *owner, std::function<void()> onClose)
        : QObject(owner)
        , m_onClose(std::move(onClose))
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        // A close event starts out accepted, and an accepted one closes the
        // window even when a filter took it.
        event->ignore();
        m_onClose();
        return true;
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

void guardAgainstClose(QWidget *window, QObject *owner, std::function<void()> onClose)
{
    window->installEventFilter(new CloseGuard(owner, std::move(onClose)));
}
