/*
 * Tests KavrinPreviewReview, which records a launcher window and writes a report about it. The
 * areas covered are: how it picks and creates its output folder from KAVRIN_REVIEW_OUTPUT; how its
 * widget walk reports visible texts, damaged or undrawable text, font families and the news panel;
 * how it hashes captured frames with text areas masked out; and how a run ends, with an exit code
 * and a stderr line, when a frame or the report cannot be saved or the window closes first. init
 * gives every test a fresh temporary output folder and resets the run-end state, and cleanup
 * checks that no stray files remain. Tests read and set the review's members directly and often
 * drive captures inside QCoreApplication::exec, because the capture that ends a run quits the
 * event loop with its code. Sync hooks and a file-size limit make the disk refuse writes on
 * demand.
 */
#include "app/runmodes.h"
#include "app/startup.h"
#include "currentfolder.h"
#include "filefixture.h"
#include "filesizelimit.h"
#include "launcherfixture.h"
#include "output/runend.h"
#include "review/previewreview.h"
#include "stderrcapture.h"
#include "strayfiles.h"
#include "suitefonts.h"
#include "syncfailure.h"
#include "timeouts.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QIcon>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QtTest>

#include <memory>

namespace {

// Dynamic property that marks a timer as the demo progress. The freezing test expects only timers
// inside the window's object tree with it set to true to be stopped.
const char *const progressProperty = "kavrinDemoProgress";

// A font of known coverage that never borrows glyphs from another one, so
// what counts as missing does not depend on the fonts a machine has: the
// embedded Tahoma has no glyph at U+E000 and U+E001.
QFont fixtureFont()
{
    // initTestCase checks that this family resolves to the embedded font and lacks both
    // private-use characters, so a machine without it fails once, early, rather than in every text
    // test.
    QFont font(QStringLiteral("Tahoma"));
    // Without this, Qt would draw U+E000 from some fallback font, and "missing glyph" would depend
    // on the machine.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// Whether the file being synced under a temporary name is the report: the
// only file of the review that is text, a JSON object.
bool isReport(const char *path)
{
    // PNG frames begin with a fixed non-text signature byte, so a leading '{' tells the report
    // apart from any frame.
    return readAll(QFile::decodeName(path)).startsWith('{');
}

QString framePath(const QString &folder, int number)
{
    // The number is padded to three digits, so 5 gives frame-005.png and 23 gives frame-023.png,
    // matching the names the review's messages use.
    return folder + QStringLiteral("/frame-%1.png").arg(number, 3, 10, QLatin1Char('0'));
}

QJsonObject readReport(const QString &folder)
{
    // A missing or unparsable file gives an empty object, so the key checks that follow fail
    // instead of crashing.
    return QJsonDocument::fromJson(readAll(folder + QStringLiteral("/runtime.json"))).object();
}

QStringList strings(const QJsonValue &value)
{
    // A value that is not an array gives an empty list, and an element that is not a string
    // becomes an empty string.
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        list.append(element.toString());
    return list;
}

QByteArray sha256(const QImage &image)
{
    // Hashes the raw pixel bytes. For the 40×30 ARGB32 frame each row is 160 bytes with no
    // padding, so 4800 bytes go in, which is what maskedDigest is expected to hash.
    return QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                        static_cast<int>(image.sizeInBytes())),
        QCryptographicHash::Sha256);
}

// Loads the page; true once the view's frame holds it.
bool loadNews(QWebView *view, const QString &html)
{
    // The spy is made before setHtml, so a load that finishes inside setHtml is still counted.
    QSignalSpy loaded(view, &QWebView::loadFinished);
    view->setHtml(html);
    // Either the load already finished during setHtml, or it is waited for up to eventTimeoutMs.
    return !loaded.isEmpty() || loaded.wait(eventTimeoutMs);
}

QImage patternedFrame()
{
    // Every channel differs with x or y and stays below 256 (at most 234, 232, 204 and 167), so no
    // two nearby pixels match and any change outside a mask alters the hash.
    QImage frame(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgba(x * 6, y * 8, (x + y) * 3, 128 + x));
    }
    return frame;
}

// Makes `window` one the review can record: it has the launcher's background.
void giveBackground(QWidget &window)
{
    // An 80×60 window with a 40×30 background leaves window area outside the background.
    window.resize(80, 60);
    auto *background = new QWidget(&window);
    // The object name is what marks this child as the background.
    background->setObjectName(QStringLiteral("dwynAnimatedFrame"));
    background->resize(40, 30);
}

} // namespace

// QtTest runs the private slots in declaration order, calling init before and cleanup after each
// one, and each _data row runs as its own case.
class TestPreviewReview : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void cleanupTestCase();
    void initTestCase();
    void init();

    void constructorMakesTheOutputFolderFromTheEnvironment();
    void outputFolderFollowsTheVariable_data();
    void outputFolderFollowsTheVariable();

    void textProblemsAreReportedInTestOrder_data();
    void textProblemsAreReportedInTestOrder();
    void whiteSpaceTextGivesNoProblemAndNoFamily();
    void familiesAreTheFontsThatReallyDrawTheText();
    void missingGlyphsAreJudgedByEachWidgetsOwnFont();
    void reportedFamiliesAreThoseOfTheLaunchersVisibleTexts();

    void oneWidgetGivesItsTextAndForeground_data();
    void oneWidgetGivesItsTextAndForeground();
    void windowItselfIsNeverInspected();
    void walkVisitsParentsBeforeTheirChildren();
    void problemsOfEveryTextStandInWalkOrder();
    void inspectionWritesTheSixReportKeys();

    void newsPanelIsJudgedByItsTrimmedText_data();
    void newsPanelIsJudgedByItsTrimmedText();
    void anyPassingNewsViewMakesNewsOkAndTheLastGivesTheSnippet();
    void noWebViewGivesNoNews();

    void maskedDigestClearsExactlyTheMask_data();
    void maskedDigestClearsExactlyTheMask();
    void maskedDigestIgnoresChangesInsideTheMask();
    void firstCaptureWritesTheFrameAndTheSnapshot();
    void capturesMeasureOnlyTheBackground();
    void unchangingWindowGivesOneDigestAndNoAnimation();
    void frameRefusedItsLastBytesEndsTheRunWith3AndLeavesNothing();
    void folderTakenAwayDuringTheReviewIsNamedSo_data();
    void folderTakenAwayDuringTheReviewIsNamedSo();

    void reviewFreezesOnlyTheDemoProgressAfter900Ms();
    void lastCaptureReportsTheWindowIcon_data();
    void lastCaptureReportsTheWindowIcon();

    void closingTheWindowEndsTheReviewWithItsFailureCode_data();
    void closingTheWindowEndsTheReviewWithItsFailureCode();
    void closingTheWindowAfterTheReviewEndedKeepsItsCode();
    void runEndsOnceWhateverEndsItFirstInOnePass_data();
    void runEndsOnceWhateverEndsItFirstInOnePass();
    void captureAfterTheAnimationCheckEndedWritesNothing();

private:
    // Returns QCoreApplication::exec's result: the review's code, or -1 from the 10-second
    // watchdog when no capture ended the run.
    static int captureInEventLoop(KavrinPreviewReview &review, int captures);

    // Replaced in init for each test. The old QTemporaryDir is destroyed and removes its folder,
    // so files from one test never reach the next.
    std::unique_ptr<QTemporaryDir> m_output;
    StrayFiles m_strays;
};

void TestPreviewReview::cleanup()
{
    // Runs after every test function, so a stray file is blamed on the test that left it.
    m_strays.verifyNoneLeft();
}

void TestPreviewReview::cleanupTestCase()
{
    // One more check after the last test, once the whole case has finished.
    cleanup();
}

void TestPreviewReview::initTestCase()
{
    // The suite's fonts must be registered before any font in this case is resolved, the fixture
    // font included.
    addApplicationFonts();
    // NoFontMerging on the fixture font makes QRawFont report the embedded font's own coverage,
    // not that of a fallback.
    const QRawFont fixture = QRawFont::fromFont(fixtureFont());
    QCOMPARE(fixture.familyName(), QStringLiteral("Tahoma"));
    QVERIFY(!fixture.supportsCharacter(0xE000) && !fixture.supportsCharacter(0xE001));
}

void TestPreviewReview::init()
{
    // A run ended by an earlier test would otherwise silence this test's captures: once the run
    // has ended, a capture writes nothing.
    forgetRunEnd();
    // Every review made here writes into a folder of its own.
    m_output = std::make_unique<QTemporaryDir>();
    QVERIFY(m_output->isValid());
    // Each review built in a test reads the variable in its constructor, so it must be set before
    // any KavrinPreviewReview is made.
    qputenv("KAVRIN_REVIEW_OUTPUT", QFile::encodeName(m_output->path()));
}

void TestPreviewReview::constructorMakesTheOutputFolderFromTheEnvironment()
{
    // The path has two missing levels, a space and a trailing slash. The review must keep the
    // string exactly as given and still create every level.
    const QString folder = m_output->path() + QStringLiteral("/nested/review folder/");
    qputenv("KAVRIN_REVIEW_OUTPUT", QFile::encodeName(folder));

    QWidget window;
    KavrinPreviewReview review(&window);

    QCOMPARE(review.m_outputDir, folder);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(review.parent(), &window);
    // The constructor must not start capturing; the freezing test shows the timer starts only
    // after about 900 ms.
    QVERIFY(!review.m_timer.isActive());
    // m_timer is a plain member, so it is destroyed with the review and needs no QObject parent.
    QVERIFY(!review.m_timer.parent());
}

void TestPreviewReview::outputFolderFollowsTheVariable_data()
{
    // The set column decides between an unset variable and one set to value.
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // The default folder is named from the current one, whatever its path.
    QTest::newRow("unset") << false << QString() << QStringLiteral("kavrin-review");
    // An empty value counts as unset and falls back to the default name.
    QTest::newRow("set and empty") << true << QString() << QStringLiteral("kavrin-review");
    // A single space is not trimmed away: it is a valid folder name and is used as it is.
    QTest::newRow("a space is a name") << true << QStringLiteral(" ") << QStringLiteral(" ");
    // A relative path keeps its doubled and trailing slashes and is resolved against the current
    // folder.
    QTest::newRow("relative name, unchanged")
        << true << QStringLiteral("out//review/") << QStringLiteral("out//review/");
}

void TestPreviewReview::outputFolderFollowsTheVariable()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    const QString previous = QDir::currentPath();
    // Relative and default folders are then created inside the temporary folder and removed with
    // it.
    QVERIFY(QDir::setCurrent(m_output->path()));
    if (set)
        qputenv("KAVRIN_REVIEW_OUTPUT", QFile::encodeName(value));
    else
        qunsetenv("KAVRIN_REVIEW_OUTPUT");
    QString folder;
    {
        QWidget window;
        KavrinPreviewReview review(&window);
        folder = review.m_outputDir;
    }
    // Checked before the current folder is restored, because expected is relative to the temporary
    // one.
    const bool made = QFileInfo(expected).isDir();
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(folder, expected);
    QVERIFY(made);
}

void TestPreviewReview::textProblemsAreReportedInTestOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("problems");

    // This damaged text starts with three spaces and is longer than 60 units, so the excerpt in
    // its message is cut.
    const QString longDamage
        = QStringLiteral("   Cáº­p nháº­t dá»¯ liá»‡u trÃ² chÆ¡i, vui lÃ²ng chá» má»™t chÃºt");
    QVERIFY(longDamage.size() > 60);

    // Messages come in a fixed order: replacement character, then mojibake with a 60-unit excerpt,
    // then one missing glyph per run.
    QTest::newRow("clean Vietnamese") << QStringLiteral("Đang cập nhật dữ liệu…")
                                      << QStringLiteral("lblUpdateMsg1") << QStringList();
    // U+FFFD gives two messages: it is a replacement character and also counts as mojibake.
    QTest::newRow("replacement character")
        << QStringLiteral("Tin t\uFFFDc") << QStringLiteral("lblNews")
        << QStringList {QStringLiteral("lblNews: replacement character"),
               QStringLiteral("lblNews: mojibake encoding (Tin t\uFFFDc)")};
    // The excerpt is taken from the untrimmed text, so the three leading spaces use up part of the
    // 60 units.
    QTest::newRow("excerpt counts leading white space")
        << longDamage << QStringLiteral("btnStartGame")
        << QStringList {QStringLiteral("btnStartGame: mojibake encoding (") + longDamage.left(60)
               + QStringLiteral(")")};
    QTest::newRow("character no font covers")
        << QStringLiteral("Quà \uE000") << QStringLiteral("lblGift")
        << QStringList {QStringLiteral("lblGift: missing glyph")};
    // Two missing characters in the same run give a single message.
    QTest::newRow("missing glyphs in one run give one message")
        << QStringLiteral("\uE000 và \uE001") << QStringLiteral("lblGift")
        << QStringList {QStringLiteral("lblGift: missing glyph")};
    // U+202E, the right-to-left override, starts a second bidirectional run, so each U+E000 falls
    // in its own run and gets its own message.
    QTest::newRow("missing glyphs in two runs give two messages")
        << QStringLiteral("\uE000 \u202E\uE000") << QStringLiteral("lblGift")
        << QStringList {
               QStringLiteral("lblGift: missing glyph"), QStringLiteral("lblGift: missing glyph")};
    QTest::newRow("all three kinds")
        << QStringLiteral("Ã©\uFFFD\uE000") << QStringLiteral("lblAll")
        << QStringList {QStringLiteral("lblAll: replacement character"),
               QStringLiteral("lblAll: mojibake encoding (Ã©\uFFFD\uE000)"),
               QStringLiteral("lblAll: missing glyph")};
    // An empty object name still yields messages, each starting with ": ".
    QTest::newRow("empty object name")
        << QStringLiteral("Â»\uE000") << QString()
        << QStringList {
               QStringLiteral(": mojibake encoding (Â»\uE000)"), QStringLiteral(": missing glyph")};
}

void TestPreviewReview::textProblemsAreReportedInTestOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QStringList, problems);

    QWidget window;
    KavrinPreviewReview review(&window);
    QJsonArray found;
    QSet<QString> families;
    // checkTextRendering appends messages to found and adds the drawing families to families. The
    // test compares only the messages.
    review.checkTextRendering(text, fixtureFont(), name, found, families);

    QCOMPARE(strings(found), problems);
}

void TestPreviewReview::whiteSpaceTextGivesNoProblemAndNoFamily()
{
    QWidget window;
    KavrinPreviewReview review(&window);
    QJsonArray problems;
    QSet<QString> families;
    // Text of only white space yields nothing, not even the widget font's family.
    review.checkTextRendering(QStringLiteral(" \t\n  "), QFont(QStringLiteral("Tahoma")),
        QStringLiteral("lblBlank"), problems, families);

    QVERIFY(problems.isEmpty());
    QVERIFY(families.isEmpty());
}

void TestPreviewReview::familiesAreTheFontsThatReallyDrawTheText()
{
    QWidget window;
    KavrinPreviewReview review(&window);
    QJsonArray problems;
    QSet<QString> families;
    const QString title = QStringLiteral("Fz Title Game V2");
    // Precondition: the title font lacks U+2713, the check mark, so Qt must draw that character
    // from another font.
    QVERIFY(!QRawFont::fromFont(QFont(title)).supportsCharacter(0x2713));

    // The title font has no check mark, so some other font draws it; which
    // one depends on the machine, but it is a real font with a check mark.
    review.checkTextRendering(
        QStringLiteral("Đã xong \u2713"), QFont(title), QStringLiteral("a"), problems, families);
    review.checkTextRendering(
        QStringLiteral("TIN TỨC"), QFont(title), QStringLiteral("b"), problems, families);

    QVERIFY(problems.isEmpty());
    // The title font draws the letters of both texts and some fallback draws the check mark. The
    // set keeps each family once, so the second text adds no entry.
    QCOMPARE(families.size(), 2);
    QVERIFY(families.remove(title));
    // The remaining family must be a real font that has the check mark itself, with merging turned
    // off.
    QFont fallback(*families.cbegin());
    fallback.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont drawing = QRawFont::fromFont(fallback);
    QCOMPARE(drawing.familyName(), *families.cbegin());
    QVERIFY(drawing.supportsCharacter(0x2713));
}

void TestPreviewReview::missingGlyphsAreJudgedByEachWidgetsOwnFont()
{
    // The window's font has a check mark; the title font has none, and
    // without fallback nothing else draws it for the widgets that use it.
    const QString done = QStringLiteral("Xong \u2713");
    QFont title(QStringLiteral("Fz Title Game V2"));
    title.setStyleStrategy(QFont::NoFontMerging);
    // Precondition: the fixture font has the check mark, so the label that inherits it draws
    // everything.
    QVERIFY(QRawFont::fromFont(fixtureFont()).supportsCharacter(0x2713));
    QVERIFY(!QRawFont::fromFont(title).supportsCharacter(0x2713));

    QWidget window;
    window.setFont(fixtureFont());
    // Inherits the window's font and so must not be reported.
    auto *inherited = new QLabel(done, &window);
    inherited->setObjectName(QStringLiteral("lblWindowFont"));
    auto *label = new QLabel(done, &window);
    label->setObjectName(QStringLiteral("lblTitleFont"));
    label->setFont(title);
    auto *button = new QPushButton(done, &window);
    button->setObjectName(QStringLiteral("btnTitleFont"));
    button->setFont(title);

    // Only the two widgets with the title font, which cannot fall back, are reported, in the order
    // they were created.
    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    const QString found
        = strings(review.m_report.value(QStringLiteral("font_missing"))).join(QStringLiteral("; "));
    QCOMPARE(found, QStringLiteral("lblTitleFont: missing glyph; btnTitleFont: missing glyph"));
}

void TestPreviewReview::reportedFamiliesAreThoseOfTheLaunchersVisibleTexts()
{
    // The launcher's visible texts are drawn in three fonts: the title
    // serif of the big buttons and the news heading, Tahoma of the status
    // lines, small buttons and radio buttons, and the window's own font,
    // which the news view is judged by. Under the suite's fonts each has
    // every glyph its texts need, so each draws its texts alone. (A machine's
    // own "Times New Roman" may lack the Vietnamese letters; Qt then draws
    // them from another font, and the review rightly names both.)
    VERIFY_SUITE_FONTS();
    Launcher launcher;
    launcher.window.show();
    QWebFrame *news = launcher.ui.webView->page()->mainFrame();
    // The news page loads asynchronously, so the test waits until its text is there.
    QTRY_VERIFY(!news->toPlainText().trimmed().isEmpty());

    // These fonts are the ones the launcher sets on its captions and status texts; their sizes do
    // not change which glyphs a font has.
    QFont serif(QStringLiteral("Times New Roman"));
    serif.setPixelSize(17);
    serif.setBold(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    const QFont window = launcher.window.font();
    // The caption text of the three big buttons and the news heading, joined so each character is
    // checked once below.
    const QString captions = launcher.ui.btnStartGame->text() + launcher.ui.btnStartStop->text()
        + launcher.ui.btnOpenConfigDlg->text() + launcher.ui.qirnNewsHeading->text();
    const QString statusTexts = launcher.ui.lblUpdateMsg1->text()
        + launcher.ui.lblUpdateMsg2->text() + launcher.ui.btnExit->text()
        + launcher.ui.btnHide->text() + launcher.ui.rbtnResolution800->text();
    QSet<QString> expected;
    const QList<QPair<QFont, QString>> uses {
        {serif, captions}, {tahoma, statusTexts}, {window, news->toPlainText()}};
    // For each font, with merging off, every non-space character must be covered. Otherwise a
    // fallback family would also draw text and the expected set would be wrong.
    for (const auto &use : uses) {
        QFont font = use.first;
        font.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont drawing = QRawFont::fromFont(font);
        const QVector<uint> characters = use.second.toUcs4();
        for (uint character : characters) {
            if (!QChar::isSpace(character))
                QVERIFY2(drawing.supportsCharacter(character),
                    qPrintable(QStringLiteral("%1 lacks U+%2")
                                   .arg(drawing.familyName())
                                   .arg(character, 4, 16, QLatin1Char('0'))));
        }
        // QFontInfo gives the family that was actually resolved, which is the name the review
        // reports.
        expected.insert(QFontInfo(font).family());
    }

    KavrinPreviewReview review(&launcher.window);
    review.inspectWidgets();

    // Sorted on both sides because the report's order is not part of the contract.
    QStringList reported = strings(review.m_report.value(QStringLiteral("font_families")));
    reported.sort();
    QStringList wanted = expected.values();
    wanted.sort();
    // Each family once, in any order.
    QCOMPARE(reported.join(QStringLiteral(", ")), wanted.join(QStringLiteral(", ")));
}

void TestPreviewReview::oneWidgetGivesItsTextAndForeground_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("containerHidden");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QRegion>("mask");

    // Every widget sits in a container placed at (30, 40) in the window.
    const QRect geometry(10, 5, 100, 20);
    // Worked mask: the widget at (10, 5) in the container at (30, 40) sits at (40, 45), 100×20, in
    // the window. Grown by 8 on every side it becomes (32, 37, 116, 36).
    const QRegion grown(QRect(32, 37, 116, 36));
    const QString title = QStringLiteral("Bắt Đầu");

    // Each row gives the texts the walk should report and the mask it should build.
    QTest::newRow("label with text")
        << QStringLiteral("label") << title << geometry << false << QStringList {title} << grown;
    // White-space text is still reported and masked; only the font check ignores it.
    QTest::newRow("label of white space")
        << QStringLiteral("label") << QStringLiteral("   ") << geometry << false
        << QStringList {QStringLiteral("   ")} << grown;
    // A label with no text is neither reported nor masked.
    QTest::newRow("label without text")
        << QStringLiteral("label") << QString() << geometry << false << QStringList() << QRegion();
    // The pixel at (34, 46) in the window, grown by 8, gives (26, 38, 17, 17).
    QTest::newRow("one-pixel label")
        << QStringLiteral("label") << QStringLiteral("x") << QRect(4, 6, 1, 1) << false
        << QStringList {QStringLiteral("x")} << QRegion(QRect(26, 38, 17, 17));
    QTest::newRow("push button with text")
        << QStringLiteral("button") << title << geometry << false << QStringList {title} << grown;
    // A push button is masked even without text; a plain label is not.
    QTest::newRow("push button without text")
        << QStringLiteral("button") << QString() << geometry << false << QStringList() << grown;
    QTest::newRow("radio button") << QStringLiteral("radio") << QStringLiteral("800 x 600")
                                  << geometry << false << QStringList {QStringLiteral("800 x 600")}
                                  << grown;
    // A progress bar gives no text but is masked.
    QTest::newRow("progress bar") << QStringLiteral("progress") << QString() << geometry << false
                                  << QStringList() << grown;
    // A plain widget is neither reported nor masked.
    QTest::newRow("plain widget") << QStringLiteral("plain") << QString() << geometry << false
                                  << QStringList() << QRegion();
    // A widget in a hidden container is not visible, so it gives no text and no mask.
    QTest::newRow("label in a hidden container")
        << QStringLiteral("label") << title << geometry << true << QStringList() << QRegion();
    QTest::newRow("button in a hidden container")
        << QStringLiteral("button") << title << geometry << true << QStringList() << QRegion();
}

void TestPreviewReview::oneWidgetGivesItsTextAndForeground()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, containerHidden);
    QFETCH(QStringList, texts);
    QFETCH(QRegion, mask);

    QWidget window;
    window.resize(400, 300);
    auto *container = new QWidget(&window);
    container->setGeometry(30, 40, 300, 200);
    container->setVisible(!containerHidden);

    QWidget *widget = nullptr;
    if (kind == QLatin1String("label"))
        widget = new QLabel(text, container);
    else if (kind == QLatin1String("button"))
        widget = new QPushButton(text, container);
    else if (kind == QLatin1String("radio"))
        widget = new QRadioButton(text, container);
    else if (kind == QLatin1String("progress"))
        widget = new QProgressBar(container);
    else
        widget = new QWidget(container);
    // Geometry is relative to the container, which is what the grown masks above add up from.
    widget->setGeometry(geometry);

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    QCOMPARE(strings(review.m_report.value(QStringLiteral("visible_texts"))), texts);
    // m_mask holds the window-relative areas that maskedDigest clears before hashing.
    QCOMPARE(review.m_mask, mask);
}

void TestPreviewReview::windowItselfIsNeverInspected()
{
    // The window itself carries damaged text. If it were inspected, it would give a text, a mask
    // and a problem.
    QLabel window(QStringLiteral("Ã© \uFFFD"));
    window.resize(200, 100);

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    // Only the window's descendants are walked, so all three stay clean.
    QVERIFY(review.m_mask.isEmpty());
    QVERIFY(review.m_report.value(QStringLiteral("visible_texts")).toArray().isEmpty());
    QVERIFY(review.m_report.value(QStringLiteral("font_ok")).toBool());
}

void TestPreviewReview::walkVisitsParentsBeforeTheirChildren()
{
    QWidget window;
    auto *group = new QWidget(&window);
    auto *first = new QLabel(QStringLiteral("một"), group);
    // A child of first, so it must come right after first and before the window's later children.
    new QLabel(QStringLiteral("hai"), first);
    new QLabel(QStringLiteral("ba"), &window);
    // A repeated text is reported again: visible_texts is a list, not a set.
    new QLabel(QStringLiteral("một"), &window);

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    // The group has no text and adds nothing; the order is depth first, parent before child.
    const QStringList expected {
        QStringLiteral("một"), QStringLiteral("hai"), QStringLiteral("ba"), QStringLiteral("một")};
    QCOMPARE(strings(review.m_report.value(QStringLiteral("visible_texts"))), expected);
}

void TestPreviewReview::problemsOfEveryTextStandInWalkOrder()
{
    QWidget window;
    window.setFont(fixtureFont());
    auto *first = new QPushButton(QStringLiteral("\uE000"), &window);
    first->setObjectName(QStringLiteral("btnFirst"));
    auto *second = new QLabel(QStringLiteral("Ã©"), &window);
    second->setObjectName(QStringLiteral("lblSecond"));
    auto *third = new QLabel(QStringLiteral("\uE000"), &window);
    // Same object name as the button. Both are reported, so names are never used to drop
    // duplicates.
    third->setObjectName(QStringLiteral("btnFirst"));
    // A clean, unnamed label adds no message.
    new QLabel(QStringLiteral("Sẵn sàng"), &window);

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    const QStringList expected {QStringLiteral("btnFirst: missing glyph"),
        QStringLiteral("lblSecond: mojibake encoding (Ã©)"),
        QStringLiteral("btnFirst: missing glyph")};
    QCOMPARE(strings(review.m_report.value(QStringLiteral("font_missing"))), expected);
    // Any single message makes font_ok false.
    QCOMPARE(review.m_report.value(QStringLiteral("font_ok")), QJsonValue(false));
}

void TestPreviewReview::inspectionWritesTheSixReportKeys()
{
    QWidget window;
    new QLabel(QStringLiteral("Sẵn sàng"), &window);

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    // QJsonObject keeps its keys sorted, so this is exactly the set of six keys, in alphabetical
    // order, that inspection alone writes.
    const QStringList keys {QStringLiteral("font_families"), QStringLiteral("font_missing"),
        QStringLiteral("font_ok"), QStringLiteral("news_ok"), QStringLiteral("news_snippet"),
        QStringLiteral("visible_texts")};
    QCOMPARE(review.m_report.keys(), keys);
    QVERIFY(review.m_report.value(QStringLiteral("font_ok")).toBool());
    // A clean label still contributes the family that draws it.
    QVERIFY(!strings(review.m_report.value(QStringLiteral("font_families"))).isEmpty());
}

void TestPreviewReview::newsPanelIsJudgedByItsTrimmedText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("newsOk");
    QTest::addColumn<QString>("snippet");

    // Well over 120 units after trimming, so the snippet is cut.
    const QString longNews
        = QStringLiteral("Lịch Công Thành Chiến tuần này ").repeated(6).trimmed();

    // "Khai mở tính n" is 14 UTF-16 units after trimming and fails; adding one letter gives 15,
    // which passes. The bound is on the trimmed length.
    QTest::newRow("14 units") << QStringLiteral("<p>  Khai mở tính n  </p>") << false
                              << QStringLiteral("Khai mở tính n");
    QTest::newRow("15 units") << QStringLiteral("<p>  Khai mở tính nă  </p>") << true
                              << QStringLiteral("Khai mở tính nă");
    // Long enough, but damaged text fails, and the snippet is still the whole trimmed text.
    QTest::newRow("damaged text") << QStringLiteral("<p>Quà táº·ng tÃ¢n thá»§ · Giftcode</p>")
                                  << false << QStringLiteral("Quà táº·ng tÃ¢n thá»§ · Giftcode");
    QTest::newRow("long text cut to 120 units") << longNews << true << longNews.left(120);
    // A page of only white space gives an empty snippet and news_ok false.
    QTest::newRow("page without text") << QStringLiteral("<p> </p>") << false << QString();
}

void TestPreviewReview::newsPanelIsJudgedByItsTrimmedText()
{
    QFETCH(QString, html);
    QFETCH(bool, newsOk);
    QFETCH(QString, snippet);

    QWidget window;
    auto *view = new QWebView(&window);
    view->setGeometry(20, 30, 200, 100);
    // The page must be loaded before inspection, which reads the frame's plain text synchronously.
    QVERIFY(loadNews(view, html));

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    QCOMPARE(review.m_report.value(QStringLiteral("news_ok")).toBool(), newsOk);
    QCOMPARE(review.m_report.value(QStringLiteral("news_snippet")).toString(), snippet);
    // The view at (20, 30), 200×100, grown by 8 on every side, gives (12, 22, 216, 116).
    QCOMPARE(review.m_mask, QRegion(QRect(12, 22, 216, 116)));
    const QString plainText = view->page()->mainFrame()->toPlainText();
    // The view's own plain text is one visible text unless it is empty.
    const QStringList texts = plainText.isEmpty() ? QStringList() : QStringList {plainText};
    QCOMPARE(strings(review.m_report.value(QStringLiteral("visible_texts"))), texts);
}

// The first view's text passes. The second's "Quà tặng" is 8 units and fails.
void TestPreviewReview::anyPassingNewsViewMakesNewsOkAndTheLastGivesTheSnippet()
{
    QWidget window;
    auto *passing = new QWebView(&window);
    QVERIFY(loadNews(passing, QStringLiteral("<p>Hướng dẫn tải và cài đặt</p>")));
    auto *failing = new QWebView(&window);
    QVERIFY(loadNews(failing, QStringLiteral("<p>Quà tặng</p>")));

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    // news_ok stays true once any view passes, but the snippet comes from the last view walked.
    QVERIFY(review.m_report.value(QStringLiteral("news_ok")).toBool());
    QCOMPARE(review.m_report.value(QStringLiteral("news_snippet")).toString(),
        QStringLiteral("Quà tặng"));
}

void TestPreviewReview::noWebViewGivesNoNews()
{
    QWidget window;
    new QLabel(QStringLiteral("DEMO GIAO DIỆN · Không kết nối máy chủ"), &window);
    auto *hiddenView = new QWebView(&window);
    QVERIFY(loadNews(hiddenView, QStringLiteral("<p>Hướng dẫn tải và cài đặt</p>")));
    // A hidden view is skipped, so there is no news even though its text would pass.
    hiddenView->hide();

    KavrinPreviewReview review(&window);
    review.inspectWidgets();

    QCOMPARE(review.m_report.value(QStringLiteral("news_ok")), QJsonValue(false));
    // The snippet key is still written, as an empty string.
    QCOMPARE(review.m_report.value(QStringLiteral("news_snippet")), QJsonValue(QString()));
}

void TestPreviewReview::maskedDigestClearsExactlyTheMask_data()
{
    QTest::addColumn<QRegion>("mask");

    // The last row's rectangle reaches outside the 40×30 frame; only its part inside should be
    // cleared.
    QTest::newRow("empty mask hashes the whole frame") << QRegion();
    QTest::newRow("one rectangle") << QRegion(QRect(5, 6, 10, 7));
    QTest::newRow("two rectangles") << (QRegion(QRect(0, 0, 4, 4)) + QRect(20, 10, 12, 15));
    QTest::newRow("rectangle beyond the frame") << QRegion(QRect(-8, 22, 30, 30));
}

void TestPreviewReview::maskedDigestClearsExactlyTheMask()
{
    QFETCH(QRegion, mask);

    // The expected image is the frame with every masked pixel set to 0, fully transparent black,
    // then hashed over its raw bytes.
    const QImage frame = patternedFrame();
    QImage expected = frame;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (mask.contains(QPoint(x, y)))
                expected.setPixel(x, y, 0);
        }
    }

    QCOMPARE(KavrinPreviewReview::maskedDigest(frame, mask), sha256(expected));
}

void TestPreviewReview::maskedDigestIgnoresChangesInsideTheMask()
{
    // Covers x and y from 5 to 14.
    const QRegion mask(QRect(5, 5, 10, 10));
    const QImage frame = patternedFrame();
    const QByteArray digest = KavrinPreviewReview::maskedDigest(frame, mask);

    QImage inside = frame;
    // Both corners of the mask change, yet the digest must not.
    inside.setPixel(5, 5, qRgba(1, 2, 3, 4));
    inside.setPixel(14, 14, qRgba(255, 255, 255, 255));
    QCOMPARE(KavrinPreviewReview::maskedDigest(inside, mask), digest);

    QImage outside = frame;
    // (15, 14) is one pixel right of the mask. Flipping only its lowest alpha bit must still
    // change the digest.
    outside.setPixel(15, 14, outside.pixel(15, 14) ^ 0x01000000);
    QVERIFY(KavrinPreviewReview::maskedDigest(outside, mask) != digest);
}

void TestPreviewReview::firstCaptureWritesTheFrameAndTheSnapshot()
{
    QWidget window;
    window.resize(120, 80);
    // A solid background, so the grab and the saved frame can be compared pixel for pixel.
    window.setStyleSheet(QStringLiteral("background: #204030;"));
    new QLabel(QStringLiteral("Sẵn sàng"), &window);
    const QString folder = m_output->path();

    KavrinPreviewReview review(&window);
    review.captureFrame();

    const QImage first(folder + QStringLiteral("/frame-000.png"));
    // The saved frame must equal a fresh grab in ARGB32, the format maskedDigest is tested with.
    QCOMPARE(first, window.grab().toImage().convertToFormat(QImage::Format_ARGB32));
    // The snapshot must be byte-identical to the first frame.
    QCOMPARE(readAll(folder + QStringLiteral("/snapshot.png")),
        readAll(folder + QStringLiteral("/frame-000.png")));

    // Only the first capture writes the snapshot.
    QVERIFY(QFile::remove(folder + QStringLiteral("/snapshot.png")));
    window.setStyleSheet(QStringLiteral("background: #402030;"));
    review.captureFrame();

    // The second capture takes the next number and shows the new background.
    QVERIFY(QImage(folder + QStringLiteral("/frame-001.png")) != first);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/snapshot.png")));
}

void TestPreviewReview::capturesMeasureOnlyTheBackground()
{
    QWidget window;
    window.resize(200, 120);
    window.setStyleSheet(QStringLiteral("QWidget { background: #203040; }"));
    auto *label = new QLabel(QStringLiteral("Đang kết nối"), &window);
    label->setGeometry(20, 20, 120, 30);

    KavrinPreviewReview review(&window);
    // Inspection first, so the label's area is masked before anything is hashed.
    review.inspectWidgets();
    review.captureFrame();
    review.captureFrame();
    // Two identical captures give one distinct hash.
    QCOMPARE(review.m_frameHashes.size(), 1);

    label->setText(QStringLiteral("Đang tải dữ liệu"));
    review.captureFrame();
    // The new text lies inside the mask, so the hash does not change.
    QCOMPARE(review.m_frameHashes.size(), 1);

    window.setStyleSheet(QStringLiteral("QWidget { background: #203041; }"));
    review.captureFrame();
    // A background changed by one unit of blue, outside the mask, gives a second hash.
    QCOMPARE(review.m_frameHashes.size(), 2);
    // Numbering counts every capture, repeats included, so the fourth capture is frame-003.
    QVERIFY(QFileInfo::exists(m_output->path() + QStringLiteral("/frame-003.png")));
}

void TestPreviewReview::unchangingWindowGivesOneDigestAndNoAnimation()
{
    QWidget window;
    window.resize(120, 80);
    window.setStyleSheet(QStringLiteral("background: #304050;"));
    KavrinPreviewReview review(&window);

    // 24 captures complete the run, which ends with code 0 and writes the report.
    QCOMPARE(captureInEventLoop(review, 24), 0);

    const QJsonObject report = readReport(m_output->path());
    QCOMPARE(report.value(QStringLiteral("frames")), QJsonValue(24));
    // An unchanging background gives one distinct frame and is not called animated.
    QCOMPARE(report.value(QStringLiteral("background_unique_frames")), QJsonValue(1));
    QCOMPARE(report.value(QStringLiteral("background_animated")), QJsonValue(false));
}

void TestPreviewReview::frameRefusedItsLastBytesEndsTheRunWith3AndLeavesNothing()
{
    QWidget window;
    window.resize(120, 80);
    window.setStyleSheet(QStringLiteral("background: #304050;"));
    const QString folder = m_output->path();
    KavrinPreviewReview review(&window);
    // The window does not change, so the three frames are byte for byte the same and each has the
    // size measured below.
    for (int i = 0; i < 3; ++i)
        review.captureFrame();
    const QByteArray written = readAll(framePath(folder, 2));
    QVERIFY(!written.isEmpty());

    int code = 0;
    {
        // One byte less than a frame, so the fourth frame cannot be written whole. The limit is
        // lifted when the block ends, before the checks.
        FileSizeLimit limit(rlim_t(written.size() - 1));
        QVERIFY(limit.isActive());
        code = captureInEventLoop(review, 1);
    }

    QCOMPARE(code, 3);
    // The refused frame is not counted.
    QCOMPARE(review.m_frameCount, 3);
    QVERIFY(!QFileInfo::exists(framePath(folder, 3)));
    // Three frames and the snapshot: no partial frame and no temporary file remain.
    QCOMPARE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
    for (int number = 0; number < 3; ++number)
        QCOMPARE(readAll(framePath(folder, number)), written);
}

void TestPreviewReview::folderTakenAwayDuringTheReviewIsNamedSo_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("byAFile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("reason");

    // Removing the folder gives ENOENT, replacing it with a file gives ENOTDIR. A failed frame
    // ends the run with 3, a failed report with 4.
    QTest::newRow("removed after 17 frames") << QStringLiteral("frame") << false << 3 << ENOENT;
    QTest::newRow("replaced by a file after 17 frames")
        << QStringLiteral("frame") << true << 3 << ENOTDIR;
    QTest::newRow("removed while the report is written")
        << QStringLiteral("report") << false << 4 << ENOENT;
}

void TestPreviewReview::folderTakenAwayDuringTheReviewIsNamedSo()
{
    QFETCH(QString, when);
    QFETCH(bool, byAFile);
    QFETCH(int, exitCode);
    QFETCH(int, reason);

    // Static because the sync hook must be a lambda with no captures, so what it uses cannot live
    // on the stack.
    static QString folder;
    static bool replaceByAFile = false;
    folder = m_output->path();
    replaceByAFile = byAFile;
    const auto takeAway = [] {
        QDir(folder).removeRecursively();
        if (replaceByAFile)
            writeFile(folder, "not a folder");
    };
    QWidget window;
    window.resize(80, 60);
    KavrinPreviewReview review(&window);
    if (when == QLatin1String("frame")) {
        for (int i = 0; i < 17; ++i)
            review.captureFrame();
        // 17 frames plus the snapshot written by the first capture.
        QCOMPARE(entriesIn(folder).size(), 18);
        takeAway();
    } else {
        // The folder goes the moment the report's bytes are written.
        review.m_frameCount = 23;
        setSyncHook([](const char *path) {
            if (isReport(path))
                QDir(folder).removeRecursively();
            // The sync itself reports success; the failure must come from the folder being gone.
            return 0;
        });
    }

    int code = 0;
    QByteArray said;
    {
        const StderrCapture capture;
        code = captureInEventLoop(review, 1);
        said = capture.bytes();
    }
    // Cleared before any check, so a failing comparison cannot leave the hook on for later tests.
    setSyncHook(nullptr);
    const bool wasAFile = QFileInfo(folder).isFile();
    // Removes the file that may stand where the folder was, so none is left behind.
    QFile::remove(folder);

    QCOMPARE(code, exitCode);
    QCOMPARE(QString::fromLocal8Bit(said),
        QStringLiteral("review folder %1 removed during the review: %2\n")
            .arg(folder, qt_error_string(reason)));
    QCOMPARE(wasAFile, byAFile);
}

void TestPreviewReview::reviewFreezesOnlyTheDemoProgressAfter900Ms()
{
    QWidget window;
    window.resize(100, 60);
    auto *panel = new QWidget(&window);
    // The marked timer sits under a plain QObject, not a widget, so the search must cover
    // non-widget children too.
    auto *holder = new QObject(panel);
    auto *progress = new QTimer(holder);
    progress->setProperty(progressProperty, true);
    auto *unmarked = new QTimer(panel);
    // Marked, but with false.
    auto *markedFalse = new QTimer(&window);
    markedFalse->setProperty(progressProperty, false);
    // Marked true, but outside the window's object tree.
    QTimer elsewhere;
    elsewhere.setProperty(progressProperty, true);
    // A one-minute interval, so none of them times out or stops on its own during the test.
    for (QTimer *timer : {progress, unmarked, markedFalse, &elsewhere})
        timer->start(60000);

    QElapsedTimer clock;
    clock.start();
    QScopedPointer<KavrinPreviewReview> review(new KavrinPreviewReview(&window));
    // Right after construction, nothing is frozen yet and capturing has not started.
    QCoreApplication::processEvents();
    QVERIFY(progress->isActive());
    QVERIFY(!review->m_timer.isActive());

    QTRY_VERIFY_WITH_TIMEOUT(!progress->isActive(), eventTimeoutMs);
    // The progress timer must not be stopped before 900 ms have passed.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(unmarked->isActive());
    QVERIFY(markedFalse->isActive());
    QVERIFY(elsewhere.isActive());
    // Once the progress is frozen, capturing runs every 120 ms and repeats, and inspection has
    // already filled the report.
    QVERIFY(review->m_timer.isActive());
    QCOMPARE(review->m_timer.interval(), 120);
    QVERIFY(!review->m_timer.isSingleShot());
    QVERIFY(review->m_report.contains(QStringLiteral("visible_texts")));
}

void TestPreviewReview::lastCaptureReportsTheWindowIcon_data()
{
    QTest::addColumn<bool>("withIcon");

    QTest::newRow("window with an icon") << true;
    QTest::newRow("window without an icon") << false;
}

void TestPreviewReview::lastCaptureReportsTheWindowIcon()
{
    QFETCH(bool, withIcon);

    QWidget window;
    window.resize(80, 60);
    if (withIcon)
        window.setWindowIcon(QIcon(QStringLiteral(":/theme/icon.png")));
    KavrinPreviewReview review(&window);
    // The next capture is the 24th and last.
    review.m_frameCount = 23;
    // The last capture ends the event loop with the review's code, so it runs in one.
    QTimer::singleShot(0, &review, [&review] { review.captureFrame(); });
    QCOMPARE(QCoreApplication::exec(), 0);

    const QString folder = m_output->path();
    QFile report(folder + QStringLiteral("/runtime.json"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(report.readAll()).object();
    // window_icon in the report and the 64×64 icon picture must both follow whether the window has
    // an icon.
    QCOMPARE(json.value(QStringLiteral("window_icon")).toBool(), withIcon);
    QCOMPARE(json.value(QStringLiteral("frames")).toInt(), 24);
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/window-icon.png")), withIcon);
    if (withIcon)
        QCOMPARE(QImage(folder + QStringLiteral("/window-icon.png")).size(), QSize(64, 64));
}

void TestPreviewReview::closingTheWindowEndsTheReviewWithItsFailureCode_data()
{
    QTest::addColumn<bool>("byWindowManager");
    QTest::addColumn<int>("framesSaved");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");

    const QString closed = QStringLiteral(" not saved: the window was closed first");
    // The message names the frame the next capture would have saved, so after five saved frames it
    // is frame-005.
    QTest::newRow("close button before the first frame")
        << false << 0 << 3 << QStringLiteral("review frame <folder>/frame-000.png") + closed;
    QTest::newRow("window manager before the first frame")
        << true << 0 << 3 << QStringLiteral("review frame <folder>/frame-000.png") + closed;
    QTest::newRow("close button after five frames")
        << false << 5 << 3 << QStringLiteral("review frame <folder>/frame-005.png") + closed;
    // With all 24 frames saved, the next step is the report, so the failure moves to it and the
    // code becomes 4.
    QTest::newRow("window manager with every frame but no report")
        << true << 24 << 4
        << QStringLiteral("review report <folder>/runtime.json not written: the window was "
                          "closed first");
}

void TestPreviewReview::closingTheWindowEndsTheReviewWithItsFailureCode()
{
    QFETCH(bool, byWindowManager);
    QFETCH(int, framesSaved);
    QFETCH(int, exitCode);
    QFETCH(QString, line);

    Launcher launcher;
    launcher.window.show();
    KavrinPreviewReview review(&launcher.window);
    review.m_frameCount = framesSaved;
    QObject context;
    // Runs once exec has started, so the review is there to end the loop.
    QTimer::singleShot(0, &context, [&launcher, byWindowManager] {
        if (byWindowManager) {
            // What the platform sends when the window manager closes the window.
            QCloseEvent close;
            QCoreApplication::sendEvent(launcher.window.windowHandle(), &close);
        } else {
            // The launcher's exit button, which closes the window.
            QTest::mouseClick(launcher.ui.btnExit, Qt::LeftButton);
        }
    });
    // A watchdog: a run that never ends returns -1 instead of hanging the suite.
    QTimer::singleShot(10000, &context, [] { QCoreApplication::exit(-1); });
    int code = 0;
    QByteArray said;
    {
        const StderrCapture capture;
        code = QCoreApplication::exec();
        said = capture.bytes();
    }

    QCOMPARE(code, exitCode);
    QCOMPARE(QString::fromLocal8Bit(said),
        line.replace(QStringLiteral("<folder>"), m_output->path()) + QLatin1Char('\n'));
    // Refused, so that the launcher's own end on a closed window never races the review's.
    QVERIFY(launcher.window.isVisible());
    // No report is written once the window has closed first.
    QVERIFY(!QFileInfo::exists(m_output->path() + QStringLiteral("/runtime.json")));
}

void TestPreviewReview::closingTheWindowAfterTheReviewEndedKeepsItsCode()
{
    QWidget window;
    window.resize(80, 60);
    window.show();
    KavrinPreviewReview review(&window);
    review.m_frameCount = 23;
    QObject context;
    // The last capture ends the run with 0 and writes the report; the close comes after, in the
    // same pass.
    QTimer::singleShot(0, &context, [&review, &window] {
        review.captureFrame();
        window.close();
    });
    QTimer::singleShot(10000, &context, [] { QCoreApplication::exit(-1); });
    int code = -1;
    QByteArray said;
    {
        const StderrCapture capture;
        code = QCoreApplication::exec();
        said = capture.bytes();
    }

    // The close changes neither the code nor stderr.
    QCOMPARE(code, 0);
    QCOMPARE(said, QByteArray());
    QVERIFY(QFileInfo::exists(m_output->path() + QStringLiteral("/runtime.json")));
}

void TestPreviewReview::runEndsOnceWhateverEndsItFirstInOnePass_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("framesSaved");
    QTest::addColumn<bool>("withCheck");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("files");

    // Each row's steps run one after the other in one pass of the event
    // loop, as a close and a capture timer due together do. The review's
    // window is closed before a close reaches the check, which guards it too.
    const QString close = QStringLiteral("close");
    const QString capture = QStringLiteral("capture");
    const QString failingCapture = QStringLiteral("failing capture");
    const QString closed = QStringLiteral("the window was closed first");
    const QString frameClosed
        = QStringLiteral("review frame <folder>/frame-%1.png not saved: ") + closed;
    const QString frameRefused
        = QStringLiteral("review frame <folder>/frame-005.png not saved: ") + qt_error_string(EIO);
    const QString checkClosed
        = QStringLiteral("animation pictures animation_0.png and animation_1.png not saved: ")
        + closed;

    // The code depends only on which step comes first; the later step adds no second line.
    QTest::newRow("a close, then a capture")
        << QStringList {close, capture} << 5 << false << 3
        << QStringList {frameClosed.arg(QStringLiteral("005"))} << QStringList();
    QTest::newRow("a close, then the last capture")
        << QStringList {close, capture} << 23 << false << 3
        << QStringList {frameClosed.arg(QStringLiteral("023"))} << QStringList();
    QTest::newRow("a close, then a capture that fails")
        << QStringList {close, failingCapture} << 5 << false << 3
        << QStringList {frameClosed.arg(QStringLiteral("005"))} << QStringList();
    QTest::newRow("a capture that fails, then a close")
        << QStringList {failingCapture, close} << 5 << false << 3 << QStringList {frameRefused}
        << QStringList();
    // The last capture is not preceded by earlier frames here, so only frame-023.png and the
    // report exist, with no snapshot.
    QTest::newRow("the last capture, then a close")
        << QStringList {capture, close} << 23 << false << 0 << QStringList()
        << QStringList {QStringLiteral("frame-023.png"), QStringLiteral("runtime.json")};
    // The frame is kept and the report is not; the report's failure gives 4.
    QTest::newRow("the last capture with its report refused, then a close")
        << QStringList {QStringLiteral("capture with the report refused"), close} << 23 << false
        << 4
        << QStringList {QStringLiteral("review report <folder>/runtime.json not written: ")
               + qt_error_string(EIO)}
        << QStringList {QStringLiteral("frame-023.png")};
    // With the animation check running beside the review, a close that comes first is reported by
    // the check alone, with 1.
    QTest::newRow("beside the check: a close, then a capture") << QStringList {close,
        capture} << 5 << true << 1 << QStringList {checkClosed} << QStringList();
    QTest::newRow("beside the check: a close, then the last capture") << QStringList {close,
        capture} << 23 << true << 1 << QStringList {checkClosed} << QStringList();
    // A failed capture that comes first still ends the run with 3, and the check adds nothing.
    QTest::newRow("beside the check: a capture that fails, then a close")
        << QStringList {failingCapture, close} << 5 << true << 3 << QStringList {frameRefused}
        << QStringList();
}

void TestPreviewReview::runEndsOnceWhateverEndsItFirstInOnePass()
{
    QFETCH(QStringList, steps);
    QFETCH(int, framesSaved);
    QFETCH(bool, withCheck);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, files);

    // The check's pictures, were they saved, would go to the current folder.
    QTemporaryDir current;
    const CurrentFolder inside(current.path());
    QVERIFY(inside.isEntered());
    QWidget window;
    giveBackground(window);
    window.show();
    KavrinPreviewReview review(&window);
    // Sets how many frames count as saved, so the next capture's number and whether it is the last
    // follow from the row.
    review.m_frameCount = framesSaved;

    QObject context;
    // All steps run in one timer callback, which is one pass of the event loop.
    QTimer::singleShot(0, &context, [&] {
        for (const QString &step : qAsConst(steps)) {
            if (step == QLatin1String("close")) {
                window.close();
                continue;
            }
            // The disk refuses the sync of the frame, or of the report.
            if (step == QLatin1String("failing capture"))
                setSyncHook([](const char *) { return EIO; });
            if (step == QLatin1String("capture with the report refused"))
                setSyncHook([](const char *path) { return isReport(path) ? EIO : 0; });
            review.captureFrame();
            // Cleared after each capture, so a refusal affects only the capture it was set for.
            setSyncHook(nullptr);
        }
    });
    QTimer::singleShot(10000, &context, [] { QCoreApplication::exit(-1); });
    int code = -1;
    QByteArray said;
    {
        const StderrCapture capture;
        // With the check, runAnimationCheck runs the loop and returns the code; otherwise exec
        // does.
        code = withCheck ? runAnimationCheck(&window) : QCoreApplication::exec();
        said = capture.bytes();
    }

    QCOMPARE(code, exitCode);
    QStringList expected;
    for (const QString &line : qAsConst(lines))
        expected.append(QString(line).replace(QStringLiteral("<folder>"), m_output->path()));
    // One line per message, with empty pieces from the trailing newline dropped.
    QCOMPARE(QString::fromLocal8Bit(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    // The files the row names, and no others, are left in the output folder.
    QCOMPARE(entriesIn(m_output->path()), files);
    QCOMPARE(entriesIn(current.path()), QStringList());
}

void TestPreviewReview::captureAfterTheAnimationCheckEndedWritesNothing()
{
    // A capture of the review due once the check has ended the run, the last
    // one at that, saves nothing and says nothing.
    QTemporaryDir current;
    const CurrentFolder inside(current.path());
    QVERIFY(inside.isEntered());
    QWidget window;
    giveBackground(window);

    QByteArray said;
    int code = -1;
    {
        const StderrCapture capture;
        // The check runs its own loop to the end and ends the run before the review exists.
        code = runAnimationCheck(&window);
        KavrinPreviewReview review(&window);
        // The next capture would be the last one, the kind that normally writes a frame and the
        // report.
        review.m_frameCount = 23;
        review.captureFrame();
        said = capture.bytes();
    }

    // The check's own verdict, whichever it was.
    QVERIFY2(code == 0 || code == 3, qPrintable(QString::number(code)));
    QCOMPARE(said, QByteArray());
    // Only the check's two pictures remain, in the current folder.
    QCOMPARE(entriesIn(current.path()),
        (QStringList {QStringLiteral("animation_0.png"), QStringLiteral("animation_1.png")}));
    // The review's folder stays empty.
    QCOMPARE(entriesIn(m_output->path()), QStringList());
}

// Runs the captures inside an event loop, since the capture that ends the
// run leaves it with the review's code; that code is the answer, or -1 when
// no capture ended the run.
int TestPreviewReview::captureInEventLoop(KavrinPreviewReview &review, int captures)
{
    // The single-shot timers use guard as their context, so they are cancelled when it is
    // destroyed on return and the watchdog cannot fire into a later test.
    QObject guard;
    // Captures run only after exec has started, because exit does nothing when no event loop is
    // running.
    QTimer::singleShot(0, &guard, [&review, captures] {
        for (int i = 0; i < captures; ++i)
            review.captureFrame();
    });
    // Without a capture that ends the run, this returns -1 after 10 seconds.
    QTimer::singleShot(10000, &guard, [] { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

// Builds the application the widgets and web views need and runs every private slot in order.
QTEST_MAIN(TestPreviewReview)
#include "tst_previewreview.moc"
