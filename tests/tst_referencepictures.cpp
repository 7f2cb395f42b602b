#include "launcherfixture.h"
#include "referencepicture.h"
#include "suitefonts.h"

#include "app/startup.h"
#include "launcher/animatedframe.h"
#include "review/previewreview.h"

#include <QIcon>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString unit = QStringLiteral("referencepictures");

// The launcher as users see it, shown, with both of its clocks stopped: the
// background stays at the moment it was made (t = 0), and the update cycle
// at its first tick, until the test moves it on.
struct StillLauncher : Launcher
{
    StillLauncher()
    {
        auto *frame = window.findChild<QWidget *>(QStringLiteral("dwynAnimatedFrame"));
        frame->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly)->stop();
        demoTimer(&window)->stop();
        window.show();
    }
};

// The background's paint of a chosen moment, which the frame's own clock
// would only race.
class StillFrame : public DwynAnimatedFrame
{
public:
    explicit StillFrame(QWidget *parent)
        : DwynAnimatedFrame(parent)
    { }

    QImage paintedAt(double t)
    {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintFrame(painter, t, rect());
        return image;
    }
};

// The status lines and both bars, with a margin around them.
const QRect updateArea(156, 437, 450, 72);

// Where each glow particle's centre lies, in index order, worked out from
// its rise and sway at the two moments the background is held at.
const QVector<QPoint> glowAt3s = {{484, 328}, {552, 90}, {617, 216}, {685, 342}, {762, 156},
    {843, 282}, {487, 409}, {557, 170}, {622, 349}, {689, 110}, {763, 236}, {844, 363}, {489, 177},
    {562, 303}, {628, 64}, {693, 190}, {765, 369}, {844, 131}, {490, 257}, {566, 383}, {633, 197},
    {697, 323}};
const QVector<QPoint> glowAt11s5 = {{475, 414}, {556, 138}, {629, 227}, {695, 316}, {760, 242},
    {831, 331}, {476, 420}, {557, 144}, {633, 70}, {700, 159}, {765, 248}, {834, 337}, {476, 262},
    {558, 351}, {636, 76}, {706, 165}, {770, 90}, {837, 179}, {477, 268}, {559, 357}, {638, 283},
    {710, 372}};

// The faint moving shapes cover a few hundred of the background's pixels,
// too few to stand out of a whole picture of it. So the sheet of one moment
// is the steam's corner of the full-size background beside one tile around
// each particle, six to a row: a shape missing, moved, widened or in another
// colour changes a good part of it.
QImage motionSheet(const QImage &background, const QVector<QPoint> &glowCentres)
{
    constexpr int tile = 24;
    constexpr int columns = 6;
    const QRect steam(570, 86, 80, 80);
    const int rows = (glowCentres.size() + columns - 1) / columns;

    QImage sheet(steam.width() + columns * tile, qMax(steam.height(), rows * tile),
        QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter painter(&sheet);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), background, steam);
    for (int i = 0; i < glowCentres.size(); ++i) {
        const QPoint corner(steam.width() + i % columns * tile, i / columns * tile);
        const QRect around(glowCentres.at(i) - QPoint(tile / 2, tile / 2), QSize(tile, tile));
        painter.drawImage(corner, background, around);
    }
    return sheet;
}

} // namespace

class TestReferencePictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAtStartShowsTheFormOverTheBackground();
    void windowInTheDownloadShowsItsStatusAndBothBarsFillingFromTheLeft();
    void backgroundAloneShowsItsGlowAndSteam_data();
    void backgroundAloneShowsItsGlowAndSteam();
    void reviewSavesTheWindowIconInFullColour();
};

void TestReferencePictures::initTestCase()
{
    VERIFY_SUITE_FONTS();
    addApplicationFonts();
}

void TestReferencePictures::windowAtStartShowsTheFormOverTheBackground()
{
    StillLauncher launcher;
    QVERIFY(QTest::qWaitForWindowExposed(&launcher.window));

    // Half size keeps the picture small and every widget still in its place.
    const QImage window = launcher.window.grab().toImage().scaled(
        launcher.window.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    COMPARE_WITH_REFERENCE(window, unit, QStringLiteral("window-at-start"));
}

void TestReferencePictures::windowInTheDownloadShowsItsStatusAndBothBarsFillingFromTheLeft()
{
    StillLauncher launcher;
    QVERIFY(QTest::qWaitForWindowExposed(&launcher.window));

    // Sixty ticks after the first: "data/skills.pak" at 30 %, the current
    // file at 16 %, 11.2 MB/s.
    QTimer *timer = demoTimer(&launcher.window);
    for (int tick = 0; tick < 60; ++tick)
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));

    const QImage window = launcher.window.grab(updateArea).toImage();

    COMPARE_WITH_REFERENCE(window, unit, QStringLiteral("window-in-the-download"));
}

void TestReferencePictures::backgroundAloneShowsItsGlowAndSteam_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QVector<QPoint>>("glowCentres");
    QTest::addColumn<QString>("name");

    QTest::newRow("at 3 s") << 3.0 << glowAt3s << QStringLiteral("background-at-3s");
    QTest::newRow("at 11.5 s") << 11.5 << glowAt11s5 << QStringLiteral("background-at-11.5s");
}

void TestReferencePictures::backgroundAloneShowsItsGlowAndSteam()
{
    QFETCH(double, t);
    QFETCH(QVector<QPoint>, glowCentres);
    QFETCH(QString, name);

    QWidget parent;
    parent.resize(960, 640);
    StillFrame frame(&parent);

    COMPARE_WITH_REFERENCE(motionSheet(frame.paintedAt(t), glowCentres), unit, name);
}

void TestReferencePictures::reviewSavesTheWindowIconInFullColour()
{
    QTemporaryDir output;
    QVERIFY(output.isValid());
    qputenv("KAVRIN_REVIEW_OUTPUT", QFile::encodeName(output.path()));
    // A small window with the launcher's icon: its frames are quick to save.
    QWidget window;
    window.resize(40, 30);
    window.setWindowIcon(Launcher().window.windowIcon());

    int code = -1;
    {
        KavrinPreviewReview review(&window);
        code = QCoreApplication::exec();
    }
    qunsetenv("KAVRIN_REVIEW_OUTPUT");
    QCOMPARE(code, 0);

    const QImage icon(output.filePath(QStringLiteral("window-icon.png")), "PNG");
    QVERIFY2(!icon.isNull(), "the review saved no window-icon.png");
    COMPARE_WITH_REFERENCE(icon, unit, QStringLiteral("window-icon"));
}

QTEST_MAIN(TestReferencePictures)
#include "tst_referencepictures.moc"
