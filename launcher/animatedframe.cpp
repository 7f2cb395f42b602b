#include "launcher/animatedframe.h"

DwynAnimatedFrame::DwynAnimatedFrame(QWidget *parent)
    : QWidget(parent)
{
}

DwynAnimatedFrame::~DwynAnimatedFrame() = default;

void DwynAnimatedFrame::paintEvent(QPaintEvent *) { }

void installAnimatedFrame(QWidget *) { }
