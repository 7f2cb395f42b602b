// Prints what one frame of the animated background costs beside the floor: a
// plain blit of the picture already stretched to its place. The frame repaints
// 25 times a second for as long as the launcher is open, so it should stay close
// to the floor (aim: at most 1.5 times).

#include "app/startup.h"
#include "launcher/animatedframe.h"
#include "launcher/backgroundmotion.h"
#include "launcher/demowindow.h"
#include "ui_updater.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

const QSize frameSize(960, 640);
constexpr int rounds = 25;
constexpr int callsPerBatch = 20;

// Paints successive ticks of the animation, 40 ms of animation time apart however
// fast the benchmark calls it. Back-to-back paints on the real clock would repeat
// nearly the same moment and flatter the gradients, whose colour tables Qt caches.
class TickingFrame : public DwynAnimatedFrame
{
public:
    explicit TickingFrame(QWidget *parent)
        : DwynAnimatedFrame(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFrame(painter, m_t, rect());
        m_t += 0.04;
    }

private:
    double m_t = 100.0;
};

struct Measurement
{
    QString label;
    std::function<void()> call;
    std::vector<double> batchMeans;

    double median()
    {
        std::nth_element(
            batchMeans.begin(), batchMeans.begin() + batchMeans.size() / 2, batchMeans.end());
        return batchMeans[batchMeans.size() / 2];
    }
};

// Every measurement gets one batch per round, so a busy machine slows the
// floor and the frame alike and their ratio holds. The first round warms up.
void measure(std::vector<Measurement> &measurements)
{
    for (int round = 0; round <= rounds; ++round) {
        for (Measurement &m : measurements) {
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < callsPerBatch; ++i)
                m.call();
            if (round > 0)
                m.batchMeans.push_back(clock.nsecsElapsed() / 1e6 / callsPerBatch);
        }
    }
}

QImage backingImage()
{
    QImage image(frameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    addApplicationFonts();
    QTextStream out(stdout);

    const QPixmap picture(QStringLiteral(":/norvelle/background-v1.png"));
    if (picture.isNull()) {
        out << "background picture missing\n";
        return 1;
    }
    const QRect target = pictureTarget(frameSize);
    const QPixmap prestretched
        = picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QWidget parent;
    parent.resize(frameSize);
    auto *frame = new TickingFrame(&parent);
    auto *stillFrame = new DwynAnimatedFrame(&parent);

    // The real path: a translucent top-level window, its backing store cleared
    // and the frame painted into it, as on every tick of the repaint timer.
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(frameSize);
    auto *shownFrame = new TickingFrame(&window);
    window.show();

    // What a tick really repaints: the frame and every form widget over it.
    DemoWindow launcher;
    Ui_Updater ui;
    setupLauncher(&launcher, &ui);
    launcher.show();
    QWidget *launcherFrame = launcher.findChild<QWidget *>(QStringLiteral("dwynAnimatedFrame"));
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&launcher)
        || !launcherFrame) {
        out << "windows never exposed\n";
        return 1;
    }

    QImage floorImage = backingImage();
    QImage frameImage = backingImage();
    QImage stretchedImage = backingImage();
    QImage motionImage = backingImage();
    motionImage.fill(Qt::black);
    double t = 100.0;

    std::vector<Measurement> measurements;
    measurements.push_back({QStringLiteral("floor: blit of the prestretched picture"),
        [&] {
            QPainter painter(&floorImage);
            painter.drawPixmap(target.topLeft(), prestretched);
        },
        {}});
    measurements.push_back({QStringLiteral("frame: widget rendered into an image"),
        [&] { frame->render(&frameImage); }, {}});
    measurements.push_back({QStringLiteral("frame: repaint through the backing store"),
        [&] { shownFrame->repaint(); }, {}});
    measurements.push_back({QStringLiteral("frame: one moment painted again"),
        [&] { stillFrame->render(&frameImage); }, {}});
    measurements.push_back({QStringLiteral("stretching the picture on every paint"),
        [&] {
            QPainter painter(&stretchedImage);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter.drawPixmap(target, picture);
            paintMotion(painter, frameSize, t += 0.04, QRect(QPoint(), frameSize));
        },
        {}});
    measurements.push_back({QStringLiteral("particles and steam alone"),
        [&] {
            QPainter painter(&motionImage);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            paintMotion(painter, frameSize, t += 0.04, QRect(QPoint(), frameSize));
        },
        {}});
    measurements.push_back({QStringLiteral("whole launcher repainted per tick"),
        [&] { launcherFrame->repaint(); }, {}});
    double shown = t;
    measurements.push_back({QStringLiteral("launcher tick: only what moved"),
        [&] {
            const double next = shown + 0.04;
            launcherFrame->repaint(motionRegion(frameSize, shown, next));
            shown = next;
        },
        {}});
    measure(measurements);

    const double floor = measurements.front().median();
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(3);
    for (Measurement &m : measurements) {
        const double ms = m.median();
        out << m.label.leftJustified(44) << ms << " ms   x" << ms / floor << " floor\n";
    }
    return 0;
}
