#ifndef ANIMATEDFRAME_H
#define ANIMATEDFRAME_H

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

class DwynAnimatedFrame : public QWidget
{
public:
    explicit DwynAnimatedFrame(QWidget *parent);
    ~DwynAnimatedFrame() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_background;
    QElapsedTimer m_clock;
};

// Puts the animated background beneath every widget of the form's central widget.
void installAnimatedFrame(QWidget *central);

#endif // ANIMATEDFRAME_H
