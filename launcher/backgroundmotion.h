#ifndef BACKGROUNDMOTION_H
#define BACKGROUNDMOTION_H

#include <QPointF>
#include <QRect>
#include <QTransform>

class QPainter;
class QRegion;
class QSize;

// The motion over the background picture is designed on a 960 x 640 canvas and
// stretched to whatever size the frame has, each axis on its own.
constexpr double designWidth = 960.0;
constexpr double designHeight = 640.0;
constexpr int glowParticleCount = 22;
constexpr int steamStrokeCount = 3;

// A glow particle is a radial gradient: a warm white core (innerAlpha), a golden
// ring at 0.3 of the radius (middleAlpha), fading to nothing at the rim.
struct GlowParticle
{
    QPointF centre;
    double radius = 0.0;
    int innerAlpha = 0;
    int middleAlpha = 0;
};

// A steam stroke is one cubic curve rising from the same spot, drawn with a thin pen.
struct SteamStroke
{
    QPointF start;
    QPointF firstControl;
    QPointF secondControl;
    QPointF end;
    int penAlpha = 0;
};

// All positions are in design units; t is seconds since the frame was made.
int glowParticleBaseX(int index);
GlowParticle glowParticle(int index, double t);
SteamStroke steamStroke(int index, double t);

// Where the picture is stretched to within a frame of the given size, in pixels.
QRect pictureTarget(const QSize &frameSize);

// Maps design units onto a frame of the given size.
QTransform designToFrame(const QSize &frameSize);

// Draws every particle and stroke of time t that reaches the exposed pixels, and
// only where the painter's device is already covered, leaving its alpha as it was.
void paintMotion(QPainter &painter, const QSize &frameSize, double t, const QRegion &exposed);

// The pixels of a frame of the given size in which the frames of two moments
// may differ: each particle's and each stroke's box at both, with the pen and
// the antialiased edge. Everywhere else the two frames are identical.
QRegion motionRegion(const QSize &frameSize, double from, double to);

#endif // BACKGROUNDMOTION_H
