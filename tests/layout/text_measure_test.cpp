// Text measuring and the small image helpers. Font metrics come from DejaVu
// Sans loaded from its file, so the figures do not drift between machines.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <thread>

#include "layout/image_utils.h"
#include "styles/min_text_size_calculator.h"
#include "base/text_size_calculator.h"
#include "model/markdown_span_parser.h"
#include "model/word_wrap_state.h"
#include "platform/notification_center.h"

using namespace quorvix;

namespace {

// Both faces are loaded from their files on the first call only, by the initialiser of the static.
// The result is checked at every call, so each test that uses the font reports a missing file and
// not just the first one.
QFont dejaVu(qreal points, bool bold = false) {
    static const bool loaded = [] {
        const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        // addApplicationFont returns -1 when it fails, so 0 is a valid id and the test is for >=
        // 0.
        return QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans.ttf")) >= 0 &&
               QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans-Bold.ttf")) >= 0;
    }();
    EXPECT_TRUE(loaded) << "fonts-dejavu-core is needed";
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

TEST(TextSizeCalculator, MeasuresLinesInTheFont) {
    const QFont font = dejaVu(12);
    // QFontInfo names the font really in use, while QFont would only repeat the family asked for.
    // With a substitute font the figures below would mean nothing, so the test stops here.
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    const TextSizeCalculator &calc = TextSizeCalculator::instance();
    const QSizeF one = calc.sizeForText(QStringLiteral("Hello"), font);
    const qreal lineHeight = one.height();
    EXPECT_NEAR(lineHeight, QFontMetricsF(font).lineSpacing(), 1.0);
    EXPECT_NEAR(one.width(), QFontMetricsF(font).horizontalAdvance(QStringLiteral("Hello")), 0.01);

    // Lines stack; the widest decides; every kind of line break starts a line.
    const QSizeF two = calc.sizeForText(QStringLiteral("Hello\nHello, world"), font);
    EXPECT_NEAR(two.height(), 2 * lineHeight, 0.01);
    // The first line is a prefix of the second, so the width must equal that of the longer line
    // measured alone.
    EXPECT_NEAR(two.width(), calc.sizeForText(QStringLiteral("Hello, world"), font).width(), 0.01);
    // Both sides have three lines. If the carriage return and the line feed each started a line,
    // the left side would have four and be taller.
    EXPECT_EQ(calc.sizeForText(QStringLiteral("a\r\nb\u2029c"), font).height(),
              calc.sizeForText(QStringLiteral("a\nb\nc"), font).height());

    // Trailing spaces take room; a bigger font takes more.
    EXPECT_GT(calc.sizeForText(QStringLiteral("a  "), font).width(),
              calc.sizeForText(QStringLiteral("a"), font).width());
    // Twice the point size gives about twice the width; 1.9 leaves room for rounded glyph
    // advances.
    EXPECT_GT(calc.sizeForText(QStringLiteral("Hello"), dejaVu(24)).width(), 1.9 * one.width());
    EXPECT_EQ(calc.sizeForText(QString(), font).width(), 0);
}

TEST(TextSizeCalculator, AttributedTextMeasuresLikePlainText) {
    const QFont font = dejaVu(14);
    const TextSizeCalculator &calc = TextSizeCalculator::instance();
    const QString text = QStringLiteral("one two three");
    const AttributedString plain = MarkdownSpanParser::plainTextAsAttributedString(text, font, {});
    EXPECT_EQ(calc.sizeForAttributedString(plain, font), calc.sizeForText(text, font));

    // Bold is wider than regular; the filtered text is measured, not the markers.
    const AttributedString marked =
        MarkdownSpanParser::markdownToAttributedString(QStringLiteral("one *two* three"), font, {});
    // The marked text has one bold word of three, so its width must fall between the all-regular
    // and the all-bold one. The two asterisks are markers and must add nothing.
    const qreal markedWidth = calc.sizeForAttributedString(marked, font).width();
    EXPECT_GT(markedWidth, calc.sizeForText(text, font).width());
    EXPECT_LT(markedWidth, calc.sizeForText(text, dejaVu(14, true)).width());
}

// Sizes are remembered by text, runs and fonts: a remembered size is never handed out for a text
// that differs in any of them, and forgetting them all measures the same again.
TEST(TextSizeCalculator, RememberedSizesFollowTextRunsAndFonts) {
    TextSizeCalculator &calc = TextSizeCalculator::instance();
    const QFont regular = dejaVu(13);
    const QString filtered = QStringLiteral("one two three");
    const AttributedString plain = MarkdownSpanParser::plainTextAsAttributedString(filtered, regular, {});
    const AttributedString marked =
        MarkdownSpanParser::markdownToAttributedString(QStringLiteral("one *two* three"), regular, {});
    // The characters have to be the same in both, or the sizes could be told apart by the text
    // alone and the runs would not be tested.
    ASSERT_EQ(marked.string(), plain.string());
    AttributedString larger = plain;
    // Characters 4 to 6 are "two", the same word that is bold in the marked text.
    larger.setFont(dejaVu(20), 4, 3);

    const QSizeF plainSize = calc.sizeForAttributedString(plain, regular);
    const QSizeF markedSize = calc.sizeForAttributedString(marked, regular);
    const QSizeF largerSize = calc.sizeForAttributedString(larger, regular);
    // The three texts differ only in the middle word: regular 13, bold 13, then regular 20 points.
    // A size handed out for the wrong runs would break this order.
    EXPECT_LT(plainSize.width(), markedSize.width());
    EXPECT_LT(markedSize.width(), largerSize.width());
    EXPECT_LT(plainSize.height(), largerSize.height());
    EXPECT_LT(calc.sizeForText(filtered, regular).width(), calc.sizeForText(filtered, dejaVu(26)).width());

    // Round 0 is answered from the sizes remembered above. The clearing at its end makes round 1
    // measure everything again, and the one after round 1 leaves nothing behind for other tests.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "remembered" : "measured afresh");
        EXPECT_EQ(calc.sizeForAttributedString(plain, regular), plainSize);
        EXPECT_EQ(calc.sizeForAttributedString(marked, regular), markedSize);
        EXPECT_EQ(calc.sizeForAttributedString(larger, regular), largerSize);
        // The plain call has to agree with the attributed text that carries a single font.
        EXPECT_EQ(calc.sizeForText(filtered, regular), plainSize);
        calc.clearCache();
    }
}

// Thousands of texts, as a big map brings: every one is found again, with its own size, after the
// memory has grown many times over; plain and formatted texts of the same string are kept apart.
TEST(TextSizeCalculator, ManyRememberedSizesAreFoundAgainAsTheMemoryGrows) {
    TextSizeCalculator &calc = TextSizeCalculator::instance();
    // The count below is exact, so sizes left by other tests must go first.
    calc.clearCache();
    const QFont fonts[] = {dejaVu(11), dejaVu(17)};
    constexpr int Texts = 3000;
    QList<QSizeF> first;
    for (int i = 0; i < Texts; ++i)
        for (const QFont &font : fonts) {
            // The run of w's cycles through 37 lengths to vary the widths, and the number added at
            // the end keeps the texts distinct. For i = 38 this gives 38 % 37 + 1 = 2, so the text
            // is "Topic ww38".
            const QString text = QStringLiteral("Topic %1").arg(QString(i % 37 + 1, u'w'));
            first.append(calc.sizeForText(text + QString::number(i), font));
            first.append(calc.sizeForAttributedString(AttributedString(text + QString::number(i)), font));
        }
    // 3000 texts in 2 fonts, each once plain and once attributed, make 12000 entries. Fewer would
    // mean that two of them were taken for the same.
    EXPECT_EQ(calc.rememberedSizes(), 4 * Texts);
    // Walks the list in the order it was filled: text by text, then font by font, the plain size
    // before the attributed one.
    qsizetype at = 0;
    for (int i = 0; i < Texts; ++i)
        for (const QFont &font : fonts) {
            const QString text = QStringLiteral("Topic %1").arg(QString(i % 37 + 1, u'w'));
            ASSERT_EQ(calc.sizeForText(text + QString::number(i), font), first.at(at++)) << i;
            ASSERT_EQ(calc.sizeForAttributedString(AttributedString(text + QString::number(i)), font), first.at(at++))
                << i;
        }
    // An unchanged count shows that the second pass found its entries and added none.
    EXPECT_EQ(calc.rememberedSizes(), 4 * Texts);
    // Each text takes four places in the list, so 0 and 2 are the plain sizes of the first text in
    // 11 and in 17 points.
    EXPECT_GT(first.at(2).width(), first.at(0).width()) << "a larger font measures wider";
    calc.clearCache();
    EXPECT_EQ(calc.rememberedSizes(), 0);
}

// Room made ahead for a large map (even more than the memory holds) forgets nothing: what was
// remembered before is found again, not measured and remembered a second time.
TEST(TextSizeCalculator, RoomMadeAheadKeepsTheRememberedSizes) {
    TextSizeCalculator &calc = TextSizeCalculator::instance();
    calc.clearCache();
    const QFont font = dejaVu(13);
    constexpr int Texts = 2000;
    auto text = [](int i) { return QStringLiteral("Topic %1 %2").arg(QString(i % 23 + 1, u'm')).arg(i); };
    QList<QSizeF> first;
    for (int i = 0; i < Texts; ++i)
        first.append(calc.sizeForText(text(i), font));
    // Three cases: far more room than the 2000 sizes held, more than the cache capacity, and a
    // request for 10, which is less than it already holds and must not shrink it.
    for (qsizetype room : {qsizetype(100000), TextSizeCalculator::kCacheCapacity * 4, qsizetype(10)}) {
        calc.reserveSizes(room);
        for (int i = 0; i < Texts; ++i)
            ASSERT_EQ(calc.sizeForText(text(i), font), first.at(i)) << room << " " << i;
        // An entry that was kept but could no longer be found would be stored a second time and
        // push the count over 2000.
        EXPECT_EQ(calc.rememberedSizes(), Texts) << room;
    }
    calc.clearCache();
}

// One-line Latin texts are measured from the font metrics; every such size must be the one the
// line layout gives, for plain and formatted text, in many fonts and sizes.
TEST(TextSizeCalculator, FontMetricsShortcutGivesTheLineLayoutSizes) {
    QList<QFont> fonts = {dejaVu(12), dejaVu(12, true), dejaVu(7.5), dejaVu(31), dejaVu(400)};
    for (const char *family : {"Arial", "Liberation Serif", "DejaVu Sans Mono", "Nimbus Sans", "Helvetica"})
        for (qreal points : {9.0, 14.0, 1400.0}) {
            // Where a family is not installed Qt picks another font. The test still holds, because
            // the two ways of measuring are compared in the same font and not with fixed figures.
            QFont font{QString::fromLatin1(family)};
            font.setPointSizeF(points);
            fonts.append(font);
        }
    QFont italic = dejaVu(13);
    italic.setItalic(true);
    QFont pixels = dejaVu(12);
    // Setting a pixel size replaces the point size, so this font has no point size to go by.
    pixels.setPixelSize(17);
    QFont spaced = dejaVu(12);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    spaced.setWordSpacing(3);
    QFont condensed = dejaVu(12);
    condensed.setStretch(QFont::Condensed);
    QFont synthetic{QStringLiteral("Liberation Serif")};
    // A weight the family may not have, together with italic, so the font engine may have to make
    // up the face.
    synthetic.setWeight(QFont::Black);
    synthetic.setItalic(true);
    fonts << italic << pixels << spaced << condensed << synthetic;
    // Picked for what makes a line differ from the sum of its letters: kerning pairs, ligatures,
    // spaces at either end, accented letters, single characters and one very long line.
    const QStringList texts = {
        "Leaf",
        "t",
        "a",
        "f",
        "Main topic",
        "Topic 12345",
        " ",
        "  two leading",
        "trailing spaces   ",
        "WAVE AVA To Ty LT",
        "fi fl ffi ffl",
        "Ligatures: office, afflict",
        "\"quotes\" & <angles> {}[]|\\^~`",
        QString::fromUtf8("Accents: \xc3\xa9t\xc3\xa9, na\xc3\xafve, \xc3\x85ngstr\xc3\xb6m, \xc5\x93uvre, "
                          "\xc5\x81\xc3\xb3d\xc5\xba"),
        QString::fromUtf8("non\xc2\xa0"
                          "breaking \xc2\xbd \xc2\xa9 \xc2\xb5 \xc3\x9f \xc9\x90\xca\x83 \xcb\x86"),
        QString(300, u'W'),
    };
    TextSizeCalculator &calc = TextSizeCalculator::instance();
    // A size remembered from another test could be answered without measuring, and would then not
    // be compared.
    calc.clearCache();
    // A static switch that covers the whole class. While it is on, shortcut sizes are compared
    // with the line layout and counted, so the results of the calls in the loop can be ignored.
    TextSizeCalculator::setFontMetricsShortcutChecked(true);
    for (const QFont &font : std::as_const(fonts))
        for (const QString &text : texts) {
            calc.sizeForText(text, font);
            AttributedString coloured(text, TextAttributes{font, Color::fromRgb(1, 0, 0)});
            // Colours the first half differently, which splits the text into two runs in the same
            // font; the size must not change. For one character 1 / 2 is 0, so qMax keeps the
            // range at one character.
            coloured.setForegroundColor(Color::fromRgb(0, 0, 1), 0, qMax(1, int(text.size()) / 2));
            calc.sizeForAttributedString(coloured, font);
            calc.sizeForAttributedString(AttributedString(text), font);
        }
    // Read before the switch is turned off again.
    const TextSizeCalculator::ShortcutCheck check = TextSizeCalculator::fontMetricsShortcutCheck();
    TextSizeCalculator::setFontMetricsShortcutChecked(false);
    // 25 fonts by 16 texts by 3 calls ask for 1200 sizes. The lower bound of 250 keeps the next
    // line from passing merely because the shortcut was hardly used.
    EXPECT_GT(check.checked, fonts.size() * 10);
    EXPECT_EQ(check.mismatches, 0);

    // What the shortcut leaves to the line layout still measures as the layout does.
    const QFont font = dejaVu(12);
    AttributedString mixed(QStringLiteral("bold and plain"), TextAttributes{font});
    // Two fonts in one line, so no single set of metrics covers it.
    mixed.setFont(dejaVu(12, true), 0, 4);
    AttributedString raised(QStringLiteral("x2"), TextAttributes{font});
    raised.setSuperscript(1, 1, 1);
    AttributedString underlined(QStringLiteral("under"), TextAttributes{font});
    underlined.setUnderlineStyle(1, 0, 5);
    // Each text is measured through the usual call and directly by the line layout, and the two
    // must agree exactly. The last argument is true here for formatted text and false for the
    // plain strings below.
    for (const AttributedString &text : {mixed, raised, underlined})
        EXPECT_EQ(calc.sizeForAttributedString(text, font),
                  TextSizeCalculator::measureWithLineLayout(text, font, true));
    for (const QString &text : {QStringLiteral("tab\there"), QStringLiteral("two\nlines"),
                                QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"), QString::fromUtf8("e\xcc\x81"),
                                QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"), QString()})
        EXPECT_EQ(calc.sizeForText(text, font),
                  TextSizeCalculator::measureWithLineLayout(AttributedString(text), font, false));
}

// Texts measured ahead on the measuring thread give the sizes measured here, whatever their colour,
// each once; what that thread cannot measure from the font metrics is left to the usual measuring,
// and a measuring stopped early drops what it has not measured.
TEST(TextSizeCalculator, TextsMeasuredAheadGiveTheSizesMeasuredHere) {
    const QList<QFont> fonts = {dejaVu(12), dejaVu(15, true), QFont(QStringLiteral("Liberation Serif"))};
    // The last two of these four are the ones the measuring thread leaves alone. With the 600
    // topics added below there are 604 texts, 602 of which it can measure.
    QStringList texts = {QStringLiteral("WAVE To"), QStringLiteral("fi fl office"),
                         QStringLiteral("two\nlines"), QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87")};
    for (int i = 0; i < 600; ++i) // more than one batch
        texts << QStringLiteral("Topic %1").arg(i);
    // The amount of red is the only difference between the expected and the later texts, 0.1
    // against 0.9. A line measured ahead must serve both.
    auto coloured = [](const QString &text, const QFont &font, double red) {
        return AttributedString(text, TextAttributes{font, Color::fromRgb(red, 0, 0)});
    };
    TextSizeCalculator &calc = TextSizeCalculator::instance();
    calc.clearCache();
    QList<QSizeF> expected;
    for (const QFont &font : fonts)
        for (const QString &text : std::as_const(texts))
            expected << calc.sizeForAttributedString(coloured(text, font, 0.1), font);

    // Without this the second pass would find the sizes remembered from the first, and the lines
    // measured ahead would not be put to use.
    calc.clearCache();
    {
        TextSizeCalculator::MeasuringAhead ahead;
        for (const QFont &font : fonts)
            for (const QString &text : std::as_const(texts))
                ahead.add(text, font);
        // Called before the count is read, so that everything added has been dealt with: 3 fonts
        // by 602 texts, 1806 lines.
        ahead.finish();
    }
    // All but the two lines and the other script, in each font.
    EXPECT_EQ(calc.linesMeasuredAhead(), fonts.size() * (texts.size() - 2));
    QList<QSizeF> measured;
    for (const QFont &font : fonts)
        for (const QString &text : std::as_const(texts))
            measured << calc.sizeForAttributedString(coloured(text, font, 0.9), font);
    EXPECT_EQ(measured, expected);
    // A line measured ahead is taken out when its size is asked for, so none is left once every
    // text has been measured.
    EXPECT_EQ(calc.linesMeasuredAhead(), 0);

    calc.clearCache();
    {
        TextSizeCalculator::MeasuringAhead ahead;
        // 20 rounds of 604 texts are 12080 requests, enough that the stop is likely to come while
        // some are still waiting.
        for (int round = 0; round < 20; ++round)
            for (const QString &text : std::as_const(texts))
                ahead.add(text + QString::number(round), fonts.first());
        ahead.stop();
    }
    // Nothing comes in after the stop.
    const qsizetype kept = calc.linesMeasuredAhead();
    // How many lines were done before the stop depends on timing, so no fixed number can be
    // expected. The count is compared with itself after a pause in which a thread still at work
    // would have raised it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calc.linesMeasuredAhead(), kept);
    calc.clearCache();
    // Clearing drops the lines measured ahead along with the remembered sizes.
    EXPECT_EQ(calc.linesMeasuredAhead(), 0);
}

TEST(MinTextSizeCalculator, SquareOfLineHeightCachedForStyleSheetFonts) {
    MinTextSizeCalculator &calc = MinTextSizeCalculator::instance();
    const QFont twelve = dejaVu(12);
    const QSizeF box = calc.minTextSizeForFont(twelve);
    EXPECT_EQ(box.width(), box.height());
    EXPECT_NEAR(box.height(), QFontMetricsF(twelve).lineSpacing(), 1.0);
    // The height of one line belongs to the font and not to the letters, so sample text gives the
    // same figure.
    EXPECT_EQ(box.height(),
              TextSizeCalculator::instance().sizeForText(QStringLiteral("Wyg"), twelve).height());
    EXPECT_FALSE(calc.isCachedFont(twelve)); // not a style-sheet font: measured, never stored

    QList<QFont> fonts = {dejaVu(20), dejaVu(16), dejaVu(14), dejaVu(14)};
    // The provider holds the list by reference. It sees the later assignment to the list, and it
    // has to be removed before the list goes out of scope.
    calc.setStyleSheetFontsProvider([&fonts] { return fonts; });
    // Four fonts are listed, but the two of 14 points are equal: 20, 16 and 14 remain.
    EXPECT_EQ(calc.cachedFontCount(), 3); // equal fonts share one entry
    EXPECT_TRUE(calc.isCachedFont(dejaVu(20)));
    // The stored size has to match one calculated afresh for the same font.
    EXPECT_EQ(calc.minTextSizeForFont(dejaVu(20)), calc.calcTextSizeForFont(dejaVu(20)));

    fonts = {dejaVu(30), dejaVu(26), dejaVu(22), dejaVu(18)};
    // The provider already returns the new list; the notification is what makes the calculator
    // replace its entries. The old sizes must go too, which the check for 20 points shows.
    NotificationCenter::defaultCenter().postNotification(QuorvixStyleFontsChangeNotification, &fonts);
    EXPECT_EQ(calc.cachedFontCount(), 4);
    EXPECT_FALSE(calc.isCachedFont(dejaVu(20)));
    EXPECT_TRUE(calc.isCachedFont(dejaVu(18)));
    // An empty provider also empties the cache. The calculator is shared and outlives this test,
    // so it must not keep a function that refers to the local list.
    calc.setStyleSheetFontsProvider({});
    EXPECT_EQ(calc.cachedFontCount(), 0);
}

// A text element measured by the shared measurer in DejaVu Sans.
class MeasuredElement : public WordWrappableElement {
public:
    explicit MeasuredElement(const QString &text) : m_text(text), m_font(dejaVu(14)) {}
    QString text() const override { return m_text; }
    // Measures any candidate text, which lets the wrapping try out lines without changing the
    // element; textSize() measures the text it holds now.
    QSizeF calcTextSize(const QString &text) override {
        return TextSizeCalculator::instance().sizeForText(text, m_font);
    }
    QSizeF textSize() const override { return TextSizeCalculator::instance().sizeForText(m_text, m_font); }
    QSizeF minTextSize() const override {
        return MinTextSizeCalculator::instance().minTextSizeForFont(m_font);
    }
    // Wrapping writes its result over the text, so from then on text() returns it with the line
    // breaks in it.
    void applyWrappedText(const QString &text) override { m_text = text; }
    bool isWordWrapping() const override { return true; }
    QFont font() const { return m_font; }

private:
    QString m_text;
    QFont m_font;
};

TEST(WordWrapMeasured, WidthsBetweenNarrowestChunkAndWholeParagraph) {
    const QString original = QStringLiteral("The quick brown fox jumps over the lazy dog, then naps; "
                                            "a short rest. Extraordinarily long words stay whole.");
    MeasuredElement element(original);
    // The state works through a pointer to the element, which is declared first and therefore
    // outlives it.
    WordWrapState state(&element);
    const TextSizeCalculator &calc = TextSizeCalculator::instance();
    const QStringList chunks = state.paragraphs().first().words();

    // Repeats the calculation by hand: each chunk's width is rounded to a whole number before the
    // smallest is taken. Rounding only at the end would be a different rule.
    qint64 narrowest = LLONG_MAX;
    for (const QString &chunk : chunks)
        narrowest = qMin<qint64>(narrowest, std::llround(calc.sizeForText(chunk, element.font()).width()));
    EXPECT_EQ(state.paragraphs().first().minWrapWidth(), narrowest);
    EXPECT_EQ(state.paragraphs().first().maxWrapWidth(),
              std::llround(calc.sizeForText(chunks.join(u' '), element.font()).width()));
    // The narrowest width for the whole text is that of its widest-reaching limit, so it never
    // falls below the minimum text width.
    EXPECT_EQ(state.minWrapWith(), qMax(narrowest, state.minTextWidth()));
    EXPECT_LT(state.minWrapWith(), state.maxWrapWith());

    // Starts at the largest int so that the first width passes the comparison, whatever its number
    // of lines.
    int previousLines = INT_MAX;
    // Steps of 7 up to 10 past the maximum: the last width tried is more than 3 over it, so the
    // unwrapped case is always reached.
    for (qint64 width = state.minWrapWith(); width <= state.maxWrapWith() + 10; width += 7) {
        // The element still holds the breaks of the width before. They must not be taken for
        // breaks of the original text, or lines could not grow together again.
        state.setWrapWidth(width);
        const QStringList lines = element.text().split(u'\n');
        SCOPED_TRACE(width);
        for (const QString &line : lines) {
            // A line is never wider than the width unless it is a single chunk.
            if (calc.sizeForText(line, element.font()).width() > width) {
                // A chunk can lose its trailing space at the end of a line, so it is looked up
                // both with and without one.
                EXPECT_TRUE(chunks.contains(line) || chunks.contains(line + u' ')) << line.toStdString();
            }
        }
        // More room can never need more lines.
        EXPECT_LE(lines.size(), previousLines);
        previousLines = int(lines.size());
        // No chunk is ever split: removing the breaks gives the original text back.
        EXPECT_EQ(element.text().replace(u'\n', u' '), original);
    }
    // At the maximum the whole paragraph fits on one line, so all breaks have to be gone.
    state.setWrapWidth(state.maxWrapWith());
    EXPECT_EQ(element.text(), original);
}

// The size is in device pixels: 200 by 160 at a ratio of 2 stands for 100 by 80 points.
QImage filled(QSize pixels, qreal dpr, QColor color) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(dpr);
    return image;
}

// The widest bitmap gives the size, even if it is smaller than the size in points. Only when the
// single entry is 0 by 0, as for vector images, is the size in points used.
TEST(ImageUtils, RepresentationSize) {
    const struct {
        const char *name;
        QSizeF points;
        QList<QSize> reps;
        QSize expected;
    } cases[] = {
        {"high-resolution bitmap", {100, 80}, {{200, 160}}, {200, 160}},
        {"one bitmap at point size", {100, 80}, {{100, 80}}, {100, 80}},
        {"one smaller bitmap", {100, 80}, {{50, 40}}, {50, 40}},
        {"two bitmaps no wider than the points", {100, 80}, {{100, 80}, {50, 40}}, {100, 80}},
        {"widest of several", {100, 80}, {{50, 40}, {300, 240}, {200, 160}}, {300, 240}},
        {"vector only", {100, 80}, {{0, 0}}, {100, 80}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageUtils::getRepresentationSize(c.points, c.reps), c.expected);
    }
    // For an image the answer is in pixels, so the ratio of 2 does not halve it.
    EXPECT_EQ(ImageUtils::getRepresentationSize(filled({200, 160}, 2.0, Qt::red)), QSize(200, 160));
    // A null image gives an invalid size, which is not the same as 0 by 0.
    EXPECT_EQ(ImageUtils::getRepresentationSize(QImage()), QSize());
}

TEST(ImageUtils, TintKeepsTransparencyAndOpacity) {
    // Four pixels in a row: clear, opaque green, half-transparent blue, clear. The tint has to
    // replace the colour of the middle two and leave every alpha as it was.
    QImage image(4, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(1, 0, QColor(0, 255, 0, 255));
    image.setPixelColor(2, 0, QColor(0, 0, 255, 128));
    const QImage tinted = ImageUtils::tintWithColor(image, Color::fromRgb(1, 0, 0));
    ASSERT_EQ(tinted.size(), image.size());
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(tinted.pixelColor(1, 0), QColor(255, 0, 0, 255));
    // One step of tolerance, since blending with premultiplied alpha can round.
    EXPECT_NEAR(tinted.pixelColor(2, 0).alpha(), 128, 1);
    EXPECT_EQ(tinted.pixelColor(2, 0).red(), 255);
    EXPECT_EQ(tinted.pixelColor(2, 0).green(), 0);
    EXPECT_EQ(tinted.pixelColor(3, 0).alpha(), 0);
}

// Failure is told by a null image, whether both names are empty or neither is known.
TEST(ImageUtils, ImageNamedFallsBackAndRefusesPaths) {
    EXPECT_TRUE(ImageUtils::imageNamed(QString(), QString()).isNull());
    EXPECT_TRUE(ImageUtils::imageNamed(QStringLiteral("../../etc/passwd"), QString()).isNull());
    EXPECT_TRUE(
        ImageUtils::imageNamed(QStringLiteral("no-such-image"), QStringLiteral("no-such-symbol")).isNull());
}

} // namespace
