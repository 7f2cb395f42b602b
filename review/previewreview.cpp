#include "review/previewreview.h"

#include "review/mojibake.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFont>
#include <QGlyphRun>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QWidget>

namespace {

constexpr int StartDelayMs = 900;
constexpr int CaptureIntervalMs = 120;
constexpr int FramesPerReview = 24;
constexpr int ForegroundMargin = 8;
constexpr int NewsMinimumLength = 15;
constexpr int NewsSnippetLength = 120;
constexpr int MojibakeExcerptLength = 60;
constexpr int IconSize = 64;

QRect foregroundRect(const QWidget *widget, const QWidget *window)
{
    const QPoint topLeft = widget->mapTo(window, QPoint(0, 0));
    return QRect(topLeft, widget->geometry().size())
        .adjusted(-ForegroundMargin, -ForegroundMargin, ForegroundMargin, ForegroundMargin);
}

} // namespace

KavrinPreviewReview::KavrinPreviewReview(QWidget *target)
    : QObject(target)
    , m_target(target)
{
    if (qEnvironmentVariableIsSet("KAVRIN_REVIEW_OUTPUT"))
        m_outputDir = QString::fromLocal8Bit(qgetenv("KAVRIN_REVIEW_OUTPUT"));
    else
        m_outputDir = QDir::currentPath() + QStringLiteral("/kavrin-review");
    // A folder that cannot be made shows up as a failed first frame.
    QDir().mkpath(m_outputDir);

    const auto capture = [this] { captureFrame(); };
    connect(&m_timer, &QTimer::timeout, this, capture);
    const auto start = [this] { beginReview(); };
    QTimer::singleShot(StartDelayMs, this, start);
}

KavrinPreviewReview::~KavrinPreviewReview() = default;

void KavrinPreviewReview::beginReview()
{
    // The update cycle would change texts and bars under the inspection;
    // the background's own timer must keep running, it is what the frames measure.
    const auto timers = m_target->findChildren<QTimer *>();
    for (QTimer *timer : timers) {
        if (timer->property("kavrinDemoProgress").toBool())
            timer->stop();
    }

    inspectWidgets();
    m_timer.start(CaptureIntervalMs);
}

void KavrinPreviewReview::inspectWidgets()
{
    QJsonArray problems;
    QJsonArray texts;
    QSet<QString> families;
    bool newsSeen = false;
    bool newsClean = false;
    QString newsSnippet;

    const auto widgets = m_target->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(m_target))
            continue;

        auto *button = qobject_cast<QAbstractButton *>(widget);
        auto *label = qobject_cast<QLabel *>(widget);
        auto *view = qobject_cast<QWebView *>(widget);

        QString text;
        if (button)
            text = button->text();
        else if (label)
            text = label->text();

        if (view) {
            newsSeen = true;
            text = view->page()->mainFrame()->toPlainText();
            const QString trimmed = text.trimmed();
            if (trimmed.size() >= NewsMinimumLength && !looksLikeMojibake(trimmed))
                newsClean = true;
            newsSnippet = trimmed.left(NewsSnippetLength);
        }

        if (!text.isEmpty()) {
            checkTextRendering(text, widget->font(), widget->objectName(), problems, families);
            texts.append(text);
        }

        const bool foreground = button || view || qobject_cast<QProgressBar *>(widget)
            || (label && !label->text().isEmpty());
        if (foreground)
            m_mask += foregroundRect(widget, m_target);
    }

    QJsonArray familyNames;
    for (const QString &family : qAsConst(families))
        familyNames.append(family);

    m_report[QStringLiteral("font_missing")] = problems;
    m_report[QStringLiteral("font_families")] = familyNames;
    m_report[QStringLiteral("visible_texts")] = texts;
    m_report[QStringLiteral("font_ok")] = problems.isEmpty();
    m_report[QStringLiteral("news_ok")] = newsSeen && newsClean;
    m_report[QStringLiteral("news_snippet")] = newsSnippet;
}

void KavrinPreviewReview::checkTextRendering(const QString &text, const QFont &font,
    const QString &name, QJsonArray &problems, QSet<QString> &families)
{
    if (text.trimmed().isEmpty())
        return;

    if (text.indexOf(QChar(QChar::ReplacementCharacter)) != -1)
        problems.append(name + QStringLiteral(": replacement character"));
    if (looksLikeMojibake(text)) {
        problems.append(name + QStringLiteral(": mojibake encoding (")
            + text.left(MojibakeExcerptLength) + QStringLiteral(")"));
    }

    // The layout applies font fallback, so each run names the font that
    // really draws it, and glyph 0 is that font's missing-glyph box.
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(10000);
    layout.endLayout();

    const auto runs = layout.glyphRuns(-1, -1);
    for (const QGlyphRun &run : runs) {
        families.insert(run.rawFont().familyName());
        if (run.glyphIndexes().contains(0))
            problems.append(name + QStringLiteral(": missing glyph"));
    }
}

void KavrinPreviewReview::captureFrame()
{
    const QImage frame = m_target->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString frameName
        = m_outputDir + QStringLiteral("/frame-%1.png").arg(m_frameCount, 3, 10, QLatin1Char('0'));
    if (!frame.save(frameName)) {
        QCoreApplication::exit(3);
        return;
    }

    m_frameHashes.insert(maskedDigest(frame, m_mask));
    if (m_frameCount == 0)
        frame.save(m_outputDir + QStringLiteral("/snapshot.png"));

    if (++m_frameCount < FramesPerReview)
        return;

    m_timer.stop();
    finishReport();
}

void KavrinPreviewReview::finishReport()
{
    m_report[QStringLiteral("frames")] = m_frameCount;
    m_report[QStringLiteral("background_unique_frames")] = m_frameHashes.size();
    m_report[QStringLiteral("background_animated")] = m_frameHashes.size() > 1;
    m_report[QStringLiteral("window_icon")] = !m_target->windowIcon().isNull();
    if (!m_target->windowIcon().isNull()) {
        m_target->windowIcon()
            .pixmap(IconSize, IconSize, QIcon::Normal, QIcon::Off)
            .save(m_outputDir + QStringLiteral("/window-icon.png"));
    }

    // Written whole or not at all: an earlier report survives any failure,
    // and a report that did not reach the disk is never passed off as success.
    QSaveFile file(m_outputDir + QStringLiteral("/runtime.json"));
    if (!file.open(QIODevice::WriteOnly)) {
        QCoreApplication::exit(4);
        return;
    }
    const QByteArray json = QJsonDocument(m_report).toJson(QJsonDocument::Indented);
    if (file.write(json) != json.size())
        file.cancelWriting();
    QCoreApplication::exit(file.commit() ? 0 : 4);
}

QByteArray KavrinPreviewReview::maskedDigest(const QImage &frame, const QRegion &mask)
{
    QImage masked = frame;
    {
        QPainter painter(&masked);
        painter.setClipRegion(mask, Qt::ReplaceClip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(masked.rect(), Qt::transparent);
    }
    return QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char *>(masked.constBits()),
            static_cast<int>(masked.sizeInBytes())),
        QCryptographicHash::Sha256);
}
