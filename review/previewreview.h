#ifndef PREVIEWREVIEW_H
#define PREVIEWREVIEW_H

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QTimer>

class QFont;
class QImage;
class QWidget;

// The --kavrin-review self-check of one window: 900 ms after it is made it
// freezes the simulated update, inspects the visible texts and builds the
// foreground mask, then captures 24 frames 120 ms apart, writes runtime.json
// into its output folder and ends the event loop with 0, 3 or 4.
class KavrinPreviewReview : public QObject
{
public:
    explicit KavrinPreviewReview(QWidget *target);
    ~KavrinPreviewReview() override;

private:
    void beginReview();
    void inspectWidgets();
    void checkTextRendering(const QString &text, const QFont &font, const QString &name,
        QJsonArray &problems, QSet<QString> &families);
    void captureFrame();
    void finishReport();
    // A closed window ends a review that has not saved everything yet with
    // 3 (frames missing) or 4 (the report missing), never with 0.
    void endWithWindowClosed();
    // The failure line when a file failed because the output folder is not
    // there, given the save's own reason; empty while the folder stands.
    QString folderGoneLine(const QString &error) const;

    // SHA-256 over the frame's pixels with everything inside `mask` cleared.
    static QByteArray maskedDigest(const QImage &frame, const QRegion &mask);

    QWidget *m_target = nullptr;
    QTimer m_timer;
    QString m_outputDir;
    // Why the output folder could not be made; empty when it was.
    QString m_folderError;
    QRegion m_mask;
    QSet<QByteArray> m_frameHashes;
    QJsonObject m_report;
    int m_frameCount = 0;

    friend class TestPreviewReview;
    friend class BenchReview;
};

#endif // PREVIEWREVIEW_H
