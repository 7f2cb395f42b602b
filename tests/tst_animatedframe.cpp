#include "launcherfixture.h"
#include "screenfixture.h"

#include "app/startup.h"
#include "launcher/animatedframe.h"
#include "launcher/backgroundmotion.h"

#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {

const QString picturePath = QStringLiteral(":/norvelle/background-v1.png");

// Paints chosen moments on demand and notes every real repaint.
class ProbeFrame : public DwynAnimatedFrame
{
public:
    explicit ProbeFrame(QWidget *parent)
        : DwynAnimatedFrame(parent)
    { }

    using DwynAnimatedFrame::advanceTo;
    using DwynAnimatedFrame::paintFrame;

    // ratio is the device pixel ratio of the painted image, as of a screen's
    // backing store: a ratio of 2 paints twice as many pixels each way.
    QImage frameAt(double t, const QColor &underneath = Qt::transparent, qreal ratio = 1)
    {
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(underneath);
        QPainter painter(&image);
        paintFrame(painter, t, rect());
        return image;
    }

    // The frame's own paint of the moment it shows, as a grab on a screen of
    // that ratio renders it.
    QImage renderedAt(const QColor &underneath, qreal ratio)
    {
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(underneath);
        render(&image);
        return image;
    }

    bool painted = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        painted = true;
        DwynAnimatedFrame::paintEvent(event);
    }
};

// What a frame must look like: the picture stretched by the painter on the spot.
QImage expectedFrame(const QSize &size, const QRect &pictureRect, double t,
    const QColor &underneath, qreal ratio = 1)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(underneath);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect, QPixmap(picturePath));
    paintMotion(painter, size, t, QRect(QPoint(), size));
    return image;
}

bool isFullyTransparent(const QImage &image)
{
    QImage blank(image.size(), image.format());
    blank.fill(Qt::transparent);
    return image == blank;
}

// Each 2 x 2 pixels averaged into one: a ratio 2 paint as a ratio 1 screen would show it.
QImage halved(const QImage &image)
{
    QImage half(image.size() / 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < half.height(); ++y) {
        const auto *upper = reinterpret_cast<const QRgb *>(image.constScanLine(2 * y));
        const auto *lower = reinterpret_cast<const QRgb *>(image.constScanLine(2 * y + 1));
        auto *line = reinterpret_cast<QRgb *>(half.scanLine(y));
        for (int x = 0; x < half.width(); ++x) {
            const QRgb square[] = {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]};
            const auto mean = [&square](int (*channel)(QRgb)) {
                int sum = 0;
                for (const QRgb pixel : square)
                    sum += channel(pixel);
                return (sum + 2) / 4;
            };
            line[x] = qRgba(mean(qRed), mean(qGreen), mean(qBlue), mean(qAlpha));
        }
    }
    return half;
}

// The corner of the first side x side square whose mean colour differs between
// the two images by more than tolerance in a channel, or (-1, -1). One picture
// scaled by two different amounts differs in fine detail only, never in this.
QPoint firstSquareThatDiffers(const QImage &a, const QImage &b, int side, int tolerance)
{
    for (int top = 0; top + side <= a.height(); top += side) {
        for (int left = 0; left + side <= a.width(); left += side) {
            int sums[4] = {};
            for (int y = top; y < top + side; ++y) {
                const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
                const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
                for (int x = left; x < left + side; ++x) {
                    sums[0] += qRed(lineA[x]) - qRed(lineB[x]);
                    sums[1] += qGreen(lineA[x]) - qGreen(lineB[x]);
                    sums[2] += qBlue(lineA[x]) - qBlue(lineB[x]);
                    sums[3] += qAlpha(lineA[x]) - qAlpha(lineB[x]);
                }
            }
            for (const int sum : sums) {
                if (std::abs(sum) > tolerance * side * side)
                    return QPoint(left, top);
            }
        }
    }
    return QPoint(-1, -1);
}

// Shows the window and waits for the frame's first paint.
bool showAndAwaitPaint(QWidget *window, const ProbeFrame *frame)
{
    window->show();
    return QTest::qWaitForWindowExposed(window)
        && QTest::qWaitFor([frame] { return frame->painted; });
}

QTimer *repaintTimerOf(QWidget *frame)
{
    return frame->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Remembers which widget a mouse press was finally delivered to.
class PressRecorder : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && !receiver)
            receiver = watched;
        return false;
    }

    QObject *receiver = nullptr;
};

} // namespace

class TestAnimatedFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFrameLiesBeneathTheWholeFormAndTakesNoInput();
    void frameKeepsTheRectItsParentHadAtConstruction();
    void repaintTimerTicksEvery40msAndIsNotTheDemoTimer();
    void cachedPictureGivesTheSamePixelsAsStretchingEveryPaint_data();
    void cachedPictureGivesTheSamePixelsAsStretchingEveryPaint();
    void paintsAtRatioTwoShowTheWholePictureInFullDetail_data();
    void paintsAtRatioTwoShowTheWholePictureInFullDetail();
    void paintsOnePointTwoSecondsApartDiffer_data();
    void paintsOnePointTwoSecondsApartDiffer();
    void nothingShowsOverThePicturesTransparentMargins_data();
    void nothingShowsOverThePicturesTransparentMargins();
    void visibleFrameKeepsAskingForRepaints();
    void partialRepaintsShowWhatAWholeFramePaintWould_data();
    void partialRepaintsShowWhatAWholeFramePaintWould();
    void hiddenFrameStandsStillUntilShownAgain_data();
    void hiddenFrameStandsStillUntilShownAgain();
    void pressOverTheBareBackgroundReachesTheCentralWidget();
    void missingPictureMakesEveryPaintEmptyAndAlike();
    void paintOnADeviceThatCouldNotBeMadeDrawsNothing();
};

void TestAnimatedFrame::initTestCase()
{
    addApplicationFonts();
    QVERIFY(!QPixmap(picturePath).isNull());
}

void TestAnimatedFrame::installedFrameLiesBeneathTheWholeFormAndTakesNoInput()
{
    Launcher launcher;
    QWidget *central = launcher.ui.centralWidget;

    auto *frame
        = launcher.window.findChild<DwynAnimatedFrame *>(QStringLiteral("dwynAnimatedFrame"));
    QVERIFY(frame);
    QCOMPARE(frame->parentWidget(), central);
    QCOMPARE(frame->geometry(), QRect(0, 0, 960, 640));
    QCOMPARE(central->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).constFirst(),
        frame);
    QVERIFY(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(frame->testAttribute(Qt::WA_NoSystemBackground));
}

void TestAnimatedFrame::frameKeepsTheRectItsParentHadAtConstruction()
{
    QWidget parent;
    parent.resize(480, 320);
    DwynAnimatedFrame frame(&parent);
    parent.resize(960, 640);

    QCOMPARE(frame.geometry(), QRect(0, 0, 480, 320));
}

void TestAnimatedFrame::repaintTimerTicksEvery40msAndIsNotTheDemoTimer()
{
    QWidget parent;
    parent.resize(960, 640);
    DwynAnimatedFrame frame(&parent);

    QTimer *timer = repaintTimerOf(&frame);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->interval(), 40);
    QVERIFY(!timer->property("kavrinDemoProgress").isValid());
}

void TestAnimatedFrame::cachedPictureGivesTheSamePixelsAsStretchingEveryPaint_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("pictureRect");
    QTest::addColumn<QColor>("underneath");

    QTest::newRow("960 x 640 over nothing")
        << QSize(960, 640) << QRect(2, 2, 956, 636) << QColor(Qt::transparent);
    QTest::newRow("960 x 640 over translucent grey")
        << QSize(960, 640) << QRect(2, 2, 956, 636) << QColor(90, 90, 90, 128);
    QTest::newRow("480 x 320 over nothing")
        << QSize(480, 320) << QRect(2, 2, 476, 316) << QColor(Qt::transparent);
    QTest::newRow("480 x 320 over opaque blue")
        << QSize(480, 320) << QRect(2, 2, 476, 316) << QColor(Qt::blue);
}

void TestAnimatedFrame::cachedPictureGivesTheSamePixelsAsStretchingEveryPaint()
{
    QFETCH(QSize, size);
    QFETCH(QRect, pictureRect);
    QFETCH(QColor, underneath);

    QWidget parent;
    parent.resize(size);
    ProbeFrame frame(&parent);
    const double t = 2.5;

    const QImage expected = expectedFrame(size, pictureRect, t, underneath);
    QCOMPARE(frame.frameAt(t, underneath), expected);
    // The second paint comes from the cache built by the first.
    QCOMPARE(frame.frameAt(t, underneath), expected);
}

void TestAnimatedFrame::paintsAtRatioTwoShowTheWholePictureInFullDetail_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("underneath");
    // The device pixel ratios painted at, in turn: each paint after the first
    // finds the picture scaled for the ratio before it.
    QTest::addColumn<QVector<qreal>>("ratios");
    QTest::addColumn<bool>("throughRender");

    const QColor nothing(Qt::transparent);
    const QColor translucentGrey(90, 90, 90, 128);
    QTest::newRow("960 x 640, first paint at ratio 2")
        << QSize(960, 640) << nothing << QVector<qreal> {2} << false;
    QTest::newRow("960 x 640 over translucent grey")
        << QSize(960, 640) << translucentGrey << QVector<qreal> {2} << false;
    QTest::newRow("960 x 640, ratio 2 after ratio 1")
        << QSize(960, 640) << nothing << QVector<qreal> {1, 2} << false;
    QTest::newRow("960 x 640, back to ratio 1 and again 2")
        << QSize(960, 640) << nothing << QVector<qreal> {2, 1, 2} << false;
    QTest::newRow("480 x 320, ratio 2 after ratio 1")
        << QSize(480, 320) << translucentGrey << QVector<qreal> {1, 2} << false;
    QTest::newRow("960 x 640 rendered, switching ratios")
        << QSize(960, 640) << nothing << QVector<qreal> {1, 2, 1, 2} << true;
    QTest::newRow("480 x 320 rendered over opaque blue, switching ratios")
        << QSize(480, 320) << QColor(Qt::blue) << QVector<qreal> {2, 1, 2} << true;
}

void TestAnimatedFrame::paintsAtRatioTwoShowTheWholePictureInFullDetail()
{
    QFETCH(QSize, size);
    QFETCH(QColor, underneath);
    QFETCH(QVector<qreal>, ratios);
    QFETCH(bool, throughRender);

    QWidget parent;
    parent.resize(size);
    ProbeFrame frame(&parent);
    const double t = 2.5;
    frame.advanceTo(t);
    // The frame inset by 2 px on every side, whatever the ratio.
    const QRect pictureRect(2, 2, size.width() - 4, size.height() - 4);
    const QImage atRatioOne = expectedFrame(size, pictureRect, t, underneath);

    for (int i = 0; i < ratios.size(); ++i) {
        const qreal ratio = ratios.at(i);
        const QString paint = QStringLiteral("paint %1, at ratio %2: ").arg(i + 1).arg(ratio);
        const QImage painted = throughRender ? frame.renderedAt(underneath, ratio)
                                             : frame.frameAt(t, underneath, ratio);

        // Every device pixel drawn from the picture itself, not a smaller
        // picture stretched up nor a larger one cropped.
        const QImage expected = expectedFrame(size, pictureRect, t, underneath, ratio);
        const QPoint wrongPixel = firstDifference(painted, expected);
        QVERIFY2(wrongPixel == QPoint(-1, -1),
            qPrintable(paint
                + QStringLiteral("pixel (%1, %2) differs")
                      .arg(wrongPixel.x())
                      .arg(wrongPixel.y())));

        // From afar it is what a ratio 1 screen shows: the whole picture in
        // place, not a quarter of it in a corner nor half of the frame blank.
        if (ratio == 2) {
            const QPoint wrongSquare = firstSquareThatDiffers(halved(painted), atRatioOne, 16, 12);
            QVERIFY2(wrongSquare == QPoint(-1, -1),
                qPrintable(paint
                    + QStringLiteral("the 16 x 16 square at (%1, %2) differs from ratio 1")
                          .arg(wrongSquare.x())
                          .arg(wrongSquare.y())));
        }
    }
}

void TestAnimatedFrame::paintsOnePointTwoSecondsApartDiffer_data()
{
    QTest::addColumn<double>("t");

    QTest::newRow("at start") << 0.0;
    QTest::newRow("after ten seconds") << 10.0;
    QTest::newRow("after an hour") << 3600.0;
}

void TestAnimatedFrame::paintsOnePointTwoSecondsApartDiffer()
{
    QFETCH(double, t);

    QWidget parent;
    parent.resize(960, 640);
    ProbeFrame frame(&parent);

    QVERIFY(frame.frameAt(t) != frame.frameAt(t + 1.2));
}

void TestAnimatedFrame::nothingShowsOverThePicturesTransparentMargins_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("t");
    QTest::addColumn<qreal>("ratio");

    QTest::newRow("960 x 640 at t = 1") << QSize(960, 640) << 1.0 << qreal(1);
    QTest::newRow("960 x 640 at t = 7.3") << QSize(960, 640) << 7.3 << qreal(1);
    QTest::newRow("480 x 320 at t = 4") << QSize(480, 320) << 4.0 << qreal(1);
    QTest::newRow("960 x 640 at ratio 2, t = 7.3") << QSize(960, 640) << 7.3 << qreal(2);
    QTest::newRow("480 x 320 at ratio 2, t = 4") << QSize(480, 320) << 4.0 << qreal(2);
}

void TestAnimatedFrame::nothingShowsOverThePicturesTransparentMargins()
{
    QFETCH(QSize, size);
    QFETCH(double, t);
    QFETCH(qreal, ratio);

    QWidget parent;
    parent.resize(size);
    ProbeFrame frame(&parent);

    QImage pictureOnly(size * ratio, QImage::Format_ARGB32_Premultiplied);
    pictureOnly.setDevicePixelRatio(ratio);
    pictureOnly.fill(Qt::transparent);
    {
        QPainter painter(&pictureOnly);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.drawPixmap(pictureTarget(size), QPixmap(picturePath));
    }
    const QImage painted = frame.frameAt(t, Qt::transparent, ratio);

    QPoint shownOverMargin(-1, -1);
    for (int y = 0; y < pictureOnly.height() && shownOverMargin.x() < 0; ++y) {
        const auto *picture = reinterpret_cast<const QRgb *>(pictureOnly.constScanLine(y));
        const auto *line = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        for (int x = 0; x < pictureOnly.width(); ++x) {
            if (qAlpha(picture[x]) == 0 && line[x] != 0) {
                shownOverMargin = QPoint(x, y);
                break;
            }
        }
    }
    QCOMPARE(shownOverMargin, QPoint(-1, -1));
}

void TestAnimatedFrame::visibleFrameKeepsAskingForRepaints()
{
    QWidget window;
    window.resize(960, 640);
    auto *frame = new ProbeFrame(&window);
    QVERIFY(showAndAwaitPaint(&window, frame));

    // Nothing else changes in this window: only the timer can cause the next paint.
    frame->painted = false;
    QTRY_VERIFY(frame->painted);
}

void TestAnimatedFrame::partialRepaintsShowWhatAWholeFramePaintWould_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("start");

    // 240 ticks are 9.6 s: the steam's slower sway (2 pi / 0.7 s) comes full
    // circle, and every particle that climbs in under 9.6 s wraps to the bottom.
    QTest::newRow("960 x 640") << QSize(960, 640) << 100.0;
    QTest::newRow("480 x 320, motion at half scale") << QSize(480, 320) << 31.7;
}

void TestAnimatedFrame::partialRepaintsShowWhatAWholeFramePaintWould()
{
    QFETCH(QSize, size);
    QFETCH(double, start);

    // Every repaint starts from the window's own background, as the launcher's
    // starts from cleared pixels, so nothing of an earlier frame shows through.
    QWidget window;
    window.resize(size);
    auto *frame = new ProbeFrame(&window);
    // The test sets the pace and the moments; the clock would only race it.
    repaintTimerOf(frame)->stop();
    frame->advanceTo(start);
    QVERIFY(showAndAwaitPaint(&window, frame));

    for (int tick = 1; tick <= 240; ++tick) {
        frame->painted = false;
        frame->advanceTo(start + tick * 0.04);
        QVERIFY(QTest::qWaitFor([frame] { return frame->painted; }));

        const QImage shown = shownOnScreen(&window);
        const QImage whole = wholeWindowPaint(&window);
        if (shown != whole) {
            const QPoint at = firstDifference(shown, whole);
            QFAIL(qPrintable(QStringLiteral("tick %1 left pixel (%2, %3) stale")
                                 .arg(tick)
                                 .arg(at.x())
                                 .arg(at.y())));
        }
    }
}

void TestAnimatedFrame::hiddenFrameStandsStillUntilShownAgain_data()
{
    QTest::addColumn<bool>("hideWindow");

    QTest::newRow("frame hidden") << false;
    QTest::newRow("window hidden") << true;
}

void TestAnimatedFrame::hiddenFrameStandsStillUntilShownAgain()
{
    QFETCH(bool, hideWindow);

    QWidget window;
    window.resize(960, 640);
    auto *frame = new ProbeFrame(&window);
    QVERIFY(showAndAwaitPaint(&window, frame));

    if (hideWindow)
        window.hide();
    else
        frame->hide();
    // A grab paints the moment the frame last moved on to, so ticks that moved
    // it while hidden would show as two different grabs.
    QSignalSpy ticks(repaintTimerOf(frame), &QTimer::timeout);
    const QImage hidden = frame->grab().toImage();
    frame->painted = false;
    QTRY_VERIFY(ticks.count() >= 3);
    QVERIFY(!frame->painted);
    QCOMPARE(frame->grab().toImage(), hidden);

    // Once shown again it animates on from the clock, driven by the same timer.
    if (hideWindow) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    } else {
        frame->show();
    }
    ticks.clear();
    QTRY_VERIFY(ticks.count() >= 1);
    QVERIFY(frame->grab().toImage() != hidden);
    frame->painted = false;
    QTRY_VERIFY(frame->painted);
}

void TestAnimatedFrame::pressOverTheBareBackgroundReachesTheCentralWidget()
{
    Launcher launcher;
    DemoWindow &window = launcher.window;
    QWidget *central = launcher.ui.centralWidget;
    auto *frame = central->findChild<QWidget *>(QStringLiteral("dwynAnimatedFrame"));
    QVERIFY(frame);

    QPoint bare(-1, -1);
    const auto widgets = central->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (int y = 10; y < central->height() && bare.x() < 0; y += 10) {
        for (int x = 10; x < central->width(); x += 10) {
            const bool covered = std::any_of(widgets.cbegin(), widgets.cend(), [&](QWidget *w) {
                return w != frame && w->isVisibleTo(&window) && w->geometry().contains(x, y);
            });
            if (!covered) {
                bare = QPoint(x, y);
                break;
            }
        }
    }
    QVERIFY2(bare.x() >= 0, "the form covers the whole background");
    QCOMPARE(window.childAt(central->mapTo(&window, bare)), central);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PressRecorder recorder;
    qApp->installEventFilter(&recorder);
    const auto removeRecorder = qScopeGuard([&recorder] { qApp->removeEventFilter(&recorder); });
    const QPoint windowPos = central->mapTo(&window, bare);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, windowPos);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, windowPos);
    QCOMPARE(recorder.receiver, central);
}

void TestAnimatedFrame::missingPictureMakesEveryPaintEmptyAndAlike()
{
    Q_CLEANUP_RESOURCE(data);
    const auto restore = qScopeGuard([] { Q_INIT_RESOURCE(data); });
    QVERIFY(QPixmap(picturePath).isNull());

    QWidget parent;
    parent.resize(960, 640);
    ProbeFrame frame(&parent);

    const QImage first = frame.frameAt(0.0);
    QVERIFY(isFullyTransparent(first));
    QCOMPARE(frame.frameAt(1.2), first);
    QCOMPARE(frame.frameAt(3600.0), first);
    // The real paint, as the animation check grabs it.
    const QImage grabbed = frame.grab().toImage();
    QVERIFY(isFullyTransparent(grabbed));
    QCOMPARE(frame.grab().toImage(), grabbed);
}

void TestAnimatedFrame::paintOnADeviceThatCouldNotBeMadeDrawsNothing()
{
    // What a grab meets when memory runs out: a null pixmap, on which a
    // painter cannot start.
    QWidget parent;
    parent.resize(960, 640);
    ProbeFrame frame(&parent);
    QPixmap nothing;
    QTest::ignoreMessage(
        QtWarningMsg, "QPainter::begin: Paint device returned engine == 0, type: 2");
    QPainter painter(&nothing);
    QVERIFY(!painter.isActive());

    frame.paintFrame(painter, 1.0, frame.rect());
    frame.render(&nothing);

    QVERIFY(nothing.isNull());
}

QTEST_MAIN(TestAnimatedFrame)
#include "tst_animatedframe.moc"
