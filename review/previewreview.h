#ifndef PREVIEWREVIEW_H
#define PREVIEWREVIEW_H

#include <QObject>

class QWidget;

class KavrinPreviewReview : public QObject
{
public:
    explicit KavrinPreviewReview(QWidget *target);
    ~KavrinPreviewReview() override;

private:
    QWidget *m_target;
};

#endif // PREVIEWREVIEW_H
