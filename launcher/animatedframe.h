#ifndef ANIMATEDFRAME_H
#define ANIMATEDFRAME_H

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

class QPainter;

// The launcher's backdrop: the background picture with rising glow particles and
// wavering steam over it, repainted every 40 ms while visible. It takes no input.
class DwynAnimatedFrame : public QWidget
{
public:
    explicit DwynAnimatedFrame(QWidget *parent);
    ~DwynAnimatedFrame() override;

protected:
    void paintEvent(QPaintEvent *event) override;

    // One whole frame as it looks t seconds after construction.
    void paintFrame(QPainter &painter, double t);

private:
    const QPixmap &scaledBackground(qreal devicePixelRatio);

    QPixmap m_background;
    QElapsedTimer m_clock;
    // The picture already stretched into a transparent frame-sized pixmap: scaling
    // the full picture on every paint would cost several times the blit itself.
    QPixmap m_scaled;
};

// Puts the animated background beneath every widget of the form's central widget.
void installAnimatedFrame(QWidget *central);

#endif // ANIMATEDFRAME_H
