#include "review/previewreview.h"

#include "output/closeguard.h"
#include "output/failureline.h"
#include "output/folderpath.h"
#include "output/picturefile.h"
#include "output/runend.h"
#include "review/mojibake.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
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
#include <QTextLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QWidget>

namespace {

constexpr int startDelayMs = 900;
constexpr int captureIntervalMs = 120;
constexpr int framesPerReview = 24;
constexpr int foregroundMargin = 8;
constexpr int newsMinimumLength = 15;
constexpr int newsSnippetLength = 120;
constexpr int mojibakeExcerptLength = 60;
constexpr int iconSize = 64;

struct NewsVerdict
{
    bool clean = false;
    QString snippet;
};

// The folder named by KAVRIN_REVIEW_OUTPUT, unchanged; an empty value names
// no folder at all (it would put every file at the file-system root), so it
// counts as unset. The default is named relative to the current folder: its
// path may be unreadable (the folder was removed), longer than the system
// takes, or no text in the locale, and the folder is still the one meant.
// A null string when the variable's bytes are no text in the locale, since
// their decoding would name another folder.
QString outputFolder()
{
    const QByteArray configured = qgetenv("KAVRIN_REVIEW_OUTPUT");
    if (configured.isEmpty())
        return QStringLiteral("kavrin-review");
    const QString folder = QFile::decodeName(configured);
    return QFile::encodeName(folder) == configured ? folder : QString();
}

// The folder the variable names as its user wrote it, even where its bytes
// are no text, for a failure line.
QString shownOutputFolder(const QString &outputDir)
{
    return outputDir.isNull() ? fileNameForFailureLine(qgetenv("KAVRIN_REVIEW_OUTPUT")) : outputDir;
}

QString frameFileName(const QString &folder, int frame)
{
    return folder + QStringLiteral("/frame-%1.png").arg(frame, 3, 10, QLatin1Char('0'));
}

// The text a reader sees in the widget: a button's or label's text, or the
// plain text of a web view's page.
QString inspectedText(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *view = qobject_cast<const QWebView *>(widget))
        return view->page()->mainFrame()->toPlainText();
    return QString();
}

// Any passing news view makes the news good; the last one seen gives the snippet.
void judgeNews(const QString &pageText, NewsVerdict &news)
{
    const QString trimmed = pageText.trimmed();
    if (trimmed.size() >= newsMinimumLength && !looksLikeMojibake(trimmed))
        news.clean = true;
    news.snippet = trimmed.left(newsSnippetLength);
}

// Texts, controls and the news panel change on their own; the review's
// digests must measure only the background around them.
bool isForeground(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QWebView *>(widget)
        || qobject_cast<const QProgressBar *>(widget);
}

QRect foregroundRect(const QWidget *widget, const QWidget *window)
{
    const QPoint topLeft = widget->mapTo(window, QPoint(0, 0));
    return QRect(topLeft, widget->geometry().size())
        .adjusted(-foregroundMargin, -foregroundMargin, foregroundMargin, foregroundMargin);
}

} // namespace

KavrinPreviewReview::KavrinPreviewReview(QWidget *target)
    : QObject(target)
    , m_target(target)
    , m_outputDir(outputFolder())
{
    // A folder that cannot be made shows up as a failed first frame, which
    // then names the folder's own reason.
    if (!m_outputDir.isNull())
        makeFolderPath(m_outputDir, &m_folderError);

    guardAgainstClose(target, this, [this] { endWithWindowClosed(); });

    const auto capture = [this] { captureFrame(); };
    connect(&m_timer, &QTimer::timeout, this, capture);
    const auto start = [this] { beginReview(); };
    QTimer::singleShot(startDelayMs, this, start);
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
    m_timer.start(captureIntervalMs);
}

void KavrinPreviewReview::inspectWidgets()
{
    QJsonArray problems;
    QJsonArray texts;
    QSet<QString> families;
    NewsVerdict news;

    const auto widgets = m_target->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(m_target))
            continue;

        const QString text = inspectedText(widget);
        if (qobject_cast<QWebView *>(widget))
            judgeNews(text, news);
        if (!text.isEmpty()) {
            checkTextRendering(text, widget->font(), widget->objectName(), problems, families);
            texts.append(text);
        }
        if (isForeground(widget))
            m_mask += foregroundRect(widget, m_target);
    }

    QJsonArray familyNames;
    for (const QString &family : qAsConst(families))
        familyNames.append(family);

    m_report[QStringLiteral("font_missing")] = problems;
    m_report[QStringLiteral("font_families")] = familyNames;
    m_report[QStringLiteral("visible_texts")] = texts;
    m_report[QStringLiteral("font_ok")] = problems.isEmpty();
    m_report[QStringLiteral("news_ok")] = news.clean;
    m_report[QStringLiteral("news_snippet")] = news.snippet;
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
            + text.left(mojibakeExcerptLength) + QStringLiteral(")"));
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
    // A capture due in the pass that ended the run, or later, writes nothing.
    if (runHasEnded()) {
        m_timer.stop();
        return;
    }
    if (m_outputDir.isNull()) {
        endRun(3,
            QStringLiteral(
                "review folder %1 not used: KAVRIN_REVIEW_OUTPUT is no text in this locale")
                .arg(shownOutputFolder(m_outputDir)));
        return;
    }

    const QImage frame = m_target->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString frameName = frameFileName(m_outputDir, m_frameCount);
    const QByteArray png = encodePicture(frame);
    QString error;
    if (!saveWhole(png, frameName, &error)) {
        const QString folderGone = folderGoneLine(error);
        endRun(3,
            !folderGone.isEmpty()
                ? folderGone
                : QStringLiteral("review frame %1 not saved: %2").arg(frameName, error));
        return;
    }

    m_frameHashes.insert(maskedDigest(frame, m_mask));
    // The same picture as the first frame: its bytes, not a second encoding.
    if (m_frameCount == 0)
        saveWhole(png, m_outputDir + QStringLiteral("/snapshot.png"));

    if (++m_frameCount < framesPerReview)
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
        const QPixmap icon
            = m_target->windowIcon().pixmap(iconSize, iconSize, QIcon::Normal, QIcon::Off);
        savePicture(icon.toImage(), m_outputDir + QStringLiteral("/window-icon.png"));
    }

    // An earlier report survives any failure, and a report that did not reach
    // the disk is never passed off as success.
    const QByteArray json = QJsonDocument(m_report).toJson(QJsonDocument::Indented);
    const QString reportName = m_outputDir + QStringLiteral("/runtime.json");
    QString error;
    if (!saveWhole(json, reportName, &error)) {
        const QString folderGone = folderGoneLine(error);
        endRun(4,
            !folderGone.isEmpty()
                ? folderGone
                : QStringLiteral("review report %1 not written: %2").arg(reportName, error));
        return;
    }
    endRun(0);
}

void KavrinPreviewReview::endWithWindowClosed()
{
    // A run that has ended already keeps its end; endRun leaves it alone.
    const QString closed = QStringLiteral("the window was closed first");
    const QString folder = shownOutputFolder(m_outputDir);
    if (m_frameCount < framesPerReview) {
        endRun(3,
            QStringLiteral("review frame %1 not saved: %2")
                .arg(frameFileName(folder, m_frameCount), closed));
    } else {
        endRun(4,
            QStringLiteral("review report %1 not written: %2")
                .arg(folder + QStringLiteral("/runtime.json"), closed));
    }
}

QString KavrinPreviewReview::folderGoneLine(const QString &error) const
{
    // Without its folder every file fails; the folder is what to name. One
    // that was never made says so with its own reason; one that stood when
    // the review began was taken away under it, frames and all.
    if (!m_folderError.isEmpty())
        return QStringLiteral("review folder %1 not made: %2").arg(m_outputDir, m_folderError);
    if (QFileInfo(m_outputDir).isDir())
        return QString();
    return QStringLiteral("review folder %1 removed during the review: %2").arg(m_outputDir, error);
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
