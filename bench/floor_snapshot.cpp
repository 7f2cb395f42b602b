// The least a snapshot can cost: a bare Qt and WebKit program that shows a
// 960 x 640 frameless translucent window holding a web view, saves one grab
// at Qt's default PNG settings into the current folder and exits.
// bench_reviewpace runs it beside the launcher's --snapshot.
#include <QApplication>
#include <QPixmap>
#include <QWebView>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(960, 640);
    auto *view = new QWebView(&window);
    view->setGeometry(40, 40, 400, 300);
    view->setHtml(QStringLiteral("<p>Tin tức</p>"));

    window.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return window.grab().save(QStringLiteral("floor.png")) ? 0 : 1;
}
