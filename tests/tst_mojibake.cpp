/*
 * Checks looksLikeMojibake against a table of short strings, each marked damaged or not, and
 * against every precomposed Vietnamese letter, both alone and after Ã or Â. Most rows come in
 * pairs, one just inside and one just outside a case, so moving a range boundary makes a named row
 * fail.
 */
#include "review/mojibake.h"

#include <QtTest>

namespace {

// Builds the string one UTF-16 unit at a time, so each row names exact code points whatever the
// source file's encoding; units({0x00C3, 0x2026}) is a two-unit string.
QString units(std::initializer_list<char16_t> codeUnits)
{
    QString text;
    for (char16_t unit : codeUnits)
        text.append(QChar(unit));
    return text;
}

} // namespace

class TestMojibake : public QObject
{
    Q_OBJECT

private slots:
    void damagePatternsAreRecognised_data();
    void damagePatternsAreRecognised();
    void precomposedVietnameseNeverLooksDamaged();
};

void TestMojibake::damagePatternsAreRecognised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("damaged");

    // A null QString must come out as not damaged.
    QTest::newRow("empty text") << QString() << false;
    QTest::newRow("precomposed Vietnamese") << QStringLiteral("Cập nhật hoàn tất") << false;

    QTest::newRow("replacement character") << units({u'a', 0xFFFD}) << true;

    // The four rows from here pin the C1 range on both sides: 0x7F and 0xA0 are clean, while 0x80
    // and 0x9F are damage wherever they stand in the text.
    QTest::newRow("just below the C1 range") << units({0x007F}) << false;
    QTest::newRow("first C1 control") << units({0x0080}) << true;
    QTest::newRow("last C1 control") << units({u'x', 0x009F, u'y'}) << true;
    QTest::newRow("no-break space alone") << units({0x00A0}) << false;

    // Ä and Æ are damage on their own, with no follower needed, while Å between them in code order
    // is not.
    QTest::newRow("A diaeresis anywhere") << units({u'a', u'b', 0x00C4}) << true;
    QTest::newRow("AE anywhere") << units({0x00C6, u'z'}) << true;
    QTest::newRow("A ring is not a pattern") << units({0x00C5}) << false;

    // á counts only with a follower: 0xBA and 0xBB do, 0xB9 and 0xBC on either side do not, and á
    // at the end or before a letter is clean.
    QTest::newRow("a acute then ordinal") << units({0x00E1, 0x00BA}) << true;
    QTest::newRow("a acute then guillemet") << units({0x00E1, 0x00BB}) << true;
    QTest::newRow("a acute then one-quarter") << units({0x00E1, 0x00BC}) << false;
    QTest::newRow("a acute then one-superscript") << units({0x00E1, 0x00B9}) << false;
    QTest::newRow("a acute last") << units({u'c', 0x00E1}) << false;
    QTest::newRow("a acute in a word") << QStringLiteral("cá bơi") << false;

    QTest::newRow("A circumflex then no-break space") << units({0x00C2, 0x00A0}) << true;
    QTest::newRow("A circumflex then inverted question") << units({0x00C2, 0x00BF}) << true;
    // A C1 unit is damage by itself under row 40, so this row passes whatever range of followers Â
    // accepts.
    QTest::newRow("A circumflex then C1, caught by the C1 itself")
        << units({0x00C2, 0x009F}) << true;
    QTest::newRow("A circumflex then A grave") << units({0x00C2, 0x00C0}) << false;
    QTest::newRow("A circumflex last") << units({0x00C2}) << false;
    QTest::newRow("A circumflex in a word") << QStringLiteral("ÂM") << false;

    // â needs the euro sign right after it; a different currency sign in the same place leaves the
    // text clean.
    QTest::newRow("a circumflex then euro") << units({0x00E2, 0x20AC, 0x201C}) << true;
    QTest::newRow("a circumflex then other currency") << units({0x00E2, 0x20AB}) << false;
    QTest::newRow("a circumflex last") << units({0x00E2}) << false;

    // Ã followers are probed at each edge: 0x80 and 0xBF count, 0xC0 and 0xDF do not, 0xE0 through
    // 0xFF count, 0x0100 and 0x0151 do not, 0x0152 and 0x0192 count but 0x0193 does not, and
    // 0x2018 through 0x203A count while 0x2017 and 0x203B do not.
    QTest::newRow("A tilde last") << units({u'T', 0x00C3}) << false;
    QTest::newRow("A tilde then C1 start") << units({0x00C3, 0x0080}) << true;
    QTest::newRow("A tilde then copyright") << units({0x00C3, 0x00A9}) << true;
    QTest::newRow("A tilde then inverted question") << units({0x00C3, 0x00BF}) << true;
    QTest::newRow("A tilde then A grave") << units({0x00C3, 0x00C0}) << false;
    QTest::newRow("A tilde then sharp s") << units({0x00C3, 0x00DF}) << false;
    QTest::newRow("A tilde then a grave") << units({0x00C3, 0x00E0}) << true;
    QTest::newRow("A tilde then y diaeresis") << units({0x00C3, 0x00FF}) << true;
    QTest::newRow("A tilde then A macron") << units({0x00C3, 0x0100}) << false;
    QTest::newRow("A tilde then o double acute, below OE") << units({0x00C3, 0x0151}) << false;
    QTest::newRow("A tilde then OE") << units({0x00C3, 0x0152}) << true;
    QTest::newRow("A tilde then f hook") << units({0x00C3, 0x0192}) << true;
    QTest::newRow("A tilde after f hook") << units({0x00C3, 0x0193}) << false;
    QTest::newRow("A tilde then double low line, below left quote")
        << units({0x00C3, 0x2017}) << false;
    QTest::newRow("A tilde then left single quote") << units({0x00C3, 0x2018}) << true;
    QTest::newRow("A tilde then ellipsis") << QStringLiteral("NGÃ…") << true;
    QTest::newRow("A tilde then right guillemet") << units({0x00C3, 0x203A}) << true;
    QTest::newRow("A tilde then reference mark") << units({0x00C3, 0x203B}) << false;
    QTest::newRow("A tilde then space") << QStringLiteral("NGÃ BA") << false;

    // All three units EF BB BF in this order are damage; cut after two, or with a different third
    // unit, the text is clean.
    QTest::newRow("byte-order mark") << units({0x00EF, 0x00BB, 0x00BF, u'x'}) << true;
    QTest::newRow("byte-order mark cut at the end") << units({u'x', 0x00EF, 0x00BB}) << false;
    QTest::newRow("i diaeresis then other") << units({0x00EF, 0x00BB, 0x00BE}) << false;
    QTest::newRow("i diaeresis last") << units({0x00EF}) << false;
}

void TestMojibake::damagePatternsAreRecognised()
{
    QFETCH(QString, text);
    QFETCH(bool, damaged);

    QCOMPARE(looksLikeMojibake(text), damaged);
}

void TestMojibake::precomposedVietnameseNeverLooksDamaged()
{
    QString letters = QStringLiteral("ĂăĐđƠơƯư");
    // The loop covers 0x1EA0 through 0x1EF9 inclusive, 90 letters; a char16_t holds 0x1EFA with
    // room to spare, so the counter never wraps.
    for (char16_t unit = 0x1EA0; unit <= 0x1EF9; ++unit)
        letters.append(QChar(unit));

    for (const QChar letter : qAsConst(letters)) {
        // Each letter is set after Ã and after Â, the two leads whose followers are checked, so
        // none of these letters may be taken for a damaged follower.
        const QString word = QStringLiteral("Ã") + letter + QStringLiteral("Â") + letter;
        // The failing text is printed, so a failure names the letter.
        QVERIFY2(!looksLikeMojibake(QString(letter)), qPrintable(QString(letter)));
        QVERIFY2(!looksLikeMojibake(word), qPrintable(word));
    }
    QVERIFY(!looksLikeMojibake(letters));
}

QTEST_MAIN(TestMojibake)
#include "tst_mojibake.moc"
