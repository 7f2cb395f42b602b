/*
 * Checks the resources built into the application and the fonts that start-up registers. Each
 * listed path must open and hold bytes, and the three PNGs must carry alpha at fixed sizes. Four
 * pictures must be absent, and each font file must yield exactly one family with the expected
 * boldness. The last slot takes snapshots of the application font database by id before and after
 * addApplicationFonts, so the families it reports depend on what that call adds, whatever earlier
 * slots registered.
 */
#include "app/startup.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QtTest>

#include <algorithm>

namespace {

// Every family the application font database holds, by font id. Ids are
// handed out from 0 and never exceed the number of fonts added, which stays
// far below the bound in this test.
QMultiHash<int, QString> applicationFonts()
{
    QMultiHash<int, QString> fonts;
    // An id that was never handed out, or was removed, gives an empty family list, so gaps in the
    // id range add nothing to the hash.
    for (int id = 0; id < 64; ++id) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        for (const QString &family : families)
            fonts.insert(id, family);
    }
    return fonts;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void everyResourceOpensAsAReadableFile_data();
    void everyResourceOpensAsAReadableFile();
    void picturesHaveTheirSizeAndAlpha_data();
    void picturesHaveTheirSizeAndAlpha();
    void picturesNamedOnlyByStyleSheetsAreAbsent_data();
    void picturesNamedOnlyByStyleSheetsAreAbsent();
    void fontResourcesCarryTheirFamilies_data();
    void fontResourcesCarryTheirFamilies();
    void startUpAddsBoldTahomaAndTheTitleFontOnly();
};

void TestResources::everyResourceOpensAsAReadableFile_data()
{
    QTest::addColumn<QString>("path");

    // The row name is the path itself, so a failure names the resource that did not open.
    for (const char *path : {":/data/Res/Icon.png", ":/data/Res/UI_KESTRAVON/Philosopher-Bold.otf",
             ":/data/Res/UI_KESTRAVON/FzTitleGameV2.ttf", ":/data/Res/UI_KESTRAVON/TAHOMABD.TTF",
             ":/norvelle/background-v1.png", ":/theme/icon.png"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestResources::everyResourceOpensAsAReadableFile()
{
    QFETCH(QString, path);

    QFile file(path);
    // Opening alone would also pass for an empty resource, so the content must be non-empty as
    // well.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().isEmpty());
}

void TestResources::picturesHaveTheirSizeAndAlpha_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    QTest::newRow("form icon") << QStringLiteral(":/data/Res/Icon.png") << QSize(48, 48);
    QTest::newRow("background") << QStringLiteral(":/norvelle/background-v1.png")
                                << QSize(1536, 1024);
    QTest::newRow("window icon") << QStringLiteral(":/theme/icon.png") << QSize(1254, 1254);
}

void TestResources::picturesHaveTheirSizeAndAlpha()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    // The format is forced to PNG. A file that does not decode gives a null image, which fails the
    // alpha check before the size is compared.
    const QImage picture(path, "PNG");
    QVERIFY(picture.hasAlphaChannel());
    QCOMPARE(picture.size(), size);
}

void TestResources::picturesNamedOnlyByStyleSheetsAreAbsent_data()
{
    QTest::addColumn<QString>("path");

    // These four names must not exist in the resource tree at all: neither opening nor an
    // existence check may find them.
    for (const char *path : {":/data/Res/UI_KESTRAVON/tia1.png", ":/data/Res/UI_KESTRAVON/tia2.png",
             ":/data/Res/UI_KESTRAVON/banquyen.png", ":/data/Res/UI_KESTRAVON/since.png"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestResources::picturesNamedOnlyByStyleSheetsAreAbsent()
{
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY(!file.open(QIODevice::ReadOnly));
    QVERIFY(!QFile::exists(path));
}

void TestResources::fontResourcesCarryTheirFamilies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");

    QTest::newRow("bold Tahoma") << QStringLiteral(":/data/Res/UI_KESTRAVON/TAHOMABD.TTF")
                                 << QStringLiteral("Tahoma") << true;
    QTest::newRow("title font") << QStringLiteral(":/data/Res/UI_KESTRAVON/FzTitleGameV2.ttf")
                                << QStringLiteral("Fz Title Game V2") << false;
    // Start-up does not add this file, but the file must still carry its bold Philosopher family
    // when it is added by hand.
    QTest::newRow("unused Philosopher")
        << QStringLiteral(":/data/Res/UI_KESTRAVON/Philosopher-Bold.otf")
        << QStringLiteral("Philosopher") << true;
}

void TestResources::fontResourcesCarryTheirFamilies()
{
    QFETCH(QString, path);
    QFETCH(QString, family);
    QFETCH(bool, bold);

    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY(id >= 0);
    // Comparing against a one-element list means the file must carry exactly this family and no
    // other.
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList {family});

    QFontDatabase database;
    const QStringList styles = database.styles(family);
    // The family counts as bold when any one of its styles is reported bold, so a file that adds
    // only a regular face gives false.
    const bool hasBold = std::any_of(styles.cbegin(), styles.cend(),
        [&](const QString &style) { return database.bold(family, style); });
    QCOMPARE(hasBold, bold);
    // QFontInfo reports the font that was actually matched, so a substituted look-alike would show
    // up under another family name or weight.
    const QFontInfo info(QFont(family, 12, bold ? QFont::Bold : QFont::Normal));
    QCOMPARE(info.family(), family);
    QCOMPARE(info.bold(), bold);
}

void TestResources::startUpAddsBoldTahomaAndTheTitleFontOnly()
{
    // Asked by id, not by family name: fontconfig would answer for a missing
    // "Tahoma" with a look-alike.
    const QMultiHash<int, QString> before = applicationFonts();

    addApplicationFonts();

    QStringList added;
    const QMultiHash<int, QString> after = applicationFonts();
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // The check is on the (id, family) pair, so a family that already existed under an old id
        // still counts as added when it appears under a new one.
        if (!before.contains(it.key(), it.value()))
            added.append(it.value());
    }
    // Hash iteration order is unspecified, so the list is sorted before it is compared with the
    // alphabetical expectation.
    added.sort();
    QCOMPARE(added, QStringList({QStringLiteral("Fz Title Game V2"), QStringLiteral("Tahoma")}));
    QVERIFY(!added.contains(QStringLiteral("Philosopher")));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
