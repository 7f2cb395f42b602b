#include "launcher/animatedframe.h"

#include "launcher/backgroundmotion.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>

namespace {

constexpr int repaintIntervalMs = 40;

constexpr QPainter::RenderHints frameRenderHints
    = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;

} // namespace

DwynAnimatedFrame::DwynAnimatedFrame(QWidget *parent)
    : QWidget(parent)
    , m_background(QStringLiteral(":/norvelle/background-v1.png"))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());
    m_clock.start();

    auto *timer = new QTimer(this);
    const auto repaintFrame = [this] {
        if (isVisible())
            advanceTo(static_cast<double>(m_clock.elapsed()) / 1000.0);
    };
    connect(timer, &QTimer::timeout, this, repaintFrame);
    timer->start(repaintIntervalMs);
}

DwynAnimatedFrame::~DwynAnimatedFrame() = default;

void DwynAnimatedFrame::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintFrame(painter, m_frameTime, event->region());
}

void DwynAnimatedFrame::advanceTo(double t)
{
    // Everything outside the moving shapes stays as it is on screen, so only
    // their pixels at the shown time and at t are painted again. Paints take
    // the frame's time, never the clock, so the two cannot drift apart.
    if (!m_background.isNull())
        update(motionRegion(size(), m_frameTime, t));
    m_frameTime = t;
}

void DwynAnimatedFrame::paintFrame(QPainter &painter, double t, const QRegion &exposed)
{
    // A device that could not be made (a grab's pixmap when memory runs
    // out) gives a painter without an engine: nothing can be drawn.
    if (!painter.isActive())
        return;
    painter.setRenderHints(frameRenderHints);
    if (m_background.isNull())
        return;
    // The device really painted (backing store, grab pixmap) sets the resolution.
    const qreal devicePixelRatio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    painter.drawPixmap(0, 0, scaledBackground(devicePixelRatio));
    paintMotion(painter, size(), t, exposed);
}

const QPixmap &DwynAnimatedFrame::scaledBackground(qreal devicePixelRatio)
{
    const QSize pixels = size() * devicePixelRatio;
    if (m_scaled.size() == pixels && m_scaled.devicePixelRatioF() == devicePixelRatio)
        return m_scaled;

    // Stretched by the same painter call, with the same hints and the same target
    // rectangle, as a direct draw would use, so a whole-frame paint is identical to
    // stretching the picture anew; a clipped repaint blits the same pixels.
    m_scaled = QPixmap(pixels);
    m_scaled.setDevicePixelRatio(devicePixelRatio);
    m_scaled.fill(Qt::transparent);
    QPainter painter(&m_scaled);
    painter.setRenderHints(frameRenderHints);
    painter.drawPixmap(pictureTarget(size()), m_background);
    return m_scaled;
}

void installAnimatedFrame(QWidget *central)
{
    // The frame copies its parent's rectangle once, so the size must be final first.
    central->resize(central->parentWidget()->size());
    auto *frame = new DwynAnimatedFrame(central);
    frame->setObjectName(QStringLiteral("dwynAnimatedFrame"));
    frame->lower();
}
