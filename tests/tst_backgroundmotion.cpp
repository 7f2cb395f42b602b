/*
 * Checks the animated background's geometry functions against precomputed values, then paints the
 * motion into images to check where it lands. Particles and steam strokes are pure functions of an
 * index and a time in seconds. pictureTarget and designToFrame map the 960 x 640 design onto a
 * frame of any size. motionOver paints onto a copy of a destination image, so a test can compare
 * the result with the untouched original. firstPixelWhere scans that result for the first pixel
 * that breaks a rule.
 */
#include "launcher/backgroundmotion.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Uses an absolute tolerance of 0.001 on each axis, so expected points written to four decimals
// still match the computed doubles.
bool fuzzyEqual(const QPointF &a, const QPointF &b)
{
    return qAbs(a.x() - b.x()) < 1e-3 && qAbs(a.y() - b.y()) < 1e-3;
}

QImage motionOver(const QImage &destination, double t)
{
    // QImage is implicitly shared and the painter detaches it on its first write, so the caller's
    // destination stays as it was for the comparison in the masking test.
    QImage image = destination;
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The whole image is the target rectangle, so any clipping comes from paintMotion itself.
    paintMotion(painter, image.size(), t, image.rect());
    return image;
}

// The first pixel, row by row, for which the predicate holds, or (-1, -1).
template <typename Predicate> QPoint firstPixelWhere(const QImage &image, Predicate predicate)
{
    for (int y = 0; y < image.height(); ++y) {
        // Reading a scan line as QRgb assumes 32 bits per pixel; every image passed in here is
        // ARGB32_Premultiplied.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (predicate(x, line[x]))
                return QPoint(x, y);
        }
    }
    // (-1, -1) means no pixel matched, so QCOMPARE against it prints the first offending pixel
    // when a check fails.
    return QPoint(-1, -1);
}

QImage opaqueBlack(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

} // namespace

class TestBackgroundMotion : public QObject
{
    Q_OBJECT

private slots:
    void particlesSitWhereDesigned_data();
    void particlesSitWhereDesigned();
    void steamStrokesFollowTheirDesignedCurves_data();
    void steamStrokesFollowTheirDesignedCurves();
    void particleBaseXStepsBy73AndWrapsWithin435_data();
    void particleBaseXStepsBy73AndWrapsWithin435();
    void particlesStayInTheirBandAndAlphasInRangeAtAnyTime_data();
    void particlesStayInTheirBandAndAlphasInRangeAtAnyTime();
    void pictureIsInsetByTwoPixelsAndMotionStretchedPerAxis_data();
    void pictureIsInsetByTwoPixelsAndMotionStretchedPerAxis();
    void particlesLandAtTheirScaledPositionWithScaledRadius_data();
    void particlesLandAtTheirScaledPositionWithScaledRadius();
    void motionShowsOnlyWhereTheDestinationIsCovered_data();
    void motionShowsOnlyWhereTheDestinationIsCovered();
};

void TestBackgroundMotion::particlesSitWhereDesigned_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("t");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("innerAlpha");
    QTest::addColumn<int>("middleAlpha");

    // At t = 0, particle 0 sits at its base x of 475 and at y = 427, the lowest point of the band
    // that the range test allows.
    QTest::newRow("particle 0 starts its climb unseen")
        << 0 << 0.0 << QPointF(475, 427) << 5.6 << 0 << 0;
    QTest::newRow("particle 1 glows mid-climb")
        << 1 << 0.0 << QPointF(555.5732, 201.43) << 7.8 << 91 << 56;
    QTest::newRow("particle 5 is faint near the bottom")
        << 5 << 0.0 << QPointF(831.3697, 394.15) << 10.0 << 6 << 3;
    // Later on, climb speed, sway and twinkle have each moved it on by their own rate.
    QTest::newRow("particle 3 after 12.5 s")
        << 3 << 12.5 << QPointF(690.0835, 270.415) << 5.6 << 102 << 63;
}

void TestBackgroundMotion::particlesSitWhereDesigned()
{
    QFETCH(int, index);
    QFETCH(double, t);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QFETCH(int, innerAlpha);
    QFETCH(int, middleAlpha);

    // glowParticle depends only on its index and time, so no painting is needed to check it.
    const GlowParticle particle = glowParticle(index, t);
    // The message prints the computed centre to four decimals, so a mismatch shows the value to
    // put in the row.
    QVERIFY2(fuzzyEqual(particle.centre, centre),
        qPrintable(QStringLiteral("centre (%1, %2)")
                       .arg(particle.centre.x(), 0, 'f', 4)
                       .arg(particle.centre.y(), 0, 'f', 4)));
    // For doubles, QCOMPARE compares fuzzily, so 7.8 matches a radius that is computed rather than
    // stored.
    QCOMPARE(particle.radius, radius);
    QCOMPARE(particle.innerAlpha, innerAlpha);
    QCOMPARE(particle.middleAlpha, middleAlpha);
}

void TestBackgroundMotion::steamStrokesFollowTheirDesignedCurves_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("t");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("firstControl");
    QTest::addColumn<QPointF>("secondControl");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<int>("penAlpha");

    // Each stroke starts at y = 157 and ends at y = 96. The start x steps by 3 per stroke: 608,
    // 611, 614.
    QTest::newRow("stroke 0") << 0 << 0.0 << QPointF(608, 157) << QPointF(587, 137)
                              << QPointF(628, 118) << QPointF(607, 96) << 38;
    QTest::newRow("stroke 1") << 1 << 0.0 << QPointF(611, 157) << QPointF(593.7318, 137)
                              << QPointF(635.5732, 118) << QPointF(611, 96) << 49;
    QTest::newRow("stroke 2") << 2 << 0.0 << QPointF(614, 157) << QPointF(594.2744, 137)
                              << QPointF(636.1837, 118) << QPointF(615, 96) << 50;
    // The two control points sway at their own rates.
    QTest::newRow("stroke 1 after 2.5 s") << 1 << 2.5 << QPointF(611, 157) << QPointF(584.1937, 137)
                                          << QPointF(631.4349, 118) << QPointF(611, 96) << 33;
}

void TestBackgroundMotion::steamStrokesFollowTheirDesignedCurves()
{
    QFETCH(int, index);
    QFETCH(double, t);
    QFETCH(QPointF, start);
    QFETCH(QPointF, firstControl);
    QFETCH(QPointF, secondControl);
    QFETCH(QPointF, end);
    QFETCH(int, penAlpha);

    const SteamStroke stroke = steamStroke(index, t);
    QVERIFY(fuzzyEqual(stroke.start, start));
    QVERIFY(fuzzyEqual(stroke.firstControl, firstControl));
    QVERIFY(fuzzyEqual(stroke.secondControl, secondControl));
    QVERIFY(fuzzyEqual(stroke.end, end));
    QCOMPARE(stroke.penAlpha, penAlpha);
}

void TestBackgroundMotion::particleBaseXStepsBy73AndWrapsWithin435_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("baseX");

    // The values are 475 + 73 * i, wrapped into a span of 435 from 475. For example, particle 6
    // gives 475 + 438 = 913, and 913 - 435 = 478.
    const int expected[] = {475, 548, 621, 694, 767, 840, 478, 551, 624, 697, 770, 843, 481, 554,
        627, 700, 773, 846, 484, 557, 630, 703};
    // The rows index expected, which holds 22 values, so glowParticleCount must not exceed 22.
    for (int i = 0; i < glowParticleCount; ++i)
        QTest::addRow("particle %d", i) << i << expected[i];
}

void TestBackgroundMotion::particleBaseXStepsBy73AndWrapsWithin435()
{
    QFETCH(int, index);
    QFETCH(int, baseX);

    QCOMPARE(glowParticleBaseX(index), baseX);
}

void TestBackgroundMotion::particlesStayInTheirBandAndAlphasInRangeAtAnyTime_data()
{
    QTest::addColumn<double>("t");

    QTest::newRow("first second") << 0.25;
    QTest::newRow("after a minute") << 61.7;
    // A day's worth of seconds shows that the periodic terms stay bounded at large t, not just
    // near zero.
    QTest::newRow("after a day") << 86400.123;
}

void TestBackgroundMotion::particlesStayInTheirBandAndAlphasInRangeAtAnyTime()
{
    QFETCH(double, t);

    for (int i = 0; i < glowParticleCount; ++i) {
        const GlowParticle particle = glowParticle(i, t);
        // The band keeps y within (62, 427], x within 9 of the base, inner alpha within 0 to 105
        // and middle alpha within 0 to 65.
        QVERIFY(particle.centre.y() <= 427.0 && particle.centre.y() > 62.0);
        QVERIFY(qAbs(particle.centre.x() - glowParticleBaseX(i)) <= 9.0);
        QVERIFY(particle.innerAlpha >= 0 && particle.innerAlpha <= 105);
        QVERIFY(particle.middleAlpha >= 0 && particle.middleAlpha <= 65);
    }
    for (int i = 0; i < steamStrokeCount; ++i) {
        const int alpha = steamStroke(i, t).penAlpha;
        // Steam pens stay within an alpha of 24 to 52 at every sampled time.
        QVERIFY(alpha >= 24 && alpha <= 52);
    }
}

void TestBackgroundMotion::pictureIsInsetByTwoPixelsAndMotionStretchedPerAxis_data()
{
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QRect>("target");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("scaleY");

    // The inset is 2 pixels on each side: 960 - 4 = 956 and 640 - 4 = 636. The scale is frame size
    // over design size, so 480 / 960 = 0.5.
    QTest::newRow("960 x 640") << QSize(960, 640) << QRect(2, 2, 956, 636) << 1.0 << 1.0;
    QTest::newRow("480 x 320") << QSize(480, 320) << QRect(2, 2, 476, 316) << 0.5 << 0.5;
    QTest::newRow("960 x 320") << QSize(960, 320) << QRect(2, 2, 956, 316) << 1.0 << 0.5;
}

void TestBackgroundMotion::pictureIsInsetByTwoPixelsAndMotionStretchedPerAxis()
{
    QFETCH(QSize, frameSize);
    QFETCH(QRect, target);
    QFETCH(double, scaleX);
    QFETCH(double, scaleY);

    QCOMPARE(pictureTarget(frameSize), target);
    // The motion transform is a pure scale of the full frame with no offset, unlike the inset
    // picture target.
    QCOMPARE(designToFrame(frameSize), QTransform::fromScale(scaleX, scaleY));
}

void TestBackgroundMotion::particlesLandAtTheirScaledPositionWithScaledRadius_data()
{
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<double>("scaleX");
    QTest::addColumn<double>("scaleY");

    QTest::newRow("960 x 640 at full scale") << QSize(960, 640) << 1.0 << 1.0;
    QTest::newRow("480 x 320 at half scale") << QSize(480, 320) << 0.5 << 0.5;
    QTest::newRow("960 x 320 squashed vertically") << QSize(960, 320) << 1.0 << 0.5;
}

void TestBackgroundMotion::particlesLandAtTheirScaledPositionWithScaledRadius()
{
    QFETCH(QSize, frameSize);
    QFETCH(double, scaleX);
    QFETCH(double, scaleY);

    // Particle 1 at t = 0 is bright and far from every other particle and stroke.
    const QImage image = motionOver(opaqueBlack(frameSize), 0.0);
    // These are particle 1's design centre and radius from the row at t = 0, scaled on each axis.
    const double cx = 555.5732 * scaleX;
    const double cy = 201.43 * scaleY;
    const double rx = 7.8 * scaleX;
    const double ry = 7.8 * scaleY;
    const auto redAt = [&image](double x, double y) {
        // The coordinates are truncated to whole pixels, which is why the outer probes sit 1.5
        // pixels past the radius.
        return qRed(image.pixel(static_cast<int>(x), static_cast<int>(y)));
    };

    // The centre must be bright and the half-radius points lit, while 1.5 pixels past the scaled
    // radius on all four sides must be black. Together these show the radius scales separately on
    // x and y.
    QVERIFY(redAt(cx, cy) > 60);
    QVERIFY(redAt(cx + rx / 2, cy) > 10);
    QVERIFY(redAt(cx, cy + ry / 2) > 10);
    QCOMPARE(redAt(cx + rx + 1.5, cy), 0);
    QCOMPARE(redAt(cx - rx - 1.5, cy), 0);
    QCOMPARE(redAt(cx, cy + ry + 1.5), 0);
    QCOMPARE(redAt(cx, cy - ry - 1.5), 0);
}

void TestBackgroundMotion::motionShowsOnlyWhereTheDestinationIsCovered_data()
{
    QTest::addColumn<double>("t");

    QTest::newRow("t = 0") << 0.0;
    QTest::newRow("t = 3.7") << 3.7;
    QTest::newRow("t = 42") << 42.0;
}

void TestBackgroundMotion::motionShowsOnlyWhereTheDestinationIsCovered()
{
    QFETCH(double, t);

    // Covered on the left, bare on the right; the boundary cuts through the
    // particles' band and the steam.
    const int boundary = 620;
    // The destination starts fully transparent; only the left part up to the boundary is filled
    // opaque.
    QImage destination(960, 640, QImage::Format_ARGB32_Premultiplied);
    destination.fill(Qt::transparent);
    // The temporary painter ends at the semicolon, so the fill is complete before motionOver
    // copies the image.
    QPainter(&destination).fillRect(0, 0, boundary, 640, QColor(20, 30, 40));

    const QImage image = motionOver(destination, t);

    // Some motion must have been drawn at all, or the two checks below would pass vacuously.
    QVERIFY(image != destination);
    const QPoint uncoveredChanged = firstPixelWhere(
        image, [boundary](int x, QRgb pixel) { return x >= boundary && pixel != 0; });
    QCOMPARE(uncoveredChanged, QPoint(-1, -1));
    const QPoint coveredLostAlpha = firstPixelWhere(
        image, [boundary](int x, QRgb pixel) { return x < boundary && qAlpha(pixel) != 255; });
    QCOMPARE(coveredLostAlpha, QPoint(-1, -1));
}

QTEST_MAIN(TestBackgroundMotion)
#include "tst_backgroundmotion.moc"
