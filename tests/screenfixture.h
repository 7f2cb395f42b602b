#ifndef SCREENFIXTURE_H
#define SCREENFIXTURE_H

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QWidget>

// What the window system was last given to show: on the offscreen platform the
// window's backing store, which keeps every pixel no repaint has touched since.
inline QImage shownOnScreen(QWidget *window)
{
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The same window painted whole, as it is now.
inline QImage wholeWindowPaint(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline QPoint firstDifference(const QImage &a, const QImage &b)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

#endif // SCREENFIXTURE_H
