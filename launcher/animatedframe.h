#ifndef ANIMATEDFRAME_H
#define ANIMATEDFRAME_H

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

class QPainter;
class QRegion;

// The launcher's backdrop: the background picture with rising glow particles and
// wavering steam over it, moved on every 40 ms while visible. It takes no input.
class DwynAnimatedFrame : public QWidget
{
public:
    explicit DwynAnimatedFrame(QWidget *parent);
    ~DwynAnimatedFrame() override;

protected:
    void paintEvent(QPaintEvent *event) override;

    // The frame as it looks t seconds after construction, wherever it is exposed.
    void paintFrame(QPainter &painter, double t, const QRegion &exposed);

    // Shows the moment t seconds after construction, repainting only what moved.
    void advanceTo(double t);

private:
    const QPixmap &scaledBackground(qreal devicePixelRatio);

    QPixmap m_background;
    QElapsedTimer m_clock;
    // The moment every paint draws, on screen or grabbed; only ticks move it.
    double m_frameTime = 0.0;
    // The picture already stretched into a transparent frame-sized pixmap: scaling
    // the full picture on every paint would cost several times the blit itself.
    QPixmap m_scaled;
};

// Puts the animated background beneath every widget of the form's central widget.
void installAnimatedFrame(QWidget *central);

#endif // ANIMATEDFRAME_H
