#include "launcher/backgroundmotion.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <QRegion>
#include <QSize>
#include <QtMath>

#include <cmath>

namespace {

// Deliberately not full-precision pi: the fade curve is tuned to this value.
constexpr double fadePi = 3.14159265;
constexpr double steamPenWidth = 1.2;

// Pixels beyond a shape's box that its antialiased edge may still tint.
constexpr int antialiasMarginPx = 1;

QRectF glowParticleRect(const GlowParticle &particle)
{
    const double r = particle.radius;
    return QRectF(particle.centre.x() - r, particle.centre.y() - r, 2 * r, 2 * r);
}

QPainterPath steamPath(const SteamStroke &stroke)
{
    QPainterPath path;
    path.moveTo(stroke.start);
    path.cubicTo(stroke.firstControl, stroke.secondControl, stroke.end);
    return path;
}

QPen steamPen(const SteamStroke &stroke)
{
    return QPen(QColor(255, 242, 184, stroke.penAlpha), steamPenWidth);
}

QRectF steamBounds(const SteamStroke &stroke)
{
    // The corner of a square cap lies half the pen's width along the curve and
    // half across it from the end: the farthest the stroke reaches past the curve.
    const double reach = steamPenWidth * M_SQRT1_2;
    return steamPath(stroke).boundingRect().adjusted(-reach, -reach, reach, reach);
}

// Every pixel of the frame that a shape drawn inside designRect may tint.
QRect pixelsUnder(const QTransform &toFrame, const QRectF &designRect)
{
    return toFrame.mapRect(designRect)
        .toAlignedRect()
        .adjusted(-antialiasMarginPx, -antialiasMarginPx, antialiasMarginPx, antialiasMarginPx);
}

void paintGlowParticle(QPainter &painter, const GlowParticle &particle)
{
    QRadialGradient gradient(particle.centre, particle.radius);
    gradient.setColorAt(0.0, QColor(255, 245, 179, particle.innerAlpha));
    gradient.setColorAt(0.3, QColor(255, 211, 86, particle.middleAlpha));
    gradient.setColorAt(1.0, QColor(255, 207, 75, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(gradient));
    painter.drawEllipse(glowParticleRect(particle));
}

void paintSteamStroke(QPainter &painter, const SteamStroke &stroke)
{
    painter.setPen(steamPen(stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(steamPath(stroke));
}

} // namespace

int glowParticleBaseX(int index)
{
    return (73 * index) % 435 + 475;
}

GlowParticle glowParticle(int index, double t)
{
    const double speed = (index % 4) * 0.012 + 0.09;
    const double phase = speed * t + index * 0.618;
    const double frac = phase - qFloor(phase);
    const double alpha = (std::sin(t * 1.4 + index) * 0.2 + 0.3) * std::sin(frac * fadePi);

    GlowParticle particle;
    particle.centre
        = QPointF(std::sin(t * 0.55 + index) * 9 + glowParticleBaseX(index), 427 - frac * 365);
    particle.radius = ((index % 3) * 0.55 + 1.4) * 4;
    particle.innerAlpha = static_cast<int>(alpha * 210);
    particle.middleAlpha = static_cast<int>(alpha * 130);
    return particle;
}

SteamStroke steamStroke(int index, double t)
{
    const double s1 = std::sin(t + index);
    const double s2 = std::sin(t * 0.7 + index);

    SteamStroke stroke;
    stroke.start = QPointF(608 + 3 * index, 157);
    stroke.firstControl = QPointF(587 + s1 * 8, 137);
    stroke.secondControl = QPointF(628 + s2 * 9, 118);
    stroke.end = QPointF(607 + 4 * index, 96);
    stroke.penAlpha = 24 - static_cast<int>((s1 + 1) * -14);
    return stroke;
}

QRect pictureTarget(const QSize &frameSize)
{
    return QRect(2, 2, frameSize.width() - 4, frameSize.height() - 4);
}

QTransform designToFrame(const QSize &frameSize)
{
    return QTransform::fromScale(
        frameSize.width() / designWidth, frameSize.height() / designHeight);
}

void paintMotion(QPainter &painter, const QSize &frameSize, double t, const QRegion &exposed)
{
    const QTransform toFrame = designToFrame(frameSize);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.scale(toFrame.m11(), toFrame.m22());
    // A shape that cannot tint an exposed pixel would only cost its setup.
    for (int i = 0; i < glowParticleCount; ++i) {
        const GlowParticle particle = glowParticle(i, t);
        if (exposed.intersects(pixelsUnder(toFrame, glowParticleRect(particle))))
            paintGlowParticle(painter, particle);
    }
    for (int i = 0; i < steamStrokeCount; ++i) {
        const SteamStroke stroke = steamStroke(i, t);
        if (exposed.intersects(pixelsUnder(toFrame, steamBounds(stroke))))
            paintSteamStroke(painter, stroke);
    }
    painter.restore();
}

QRegion motionRegion(const QSize &frameSize, double from, double to)
{
    const QTransform toFrame = designToFrame(frameSize);
    QRegion region;
    // A shape that moved a little covers one box at both moments; one that
    // wrapped from the top back to the bottom covers two boxes far apart.
    const auto addBoxes = [&region](const QRect &before, const QRect &after) {
        if (before.intersects(after)) {
            region += before | after;
        } else {
            region += before;
            region += after;
        }
    };
    for (int i = 0; i < glowParticleCount; ++i) {
        addBoxes(pixelsUnder(toFrame, glowParticleRect(glowParticle(i, from))),
            pixelsUnder(toFrame, glowParticleRect(glowParticle(i, to))));
    }
    for (int i = 0; i < steamStrokeCount; ++i) {
        addBoxes(pixelsUnder(toFrame, steamBounds(steamStroke(i, from))),
            pixelsUnder(toFrame, steamBounds(steamStroke(i, to))));
    }
    return region;
}
