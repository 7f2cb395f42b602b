#include "launcher/updatecycle.h"

#include "ui_updater.h"

#include <QProgressBar>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int cycleLength = 330;
constexpr int downloadStart = 20;
constexpr int verifyStart = 200;
constexpr int readyStart = 225;
constexpr int ticksPerPackage = 45;

QString packageName(int phase)
{
    static const QStringList packages = {
        QStringLiteral("data/world.pak"),
        QStringLiteral("data/skills.pak"),
        QStringLiteral("ui/interface.pak"),
        QStringLiteral("sound/battle.pak"),
    };
    // Counted from the start of the cycle, not of the download stage.
    return packages.at(phase / ticksPerPackage % packages.size());
}

QString firstStatusLine(int phase)
{
    if (phase < downloadStart)
        return QStringLiteral("Đang kết nối máy chủ cập nhật…");
    if (phase < verifyStart)
        return QStringLiteral("Đang tải: %1").arg(packageName(phase));
    if (phase < readyStart)
        return QStringLiteral("Đang kiểm tra dữ liệu…");
    return QStringLiteral("Cập nhật hoàn tất · Sẵn sàng vào game");
}

QString secondStatusLine(int phase, int total)
{
    if (phase < downloadStart)
        return QStringLiteral("Đang kiểm tra phiên bản client");
    if (phase < verifyStart) {
        const double speed = (phase % 32) / 10.0 + 8.4;
        // Plain (not %L) markers: the decimal point stays a point in every locale.
        return QStringLiteral("%1%  ·  %2 MB/s  ·  DEMO").arg(total).arg(speed, 0, 'f', 1);
    }
    if (phase < readyStart)
        return QStringLiteral("Xác minh tập tin hoàn tất");
    return QStringLiteral("Bản trình diễn · Kéo nền để di chuyển");
}

// QProgressBar repaints itself at once for every visible step, each repaint a
// trip to the window system of its own; held back, the bars join the status
// lines in the one repaint that follows the tick.
void setValueWithNextRepaint(QProgressBar *bar, int value)
{
    if (bar->value() == value)
        return;
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

} // namespace

std::function<void()> advanceDemoProgress(Ui_Updater *ui, int *counter)
{
    return [ui, counter] {
        const int phase = *counter % cycleLength;
        const int total = std::min(phase / 2, 100);
        setValueWithNextRepaint(ui->downloadProgress_Total, total);
        setValueWithNextRepaint(ui->downloadProgress_Current, total == 100 ? 100 : phase * 7 % 101);
        ui->btnStartGame->setEnabled(true);
        ui->lblUpdateMsg1->setText(firstStatusLine(phase));
        ui->lblUpdateMsg2->setText(secondStatusLine(phase, total));
        ++*counter;
    };
}

std::function<void()> restartDemoProgress(
    int *counter, QTimer *timer, const std::function<void()> &advance)
{
    return [counter, timer, advance] {
        *counter = 0;
        timer->start(demoTickIntervalMs);
        advance();
    };
}

std::function<void()> enterGameDemo(Ui_Updater *ui, QTimer *timer, const Toast &toast)
{
    return [ui, timer, toast] {
        timer->stop();
        ui->lblUpdateMsg1->setText(QStringLiteral("Chào mừng anh hùng bước vào giang hồ!"));
        ui->lblUpdateMsg2->setText(QStringLiteral("DEMO · Không khởi chạy game thật"));
        toast(ui->btnStartGame, QStringLiteral("Trình diễn vào game — nhấn CẬP NHẬT để chạy lại"));
    };
}

std::function<void()> deleteTickCounter(int *counter)
{
    return [counter] { delete counter; };
}
