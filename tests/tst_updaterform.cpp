/*
 * Checks the Updater form in three states. The first is the form as setupUi alone leaves it
 * (m_window, m_ui). The second is inside a shown Launcher, where style sheets are in force
 * (m_launcher). The third is a rebuild with every style sheet blanked (SheetlessForm), so the
 * fonts and palettes the form itself sets can be read. initTestCase builds the first two once and
 * the tests only read them; SheetlessForm users and the start-up test build their own. widgetText
 * and shownValue turn a widget's text or property into a string, so data rows state expected
 * values as plain text.
 */
#include "launcherfixture.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPalette>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Sheets shared by several widgets; they are compared as exact strings, so spacing and order
// inside them matter.
const QString startSheet = QStringLiteral(
    "QPushButton{background:transparent;border:0;color:#623607;font:bold 26px \"Times New "
    "Roman\";} "
    "QPushButton:hover{color:white;background:rgba(255,226,130,35);border-radius:12px;} "
    "QPushButton:pressed{padding-top:3px;}");
const QString plateSheet = QStringLiteral(
    "QPushButton{background:transparent;border:0;color:#fff1c0;font:bold 17px \"Times New "
    "Roman\";} "
    "QPushButton:hover{color:white;background:rgba(255,226,130,35);border-radius:12px;} "
    "QPushButton:pressed{padding-top:3px;}");
// Shared by btnExit and btnHide, including a colour for the disabled state.
const QString smallButtonSheet = QStringLiteral(
    "QPushButton{background:#19383f;color:#eed5a2;border:1px solid #8f7950;font:bold 12px Tahoma;} "
    "QPushButton:hover{background:#2b535a;} QPushButton:pressed{background:#10282e;} "
    "QPushButton:disabled{color:#738987;}");
const QString statusSheet
    = QStringLiteral("background:transparent;color:#24462d;font:11px Tahoma;");
const QString barSheet
    = QStringLiteral("QProgressBar{background:transparent;border:0;color:transparent;} "
                     "QProgressBar::chunk{background:#a6ed4e;border-radius:3px;}");
const QString radioSheet = QStringLiteral(
    "QRadioButton{background:transparent;color:#23452e;font:bold 11px Tahoma;spacing:8px;} "
    "QRadioButton::indicator{width:14px;height:14px;border:2px solid #dabd70;border-radius:8px;"
    "background:#143b2d;} QRadioButton::indicator:checked{background:#9dea58;}");
const QString captionSheet = QStringLiteral(
    "QPushButton{color:#dfc78f;border:0;background:transparent;text-align:left;font:12px Tahoma;}");
const QString headingSheet
    = QStringLiteral("color:#ffe8ac;background:transparent;font:bold 17px \"Times New Roman\";");

// Gives the text a row compares: a label's or button's text, a progress bar's format string such
// as %p%, and a null QString for any other widget, which matches the QString() the rows give for
// those.
QString widgetText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *bar = qobject_cast<QProgressBar *>(widget))
        return bar->format();
    return QString();
}

// A property of a widget of the shown launcher as a reader would state it:
// enums by their key, flags as a hex number, fonts by family, size and weight.
QString shownValue(QWidget *widget, const QString &property)
{
    // Pseudo-properties are answered first; only names none of them matches go through the
    // meta-object.
    const QFont font = widget->font();
    if (property == QLatin1String("class"))
        return QString::fromLatin1(widget->metaObject()->className());
    if (property == QLatin1String("visible"))
        return widget->isVisible() ? QStringLiteral("true") : QStringLiteral("false");
    if (property == QLatin1String("font family"))
        return font.family();
    // Sheet fonts are set in pixels and form fonts in points; pixelSize is -1 for a point-sized
    // font, so a sheet's font reads "11px" and the form's own reads "8pt".
    if (property == QLatin1String("font size")) {
        return font.pixelSize() > 0 ? QStringLiteral("%1px").arg(font.pixelSize())
                                    : QStringLiteral("%1pt").arg(font.pointSize());
    }
    if (property == QLatin1String("font weight"))
        return QString::number(font.weight());
    if (property == QLatin1String("font italic"))
        return font.italic() ? QStringLiteral("true") : QStringLiteral("false");
    // The cursor reads as its shape's enum key, such as PointingHandCursor, which the caption rows
    // expect.
    if (property == QLatin1String("cursor")) {
        return QString::fromLatin1(
            QMetaEnum::fromType<Qt::CursorShape>().valueToKey(widget->cursor().shape()));
    }

    const QMetaObject *meta = widget->metaObject();
    const int index = meta->indexOfProperty(property.toLatin1().constData());
    // An unknown name yields a marker string, so a mistyped row fails with a readable mismatch
    // instead of reading a property that is not there.
    if (index < 0)
        return QStringLiteral("<no such property>");
    const QMetaProperty metaProperty = meta->property(index);
    const QVariant value = metaProperty.read(widget);
    // Flags come out as at least two hex digits: AlignLeft | AlignVCenter is 0x01 | 0x80, shown as
    // "0x81".
    if (metaProperty.isFlagType())
        return QStringLiteral("0x%1").arg(value.toInt(), 2, 16, QLatin1Char('0'));
    // Enums read as their key, such as "Horizontal" or "NoFocus".
    if (metaProperty.isEnumType())
        return QString::fromLatin1(metaProperty.enumerator().valueToKey(value.toInt()));
    // Geometry reads as "x, y, w x h", the form the place rows use, such as "385, 525, 195 x 60".
    if (value.type() == QVariant::Rect) {
        const QRect rect = value.toRect();
        return QStringLiteral("%1, %2, %3 x %4")
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height());
    }
    if (value.type() == QVariant::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Ints and strings fall through to toString, so a minimum of 0 reads "0".
    return value.toString();
}

// Style sheets override fonts and palettes once applied, so what the form
// itself sets is seen on a copy whose translated sheets are blank.
class SheetBlanker : public QTranslator
{
public:
    // A null result leaves the source string in place, so only strings with a colon are replaced;
    // every style sheet shown here has one, and a caption containing a colon would be blanked as
    // well.
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        const QString source = QString::fromUtf8(sourceText);
        // A non-null empty string counts as a translation: the sheet is set empty.
        return source.contains(QLatin1Char(':')) ? QStringLiteral("") : QString();
    }
};

struct SheetlessForm
{
    // The translator is installed only around setupUi, so it blanks this one form's sheets and
    // leaves forms built later, the launcher included, untouched.
    SheetlessForm()
    {
        QCoreApplication::installTranslator(&blanker);
        ui.setupUi(&window);
        QCoreApplication::removeTranslator(&blanker);
    }

    SheetBlanker blanker;
    QMainWindow window;
    Ui_Updater ui;
};

} // namespace

// Keeps one raw form and one shown launcher for the whole run; most tests read them, while the
// sheetless and start-up tests build their own.
class TestUpdaterForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void childrenFollowTheRaiseOrder();
    void shownLauncherHoldsTheFormsValues_data();
    void shownLauncherHoldsTheFormsValues();
    void textsAndStyleSheetsAreExact_data();
    void textsAndStyleSheetsAreExact();
    void vietnameseCaptionsArePrecomposed();
    void windowIsSetUpWithoutTouchingTranslucency();
    void fontsResolveAsTheFormSetsThem_data();
    void fontsResolveAsTheFormSetsThem();
    void statusLinesAndBrowsersCarryTheirPalettes();
    void formChoosesTheLargeWindow();

    void startUpChoosesTheSmallWindowCentresTheHeadingAndSetsTheIcon();

private:
    // The form alone, as its own operation leaves it; the tests only read it.
    std::unique_ptr<QMainWindow> m_window;
    // Widget pointers filled by setupUi on m_window; they are valid only while m_window lives.
    Ui_Updater m_ui;
    // The whole launcher, shown as a user first sees it: style sheets are in force.
    std::unique_ptr<Launcher> m_launcher;
};

void TestUpdaterForm::initTestCase()
{
    // Both fixtures are built once, so each read-only test sees the same state; the launcher is
    // shown because isVisible reports false for every child of a hidden window.
    m_window = std::make_unique<QMainWindow>();
    m_ui.setupUi(m_window.get());
    m_launcher = std::make_unique<Launcher>();
    m_launcher->window.show();
}

void TestUpdaterForm::cleanupTestCase()
{
    m_launcher.reset();
    m_window.reset();
}

void TestUpdaterForm::childrenFollowTheRaiseOrder()
{
    QStringList names;
    // QWidget::raise moves a child to the end of its parent's children list, so this list is the
    // stacking order from bottom to top, and label_2 ends on top.
    for (QObject *child : m_ui.centralWidget->children())
        names << child->objectName();

    const QStringList expected = {
        QStringLiteral("qirnBanner"),
        QStringLiteral("qirnSeal"),
        QStringLiteral("qirnTitle"),
        QStringLiteral("qirnSubtitle"),
        QStringLiteral("qirnTagline"),
        QStringLiteral("qirnNewsHeading"),
        QStringLiteral("qirnUpdateHeading"),
        QStringLiteral("lblUpdateMsg2"),
        QStringLiteral("releaseNotes"),
        QStringLiteral("streamedMessages"),
        QStringLiteral("btnStartGame"),
        QStringLiteral("lblUpdateMsg1"),
        QStringLiteral("btnStartStop"),
        QStringLiteral("btnExit"),
        QStringLiteral("webView"),
        QStringLiteral("btnHide"),
        QStringLiteral("btnBatAuto"),
        QStringLiteral("downloadProgress_Total"),
        QStringLiteral("downloadProgress_Current"),
        QStringLiteral("rbtnResolution1024"),
        QStringLiteral("rbtnResolution800"),
        QStringLiteral("btnOpenConfigDlg"),
        QStringLiteral("toolButton_fan_1"),
        QStringLiteral("lblCurrentProcess"),
        QStringLiteral("lblTotalProcess"),
        QStringLiteral("label"),
        QStringLiteral("btnOpenAutoPK"),
        QStringLiteral("tia2"),
        QStringLiteral("since"),
        QStringLiteral("tia1"),
        QStringLiteral("since_2"),
        QStringLiteral("label_2"),
    };
    QCOMPARE(names, expected);
}

void TestUpdaterForm::shownLauncherHoldsTheFormsValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    // Row tags read "<name> <property>", such as "btnStartGame font size", so a failure names both
    // the widget and the property.
    const auto row = [](const char *name, const char *property, const QString &expected) {
        QTest::addRow("%s %s", name, property)
            << QString::fromLatin1(name) << QString::fromLatin1(property) << expected;
    };
    // Every placed widget gets three rows: its class, its geometry and whether it is visible in
    // the shown launcher.
    const auto place
        = [&row](const char *name, const char *className, const char *geometry, bool visible) {
              row(name, "class", QString::fromLatin1(className));
              row(name, "geometry", QString::fromLatin1(geometry));
              row(name, "visible", visible ? QStringLiteral("true") : QStringLiteral("false"));
          };
    // The font a shown widget draws with: its style sheet's where it gives one.
    const auto font = [&row](const char *name, const char *family, const char *size, int weight) {
        // A null family or size leaves that part unchecked; the weight is always checked.
        if (family)
            row(name, "font family", QString::fromLatin1(family));
        if (size)
            row(name, "font size", QString::fromLatin1(size));
        row(name, "font weight", QString::number(weight));
    };
    // Clickable captions: the text plus the pointing-hand cursor.
    const auto caption = [&row](const char *name, const QString &text) {
        row(name, "text", text);
        row(name, "cursor", QStringLiteral("PointingHandCursor"));
    };
    // Geometry of widgets shrunk to one pixel at the origin; all of them are hidden except
    // qirnBanner, qirnSubtitle, qirnTagline and qirnUpdateHeading.
    const char *const pixel = "0, 0, 1 x 1";
    const char *const roman = "Times New Roman";
    const char *const tahoma = "Tahoma";
    const int bold = QFont::Bold;
    const int normal = QFont::Normal;

    place("lblUpdateMsg2", "QLabel", "164, 474, 430 x 17", true);
    font("lblUpdateMsg2", tahoma, "11px", normal);
    place("releaseNotes", "QTextBrowser", pixel, false);
    place("streamedMessages", "QTextBrowser", pixel, false);
    place("btnStartGame", "QPushButton", "385, 525, 195 x 60", true);
    font("btnStartGame", roman, "26px", bold);
    caption("btnStartGame", QStringLiteral("Bắt Đầu"));
    place("lblUpdateMsg1", "QLabel", "164, 445, 430 x 17", true);
    font("lblUpdateMsg1", tahoma, "11px", normal);
    place("btnStartStop", "QPushButton", "750, 533, 115 x 45", true);
    font("btnStartStop", roman, "17px", bold);
    caption("btnStartStop", QStringLiteral("Chạy Lại"));
    place("btnExit", "QPushButton", "894, 22, 28 x 28", true);
    font("btnExit", tahoma, "12px", bold);
    caption("btnExit", QStringLiteral("\u00D7"));
    place("webView", "QWebView", "100, 200, 325 x 213", true);
    // No size for these two: the sheets that reach them before the window
    // is shown leave them on the application's size, which they never show.
    font("webView", nullptr, nullptr, normal);
    place("btnHide", "QPushButton", "860, 22, 28 x 28", true);
    font("btnHide", tahoma, "12px", bold);
    caption("btnHide", QStringLiteral("\u2212"));
    place("btnBatAuto", "QPushButton", "235, 533, 115 x 45", true);
    font("btnBatAuto", roman, "17px", bold);
    caption("btnBatAuto", QStringLiteral("Auto Train"));

    place("downloadProgress_Total", "QProgressBar", "168, 493, 430 x 7", true);
    font("downloadProgress_Total", nullptr, nullptr, normal);
    place("downloadProgress_Current", "QProgressBar", "168, 465, 430 x 7", true);
    // barSheet sets no font, so this bar keeps a point-sized font with weight 9, the same values
    // fontsResolveAsTheFormSetsThem reads for it on the sheetless form.
    font("downloadProgress_Current", "MS Shell Dlg 2", "8pt", 9);
    row("downloadProgress_Current", "font italic", QStringLiteral("false"));
    // Both bars share these rows: a range of 0 to 100, starting at 0 and showing the %p% format.
    for (const char *bar : {"downloadProgress_Total", "downloadProgress_Current"}) {
        row(bar, "orientation", QStringLiteral("Horizontal"));
        row(bar, "invertedAppearance", QStringLiteral("false"));
        row(bar, "textVisible", QStringLiteral("true"));
        row(bar, "minimum", QStringLiteral("0"));
        row(bar, "maximum", QStringLiteral("100"));
        row(bar, "value", QStringLiteral("0"));
        row(bar, "format", QStringLiteral("%p%"));
        row(bar, "focusPolicy", QStringLiteral("NoFocus"));
    }
    // 0x21 is AlignLeft | AlignTop; 0x81 below is AlignLeft | AlignVCenter.
    row("downloadProgress_Total", "alignment", QStringLiteral("0x21"));
    row("downloadProgress_Total", "textDirection", QStringLiteral("TopToBottom"));
    row("downloadProgress_Current", "alignment", QStringLiteral("0x81"));
    row("downloadProgress_Current", "layoutDirection", QStringLiteral("LeftToRight"));
    row("downloadProgress_Current", "autoFillBackground", QStringLiteral("false"));

    // Start-up picks the small window over the form's choice.
    place("rbtnResolution1024", "QRadioButton", "646, 450, 205 x 24", true);
    font("rbtnResolution1024", tahoma, "11px", bold);
    row("rbtnResolution1024", "text", QStringLiteral("CỬA SỔ GAME LỚN"));
    row("rbtnResolution1024", "checked", QStringLiteral("false"));
    place("rbtnResolution800", "QRadioButton", "646, 477, 205 x 24", true);
    font("rbtnResolution800", tahoma, "11px", bold);
    row("rbtnResolution800", "text", QStringLiteral("CỬA SỔ GAME NHỎ"));
    // The raw form checks the large window (formChoosesTheLargeWindow), so this row shows start-up
    // moving the check to the small one.
    row("rbtnResolution800", "checked", QStringLiteral("true"));

    place("btnOpenConfigDlg", "QPushButton", "610, 533, 115 x 45", true);
    font("btnOpenConfigDlg", roman, "17px", bold);
    caption("btnOpenConfigDlg", QStringLiteral("Cấu Hình"));
    place("toolButton_fan_1", "QLabel", pixel, false);
    // Hidden push buttons that still carry their captions.
    place("lblCurrentProcess", "QPushButton", "72, 514, 62 x 16", false);
    row("lblCurrentProcess", "text", QStringLiteral("Hiện tại"));
    place("lblTotalProcess", "QPushButton", "190, 490, 52 x 12", false);
    row("lblTotalProcess", "text", QStringLiteral("Toàn bộ"));
    place("label", "QLabel", pixel, false);
    place("btnOpenAutoPK", "QPushButton", "85, 533, 125 x 45", true);
    font("btnOpenAutoPK", roman, "17px", bold);
    caption("btnOpenAutoPK", QStringLiteral("Auto PK"));
    place("tia2", "QLabel", pixel, false);
    place("since", "QLabel", pixel, false);
    place("tia1", "QLabel", pixel, false);
    place("since_2", "QLabel", pixel, false);
    place("label_2", "QLabel", "70, 603, 310 x 16", false);
    row("label_2", "scaledContents", QStringLiteral("true"));

    place("qirnBanner", "QLabel", pixel, true);
    // Its sheet sets no font, so its size reads in points rather than pixels.
    font("qirnBanner", nullptr, "6pt", normal);
    place("qirnSeal", "QLabel", "510, 130, 325 x 18", false);
    row("qirnSeal", "text", QStringLiteral("OSTRELYN"));
    place("qirnTitle", "QLabel", "510, 150, 325 x 36", false);
    row("qirnTitle", "text", QStringLiteral("VARDESK"));
    place("qirnSubtitle", "QLabel", pixel, true);
    font("qirnSubtitle", roman, "44px", bold);
    place("qirnTagline", "QLabel", pixel, true);
    font("qirnTagline", tahoma, "11px", normal);
    place("qirnNewsHeading", "QLabel", "205, 150, 160 x 23", true);
    font("qirnNewsHeading", roman, "17px", bold);
    row("qirnNewsHeading", "text", QStringLiteral("TIN TỨC"));
    // 0x84 is AlignHCenter | AlignVCenter, the AlignCenter the start-up test expects.
    row("qirnNewsHeading", "alignment", QStringLiteral("0x84"));
    place("qirnUpdateHeading", "QLabel", pixel, true);
    font("qirnUpdateHeading", roman, "17px", bold);
}

void TestUpdaterForm::shownLauncherHoldsTheFormsValues()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QString, expected);

    // Stops the row cleanly if initTestCase failed to build the launcher, rather than
    // dereferencing a null pointer.
    QVERIFY(m_launcher);
    // Direct children only, so a widget of the same name deeper in the tree cannot stand in for
    // the form's own.
    auto *widget
        = m_launcher->ui.centralWidget->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
    QVERIFY2(widget, qPrintable(name + QStringLiteral(" is not in the form")));
    QCOMPARE(shownValue(widget, property), expected);
}

void TestUpdaterForm::textsAndStyleSheetsAreExact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("styleSheet");

    // The row tag is the widget name itself.
    auto row = [](const char *name, const QString &text, const QString &sheet) {
        QTest::newRow(name) << QString::fromLatin1(name) << text << sheet;
    };
    row("centralWidget", QString(),
        QStringLiteral(
            "QWidget#centralWidget{background:transparent;border:0;} QLabel{color:#dfd7bf;}"));
    // Three full stops, not an ellipsis.
    row("lblUpdateMsg2", QStringLiteral("..."), statusSheet);
    row("btnStartGame", QStringLiteral("Bắt Đầu"), startSheet);
    row("lblUpdateMsg1", QString(), statusSheet);
    row("btnStartStop", QStringLiteral("Chạy Lại"), plateSheet);
    // The multiplication sign and the minus sign, not letters or hyphens.
    row("btnExit", QString(QChar(0x00D7)), smallButtonSheet);
    row("webView", QString(),
        QStringLiteral("QWebView{background:#171b1b;border:1px solid #8d7347;}"));
    row("btnHide", QString(QChar(0x2212)), smallButtonSheet);
    row("btnBatAuto", QStringLiteral("Auto Train"), plateSheet);
    row("downloadProgress_Total", QStringLiteral("%p%"), barSheet);
    row("downloadProgress_Current", QStringLiteral("%p%"), barSheet);
    row("rbtnResolution1024", QStringLiteral("CỬA SỔ GAME LỚN"), radioSheet);
    row("rbtnResolution800", QStringLiteral("CỬA SỔ GAME NHỎ"), radioSheet);
    row("btnOpenConfigDlg", QStringLiteral("Cấu Hình"), plateSheet);
    // Null text and null sheet: this widget carries neither.
    row("toolButton_fan_1", QString(), QString());
    row("lblCurrentProcess", QStringLiteral("Hiện tại"), captionSheet);
    row("lblTotalProcess", QStringLiteral("Toàn bộ"), captionSheet);
    // Kept with its newlines and tab exactly as written, since the compare is character for
    // character.
    row("label", QString(),
        QStringLiteral("QLabel\n{\n\tmargin:0;\n\tborder :0;\n border-radius: 10px;\n}"));
    row("btnOpenAutoPK", QStringLiteral("Auto PK"), plateSheet);
    row("tia2", QString(),
        QStringLiteral("QLabel { \nbackground: url(:/data/Res/UI_KESTRAVON/tia2.png);\n"
                       "background-repeat: no-repeat;\ncolor: #f4cf8f;\n }"));
    row("since", QString(), QStringLiteral("image:url(:/data/Res/UI_KESTRAVON/banquyen.png)"));
    row("tia1", QString(),
        QStringLiteral("QLabel { \nbackground: url(:/data/Res/UI_KESTRAVON/tia1.png);\n"
                       "background-repeat: no-repeat;\ncolor: #f4cf8f;\n }"));
    row("since_2", QString(), QStringLiteral("image:url(:/data/Res/UI_KESTRAVON/since.png)"));
    row("label_2", QString(),
        QStringLiteral("QLabel{color:#8fa19b;font:10px Tahoma;background:transparent;}"));
    row("qirnBanner", QString(), QStringLiteral("background:transparent;border:0;"));
    row("qirnSeal", QStringLiteral("OSTRELYN"),
        QStringLiteral("color:#d6ba78;background:transparent;font:bold 10px Tahoma;"));
    row("qirnTitle", QStringLiteral("VARDESK"),
        QStringLiteral("color:#e6bd68;background:transparent;font:bold 28px \"Times New Roman\";"));
    row("qirnSubtitle", QString(),
        QStringLiteral("color:#6e3427;font:bold 44px \"Times New Roman\";background:transparent;"));
    row("qirnTagline", QString(),
        QStringLiteral("color:#405b5b;font:11px Tahoma;background:transparent;"));
    row("qirnNewsHeading", QStringLiteral("TIN TỨC"), headingSheet);
    row("qirnUpdateHeading", QString(),
        QStringLiteral(
            "QLabel{color:#d8b574;font:bold 17px \"Times New Roman\";background:transparent;}"));
    // No sheet of their own; their look is checked through palettes in
    // statusLinesAndBrowsersCarryTheirPalettes.
    row("releaseNotes", QString(), QString());
    row("streamedMessages", QString(), QString());
}

void TestUpdaterForm::textsAndStyleSheetsAreExact()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, styleSheet);

    // Reads the raw form, where no start-up code has changed texts or sheets; findChild searches
    // the whole tree, so centralWidget itself is found too.
    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widgetText(widget), text);
    QCOMPARE(widget->styleSheet(), styleSheet);
}

void TestUpdaterForm::vietnameseCaptionsArePrecomposed()
{
    // Every button's text must equal its NFC form, so no caption may keep a letter split into a
    // base plus combining marks; radio buttons are included.
    const QList<QAbstractButton *> buttons = m_window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        QCOMPARE(button->text(), button->text().normalized(QString::NormalizationForm_C));

    // Two captions are also pinned one code point per character, seven each, which a decomposed
    // spelling would exceed.
    const QVector<uint> startGame = m_ui.btnStartGame->text().toUcs4();
    QCOMPARE(startGame, (QVector<uint> {'B', 0x1EAF, 't', ' ', 0x0110, 0x1EA7, 'u'}));
    const QVector<uint> heading = m_ui.qirnNewsHeading->text().toUcs4();
    QCOMPARE(heading, (QVector<uint> {'T', 'I', 'N', ' ', 'T', 0x1EE8, 'C'}));
}

void TestUpdaterForm::windowIsSetUpWithoutTouchingTranslucency()
{
    // Values the raw form sets itself; translucency and the frameless flag must stay off here.
    QCOMPARE(m_window->objectName(), QStringLiteral("Updater"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Norvelle"));
    QCOMPARE(m_window->size(), QSize(960, 640));
    QCOMPARE(m_window->windowModality(), Qt::ApplicationModal);
    QCOMPARE(m_window->font().pointSize(), 6);
    QVERIFY(m_window->hasMouseTracking());
    QCOMPARE(m_window->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(m_window->isAnimated());
    QVERIFY(m_window->styleSheet().isEmpty());
    QVERIFY(!m_window->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
    QCOMPARE(m_window->centralWidget(), m_ui.centralWidget);
    QCOMPARE(m_ui.centralWidget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(m_ui.releaseNotes->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(!m_window->windowIcon().isNull());
}

void TestUpdaterForm::fontsResolveAsTheFormSetsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("weight");

    // Point sizes as the form sets them, readable only because the sheetless form drops the sheets
    // that would replace them: lblUpdateMsg1 is 8 pt bold here but 11px normal in the shown
    // launcher, where statusSheet's font wins.
    QTest::newRow("status line") << QStringLiteral("lblUpdateMsg1") << 8 << int(QFont::Bold);
    QTest::newRow("start button") << QStringLiteral("btnStartGame") << 12 << int(QFont::Bold);
    QTest::newRow("restart button") << QStringLiteral("btnStartStop") << 6 << int(QFont::Bold);
    QTest::newRow("close button") << QStringLiteral("btnExit") << 6 << int(QFont::Bold);
    QTest::newRow("minimise button") << QStringLiteral("btnHide") << 6 << int(QFont::Bold);
    QTest::newRow("auto train") << QStringLiteral("btnBatAuto") << 6 << int(QFont::Normal);
    QTest::newRow("options button")
        << QStringLiteral("btnOpenConfigDlg") << 6 << int(QFont::Normal);
    QTest::newRow("large window radio")
        << QStringLiteral("rbtnResolution1024") << 6 << int(QFont::Normal);
    QTest::newRow("small window radio")
        << QStringLiteral("rbtnResolution800") << 6 << int(QFont::Normal);
    QTest::newRow("total bar") << QStringLiteral("downloadProgress_Total") << 6
                               << int(QFont::Normal);
    QTest::newRow("current bar, weight set last")
        << QStringLiteral("downloadProgress_Current") << 8 << 9;
    QTest::newRow("release notes") << QStringLiteral("releaseNotes") << 10 << int(QFont::Normal);
}

void TestUpdaterForm::fontsResolveAsTheFormSetsThem()
{
    QFETCH(QString, name);
    QFETCH(int, pointSize);
    QFETCH(int, weight);

    // Built for each row, so every row reads a fresh form that neither the launcher nor another
    // row has touched.
    SheetlessForm form;
    auto *widget = form.window.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->font().pointSize(), pointSize);
    QCOMPARE(widget->font().weight(), weight);
}

void TestUpdaterForm::statusLinesAndBrowsersCarryTheirPalettes()
{
    SheetlessForm form;
    const Ui_Updater &ui = form.ui;
    // One colour for every group and every role a label might draw text with, so the status lines
    // read the same whether the window is active, inactive or disabled.
    const QColor status(244, 207, 143);
    const QPalette::ColorGroup groups[]
        = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    for (QLabel *line : {ui.lblUpdateMsg1, ui.lblUpdateMsg2}) {
        for (QPalette::ColorGroup group : groups) {
            for (QPalette::ColorRole role :
                {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                QCOMPARE(line->palette().color(group, role), status);
        }
    }

    for (QTextBrowser *browser : {ui.releaseNotes, ui.streamedMessages}) {
        const QPalette palette = browser->palette();
        QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor(202, 202, 202));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::WindowText), QColor(202, 202, 202));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(120, 120, 120));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::BrightText), QColor(202, 202, 202));
        QCOMPARE(palette.color(QPalette::Active, QPalette::ButtonText), QColor(200, 200, 200));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(120, 120, 120));
        // Base has Qt::NoBrush in every group.
        for (QPalette::ColorGroup group : groups)
            QCOMPARE(palette.brush(group, QPalette::Base).style(), Qt::NoBrush);
        QCOMPARE(browser->frameShape(), QFrame::NoFrame);
        QCOMPARE(browser->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(browser->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(browser->toPlainText().isEmpty());
    }
}

void TestUpdaterForm::formChoosesTheLargeWindow()
{
    // The raw form checks the large-window radio; the start-up test below expects the opposite, so
    // that choice is made at start-up and not by the form.
    QVERIFY(m_ui.rbtnResolution1024->isChecked());
    QVERIFY(!m_ui.rbtnResolution800->isChecked());
}

void TestUpdaterForm::startUpChoosesTheSmallWindowCentresTheHeadingAndSetsTheIcon()
{
    // Built but not shown; the checks need only its state.
    Launcher launcher;
    const Ui_Updater &ui = launcher.ui;

    QVERIFY(ui.rbtnResolution800->isChecked());
    QVERIFY(!ui.rbtnResolution1024->isChecked());
    QCOMPARE(ui.qirnNewsHeading->alignment(), Qt::AlignCenter);

    // The theme icon, not the form's small one: compare what each renders.
    const QImage theme = QIcon(QStringLiteral(":/theme/icon.png")).pixmap(64, 64).toImage();
    const QImage form = QIcon(QStringLiteral(":/data/Res/Icon.png")).pixmap(64, 64).toImage();
    const QImage shown = launcher.window.windowIcon().pixmap(64, 64).toImage();
    QCOMPARE(shown, theme);
    QVERIFY(shown != form);
}

QTEST_MAIN(TestUpdaterForm)
#include "tst_updaterform.moc"
