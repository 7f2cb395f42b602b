// The floor of the idle launcher: a bare frameless, translucent 960 x 640 Qt
// window that repaints as often as the launcher does (one small patch every
// 40 ms, one bar-sized strip every 90 ms) and draws nothing but a fill. What
// the launcher costs above it is its own drawing and logic.
// bench/idle_cpu.sh measures it beside the launcher.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Fill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 60, 50));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // Frames reach the X server the way the launcher sends them.
    qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(960, 640);
    auto *fill = new Fill(&window);
    fill->setGeometry(window.rect());

    QTimer frameTicks;
    QObject::connect(
        &frameTicks, &QTimer::timeout, fill, [fill] { fill->update(600, 100, 40, 40); });
    frameTicks.start(40);
    QTimer updateTicks;
    QObject::connect(
        &updateTicks, &QTimer::timeout, fill, [fill] { fill->update(168, 465, 430, 26); });
    updateTicks.start(90);

    window.show();
    return QApplication::exec();
}
