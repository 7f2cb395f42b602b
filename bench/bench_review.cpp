#include "app/startup.h"
#include "launcher/demowindow.h"
#include "output/picturefile.h"
#include "review/previewreview.h"
#include "ui_updater.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include <memory>

// What one review capture of the real launcher window costs, step by step:
// grab, mask and hash, save, and the whole capture as the review runs it.
// The floor is one deep copy of a frame, the least any capture must pay.
namespace {

// QBENCHMARK runs a function several times; the size is said once per row.
void reportSizeOnce(const QByteArray &png)
{
    static QSet<QByteArray> reported;
    const QByteArray row = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
    if (!reported.contains(row)) {
        reported.insert(row);
        qInfo("%d bytes of PNG", int(png.size()));
    }
}

} // namespace

class BenchReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void floorCopyOneFrame();
    void grabWindowIntoArgb32Frame();
    void hashFrameOnly();
    void maskAndHashFrame();
    void savePngFrame();
    void encodeFrameAtQuality_data();
    void encodeFrameAtQuality();
    void encodeFrameAsThePictureWriterDoes();
    void writeFrameWhole();
    void wholeCapture();

private:
    // A review made here must never reach the event loop, or its own start
    // would fire; each use makes one and drops it before returning.
    std::unique_ptr<KavrinPreviewReview> makeReview();
    QImage grabFrame() const;

    QTemporaryDir m_output;
    std::unique_ptr<DemoWindow> m_window;
    Ui_Updater m_ui;
    QRegion m_mask;
};

void BenchReview::initTestCase()
{
    QVERIFY(m_output.isValid());
    qputenv("KAVRIN_REVIEW_OUTPUT", QFile::encodeName(m_output.path()));
    addApplicationFonts();

    m_window = std::make_unique<DemoWindow>();
    setupLauncher(m_window.get(), &m_ui);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The news page must hold its text, as it does when a review inspects it.
    QTRY_VERIFY(!m_ui.webView->page()->mainFrame()->toPlainText().isEmpty());

    auto review = makeReview();
    review->inspectWidgets();
    m_mask = review->m_mask;
    QVERIFY(!m_mask.isEmpty());
}

void BenchReview::cleanupTestCase()
{
    m_window.reset();
}

std::unique_ptr<KavrinPreviewReview> BenchReview::makeReview()
{
    return std::make_unique<KavrinPreviewReview>(m_window.get());
}

QImage BenchReview::grabFrame() const
{
    return m_window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

void BenchReview::floorCopyOneFrame()
{
    const QImage frame = grabFrame();
    QBENCHMARK
    {
        QImage copy = frame.copy();
        QVERIFY(copy.constBits() != frame.constBits());
    }
}

void BenchReview::grabWindowIntoArgb32Frame()
{
    QBENCHMARK
    {
        const QImage frame = grabFrame();
        QCOMPARE(frame.size(), QSize(960, 640));
    }
}

void BenchReview::hashFrameOnly()
{
    const QImage frame = grabFrame();
    QBENCHMARK
    {
        QCryptographicHash::hash(
            QByteArray::fromRawData(reinterpret_cast<const char *>(frame.constBits()),
                static_cast<int>(frame.sizeInBytes())),
            QCryptographicHash::Sha256);
    }
}

void BenchReview::maskAndHashFrame()
{
    const QImage frame = grabFrame();
    QBENCHMARK
    {
        KavrinPreviewReview::maskedDigest(frame, m_mask);
    }
}

void BenchReview::savePngFrame()
{
    const QImage frame = grabFrame();
    const QString name = m_output.path() + QStringLiteral("/bench-frame.png");
    QBENCHMARK
    {
        QVERIFY(frame.save(name));
    }
}

void BenchReview::encodeFrameAtQuality_data()
{
    QTest::addColumn<int>("quality");

    // Qt's PNG writer maps the quality onto a zlib level, (100 - q) * 9 / 91;
    // from 90 on the level is 0 and the data is stored uncompressed.
    QTest::newRow("default quality") << -1;
    QTest::newRow("quality 50, level 4") << 50;
    QTest::newRow("quality 80, level 1") << 80;
    QTest::newRow("quality 90, stored") << 90;
}

void BenchReview::encodeFrameAtQuality()
{
    QFETCH(int, quality);

    const QImage frame = grabFrame();
    QByteArray png;
    QBENCHMARK
    {
        png.clear();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(quality);
        QVERIFY(writer.write(frame));
    }
    reportSizeOnce(png);
}

void BenchReview::encodeFrameAsThePictureWriterDoes()
{
    const QImage frame = grabFrame();
    QByteArray png;
    QBENCHMARK
    {
        png = encodePicture(frame);
    }
    reportSizeOnce(png);
    QCOMPARE(QImage::fromData(png).convertToFormat(QImage::Format_ARGB32), frame);
}

void BenchReview::writeFrameWhole()
{
    const QByteArray png = encodePicture(grabFrame());
    const QString name = m_output.path() + QStringLiteral("/bench-whole.png");
    QBENCHMARK
    {
        QVERIFY(saveWhole(png, name));
    }
}

void BenchReview::wholeCapture()
{
    auto review = makeReview();
    review->m_mask = m_mask;
    QBENCHMARK
    {
        // Past the first frame and short of the last: a capture in mid-series.
        review->m_frameCount = 1;
        review->captureFrame();
    }
    QCOMPARE(review->m_frameCount, 2);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BenchReview bench;
    // The slow steps would otherwise be timed from a single iteration.
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.contains(QStringLiteral("-minimumtotal")))
        arguments << QStringLiteral("-minimumtotal") << QStringLiteral("1000");
    return QTest::qExec(&bench, arguments);
}

#include "bench_review.moc"
