#include "review/previewreview.h"

#include <QWidget>

KavrinPreviewReview::KavrinPreviewReview(QWidget *target)
    : QObject(target)
    , m_target(target)
{
}

KavrinPreviewReview::~KavrinPreviewReview() = default;
