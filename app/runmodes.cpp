#include "app/runmodes.h"

#include "app/picturefile.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

QString nextSnapshotFileName()
{
    int n = 1;
    QString name;
    do {
        name = QStringLiteral("NORVELLE_demo_ver_%1.png").arg(n++);
    } while (QFileInfo::exists(name));
    return name;
}

int runSnapshot(QWidget *window)
{
    const QString name = nextSnapshotFileName();
    return savePicture(window->grab().toImage(), name) ? 0 : 1;
}

int runAnimationCheck(QWidget *window)
{
    QWidget *frame = window->findChild<QWidget *>(QStringLiteral("dwynAnimatedFrame"));
    if (!frame)
        return 2;

    const QImage first = frame->grab().toImage();
    const auto verifyAnimation = [frame, first] {
        const QImage second = frame->grab().toImage();
        savePicture(first, QStringLiteral("animation_0.png"));
        savePicture(second, QStringLiteral("animation_1.png"));
        QCoreApplication::exit(first == second ? 3 : 0);
    };
    QTimer::singleShot(1200, QCoreApplication::instance(), verifyAnimation);
    return QApplication::exec();
}
