#ifndef DEMOWINDOW_H
#define DEMOWINDOW_H

#include <QMainWindow>
#include <QPoint>

// The launcher's only top-level window: frameless and translucent, so it moves
// itself. One application-wide filter sees a press on whichever child receives
// it, however deep, which per-widget mouse handlers could not.
class DemoWindow : public QMainWindow
{
public:
    DemoWindow();
    ~DemoWindow() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_dragging = false;
    QPoint m_dragOffset;
};

#endif // DEMOWINDOW_H
