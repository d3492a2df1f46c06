// Markup of topic texts: the rich-text markup, the markdown subset, line
// breaks and word wrap.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include <random>

#include "model/attributed_string_parser.h"
#include "base/line_breaks.h"
#include "model/markdown_settings_nexus.h"
#include "model/markdown_span_parser.h"
#include "model/paragraph_parser.h"
#include "model/rich_text_span_parser.h"
#include "model/word_wrap_state.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"

using namespace quorvix;

namespace {

// Both weights come from one family and one size, so two test fonts differ in the bold trait alone
// and a lost or added B in describe can not stem from another family.
QFont testFont(bool bold = false) {
    // The static registers the font file once per process, on the first call; the fonts are then
    // found by family name, which is why the returned id is not needed. Qt's font database needs a
    // running application object, so no font may be built during static initialisation.
    static const int id =
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    Q_UNUSED(id);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(14);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// "[text]flags" per attribute run: B bold, I italic, U underline, S strike-through,
// ^n script level, C a colour.
QString describe(const AttributedString &s) {
    // Flags are written in the fixed order B I U S ^n C, so expected strings must keep it: bold
    // and underlined is "[b]BU", not "[b]UB". The brackets also show where runs end. Two
    // neighbouring runs with equal attributes would print as "[a]B[b]B", so an expected "[ab]B"
    // checks that they were joined.
    QString out;
    for (const AttributedRun &run : s.runs()) {
        out += u'[' + s.string().mid(run.start, run.length) + u']';
        const TextAttributes &a = run.attributes;
        // A run without a font prints like a regular one, so this text can not tell the two apart;
        // ToAttributedString therefore checks the presence of the font separately.
        if (a.font && fontHasBoldTrait(*a.font))
            out += u'B';
        if (a.font && fontHasItalicTrait(*a.font))
            out += u'I';
        if (a.underlineStyle)
            out += u'U';
        if (a.strikethroughStyle)
            out += u'S';
        // The level is signed: 1 prints as "^1", a subscript as "^-1", and 0, the base line,
        // prints nothing.
        if (a.superscript)
            out += u'^' + QString::number(a.superscript);
        if (!a.foregroundColor.isClear())
            out += u'C';
    }
    return out;
}

// A marker is a backslash followed by one of * / _ ~ ^ and the backtick. Filtering removes each
// marker, paired or not, turns a doubled backslash into one and leaves other backslashes alone, as
// in "\ka". The scan goes from left to right: in C:\\\/dir\/ the first two backslashes become one,
// the third starts the italic marker, and C:\dir is left.
TEST(RichTextMarkup, FilteredText) {
    // The literals are C++ escaped, so "\\*" in a row is the two-character marker and "\\\\" is a
    // doubled backslash in the markup.
    const struct {
        const char16_t *markup, *filtered;
    } cases[] = {
        {u"", u""},
        {u"a", u"a"},
        {u"\\", u"\\"},
        {u"\\a", u"\\a"},
        {u"\\\\a", u"\\a"},
        {u"\\\\", u"\\"},
        {u"ä⌘⎇😀", u"ä⌘⎇😀"},
        {u"\\*ä⌘\\*⎇😀", u"ä⌘⎇😀"},
        {u"\\*", u""},
        {u"\\*a", u"a"},
        {u"a\\*", u"a"},
        {u"\\ka", u"\\ka"},
        {u"\\*\\*", u""},
        {u"\\**\\*", u"*"},
        {u"\\*a\\*", u"a"},
        {u"*a*", u"*a*"},
        {u"\\*\\*a", u"a"},
        {u"\\*a\\*b", u"ab"},
        {u"a\\*b\\*", u"ab"},
        {u"a\\*b\\*c", u"abc"},
        {u"a\\*b\\*c\\*", u"abc"},
        {u"a\\*def\\*c\\*", u"adefc"},
        {u"a\\*b*\\*", u"ab*"},
        {u"\\_\\*\\_\\*", u""},
        {u"\\_a\\*\\_\\*", u"a"},
        {u"\\_\\*a\\_\\*b", u"ab"},
        {u"\\_*\\_*", u"**"},
        {u"\\__\\_", u"_"},
        {u"\\^\\^", u""},
        {u"\\^\\^\\^\\^", u""},
        {u"\\^a\\^", u"a"},
        {u"\\^\\^\\*a\\*\\^\\^", u"a"},
        {u"\\`", u""},
        {u"\\`\\`", u""},
        {u"\\`a\\`", u"a"},
        {u"\\_", u""},
        {u"\\_\\_", u""},
        {u"\\_a\\_", u"a"},
        {u"\\~", u""},
        {u"\\~\\~", u""},
        {u"\\~a\\~", u"a"},
        {u"C:\\\\\\/dir\\/", u"C:\\dir"},
    };
    for (const auto &c : cases) {
        const QString markup = QString::fromUtf16(c.markup);
        SCOPED_TRACE(markup.toStdString());
        EXPECT_EQ(RichTextSpanParser::markupFilteredString(markup), QString::fromUtf16(c.filtered));
    }
}

// A base trait gives way to spans of its own kind: once the text has a bold span, a bold base no
// longer makes the rest bold, so "a\*b\*" gives "[a][b]B". Without such a span the base trait
// covers the whole text. Underline and strike-through from the effects argument follow the same
// rule, and each kind is decided on its own: a bold span leaves a base underline in place.
TEST(RichTextMarkup, ToAttributedString) {
    const QFont regular = testFont(false);
    const QFont bold = testFont(true);
    const FontStyle underline = FontStyleUnderline;
    const FontStyle strike = FontStyleStrikeThrough;
    // The bold trait comes in through the base font, underline and strike-through through effects;
    // expected is in the notation of describe.
    const struct {
        const char *name;
        const char16_t *markup;
        bool boldBase;
        FontStyle effects;
        const char16_t *expected;
    } cases[] = {
        {"bold pair around nothing", u"\\_a\\*\\_\\*", false, {}, u"[a]U"},
        {"bold span on bold base", u"a\\*b\\*", true, {}, u"[a][b]B"},
        {"no bold span keeps base bold", u"ab", true, {}, u"[ab]B"},
        {"superscript", u"x\\^2\\^", false, {}, u"[x][2]^1"},
        {"subscript", u"x\\`2\\`", false, {}, u"[x][2]^-1"},
        {"subscript inside superscript", u"\\^a\\`b\\`\\^", false, {}, u"[a]^1[b]"},
        {"base underline yields to spans", u"a\\_b\\_", false, underline, u"[a][b]U"},
        {"base underline over the whole text", u"a\\*b\\*", false, underline, u"[a]U[b]BU"},
        {"base strike-through yields to spans", u"\\~a\\~b", false, strike, u"[a]S[b]"},
        {"plain text keeps base effects", u"ab", false, underline | strike, u"[ab]US"},
        {"overlapping bold and italic", u"\\*a\\/b\\*c\\/", false, {}, u"[a]B[b]BI[c]I"},
        {"end before start at one position", u"\\*a\\*\\*b\\*", false, {}, u"[ab]B"},
        {"escaped backslash before marker", u"C:\\\\\\/dir\\/", false, {}, u"[C:\\][dir]I"},
    };
    // In the row where two bold pairs meet, the end of the first and the start of the second fall
    // on the same position. The second letter must still be bold, and as both letters then have
    // equal attributes they form one run, "[ab]B".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AttributedString s = RichTextSpanParser::markupToAttributedString(
            QString::fromUtf16(c.markup), c.boldBase ? bold : regular, c.effects);
        EXPECT_EQ(describe(s), QString::fromUtf16(c.expected));
    }
    // Every character carries a font, and a colour reaches the whole text.
    const AttributedString coloured = RichTextSpanParser::markupToAttributedString(
        QStringLiteral("a\\*b\\*"), regular, {}, Color::fromRgb(1, 0, 0));
    EXPECT_EQ(describe(coloured), QStringLiteral("[a]C[b]BC"));
    for (const AttributedRun &run : coloured.runs())
        EXPECT_TRUE(run.attributes.font.has_value());
}

// Builds the input of BackToMarkup without going through the markup reader, so that the writer is
// tested alone. The whole text is joined first because attributes are set on index ranges of an
// existing string; the second pass walks the same parts with a running offset, counted in UTF-16
// units like QString sizes.
AttributedString runs(const QList<QPair<QString, RichTextState>> &parts, const QFont &base) {
    QString text;
    for (const auto &p : parts)
        text += p.first;
    AttributedString s(text);
    int at = 0;
    for (const auto &p : parts) {
        const int n = int(p.first.size());
        // Both flags are passed whether set or not, so a part with state 0 on a bold base stands
        // for text that was un-bolded, which several rows rely on.
        QFont font = convertFontItalic(convertFontBold(base, p.second & RichTextStateBold),
                                       p.second & RichTextStateItalic);
        s.setFont(font, at, n);
        s.setUnderlineStyle(p.second & RichTextStateUnderline ? 1 : 0, at, n);
        s.setStrikethroughStyle(p.second & RichTextStateStrikeThrough ? 1 : 0, at, n);
        // Superscript wins if both script flags are set. It is given level 2, while the reader
        // yields level 1 for a pair, so the row with "x" and "2" checks that a higher level is
        // still written as one pair of markers.
        s.setSuperscript(
            p.second & RichTextStateSuperscript ? 2 : (p.second & RichTextStateSubscript ? -1 : 0), at, n);
        at += n;
    }
    return s;
}

// The writer marks just what differs from the base font. On a bold base, bold "a" followed by
// regular "b" still needs the pair around "a": "\*a\*b" reads back with "b" regular because a bold
// span is present. The plain result says whether the text may be kept as plain text. Backslashes
// are doubled in markup but left single in plain text, so the flag and the string must be used
// together.
TEST(RichTextMarkup, BackToMarkup) {
    const QFont regular = testFont(false);
    const QFont bold = testFont(true);
    const struct {
        const char *name;
        // Each part is a piece of text with its complete state; nothing carries over from the part
        // before. Markers are written where the state changes, so spans may overlap without
        // nesting: bold "a", bold italic "b", italic "c" becomes "\*a\/b\*c\/".
        QList<QPair<QString, RichTextState>> parts;
        bool boldBase;
        const char16_t *markup;
        bool plain;
    } cases[] = {
        {"bold italic word",
         {{"x", RichTextStateBold | RichTextStateItalic}},
         false,
         u"\\/\\*x\\*\\/",
         false},
        {"backslashes doubled",
         {{"C:\\", 0}, {"dir", RichTextStateItalic}},
         false,
         u"C:\\\\\\/dir\\/",
         false},
        {"nothing differs from base", {{"plain \\ text", 0}}, false, u"plain \\ text", true},
        {"all bold on bold base", {{"abc", RichTextStateBold}}, true, u"abc", true},
        {"empty text", {}, false, u"", true},
        {"super level 2 as one pair", {{"x", 0}, {"2", RichTextStateSuperscript}}, false, u"x\\^2\\^", false},
        {"overlapping bold and italic",
         {{"a", RichTextStateBold},
          {"b", RichTextStateBold | RichTextStateItalic},
          {"c", RichTextStateItalic}},
         false,
         u"\\*a\\/b\\*c\\/",
         false},
        {"un-bolded run then bold on bold base",
         {{"a", 0}, {"b", RichTextStateBold}},
         true,
         u"a\\*b\\*",
         false},
        {"bold then un-bolded on bold base", {{"a", RichTextStateBold}, {"b", 0}}, true, u"\\*a\\*b", false},
        {"underline and strike",
         {{"u", RichTextStateUnderline}, {"s", RichTextStateStrikeThrough}},
         false,
         u"\\_u\\_\\~s\\~",
         false},
        // Known limit: uniformly lacking a trait of the base cannot be written.
        {"all regular on bold base", {{"abc", 0}}, true, u"abc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QFont base = c.boldBase ? bold : regular;
        const AttributedString s = runs(c.parts, base);
        // Starts as the opposite of the expected value, so the row fails if the call leaves the
        // flag unwritten.
        bool plain = !c.plain;
        const QString markup = RichTextSpanParser::attributedStringToMarkup(s, base, {}, &plain);
        EXPECT_EQ(markup, QString::fromUtf16(c.markup));
        EXPECT_EQ(plain, c.plain);
    }
}

// Reads markup, writes it back and reads the result again. The formatting is compared, not the
// markup, since the same formatting can be written with its markers in another order. All three
// calls must get the same base font and effects: what is a span and what is inherited is decided
// against them.
TEST(RichTextMarkup, RoundTripKeepsFormatting) {
    const QFont regular = testFont(false);
    const QFont bold = testFont(true);
    const struct {
        const char16_t *markup;
        bool boldBase;
        FontStyle effects;
    } cases[] = {
        {u"a\\*b\\*c", false, {}},
        {u"a\\*b\\*c", true, {}},
        {u"\\*a\\*b", true, {}},
        {u"\\/\\*x\\*\\/ y \\_z\\_", false, {}},
        {u"a\\_b\\_", false, FontStyleUnderline},
        {u"x\\^2\\^ H\\`2\\`O", false, {}},
        {u"C:\\\\\\/dir\\/", false, {}},
    };
    for (const auto &c : cases) {
        const QString markup = QString::fromUtf16(c.markup);
        SCOPED_TRACE(markup.toStdString());
        const QFont base = c.boldBase ? bold : regular;
        const AttributedString first = RichTextSpanParser::markupToAttributedString(markup, base, c.effects);
        // Each row has formatting that differs from its base, so the writer has to turn this to
        // false.
        bool plain = true;
        const QString back = RichTextSpanParser::attributedStringToMarkup(first, base, c.effects, &plain);
        EXPECT_FALSE(plain);
        EXPECT_EQ(describe(RichTextSpanParser::markupToAttributedString(back, base, c.effects)),
                  describe(first));
    }
}

// Single characters mark bold, italic and underline; strike-through, superscript and subscript
// need doubled ones, so "x^2^" stays literal. A marker beside a space can not open or close on
// that side, which keeps "2 * 3 * 4" as it is. In "*a *b*" the second star can not close the
// first, so the pair is the one around "b". In "*a*b*" the earliest possible pair wins and the
// last star remains text.
TEST(MarkdownSubset, Conversions) {
    const QFont regular = testFont(false);
    const struct {
        const char16_t *source, *filtered, *formatting;
    } cases[] = {
        {u"*bold*", u"bold", u"[bold]B"},
        {u"a *b* c", u"a b c", u"[a ][b]B[ c]"},
        {u"a*b*c", u"abc", u"[a][b]B[c]"},
        {u"* a *", u"* a *", u"[* a *]"},
        {u"2 * 3 * 4", u"2 * 3 * 4", u"[2 * 3 * 4]"},
        {u"*a *b*", u"*a b", u"[*a ][b]B"},
        {u"*a*b*", u"ab*", u"[a]B[b*]"},
        {u"snake_case_name", u"snakecasename", u"[snake][case]I[name]"},
        {u"**x**", u"x", u"[x]"},
        {u"**", u"", u""},
        {u"~u~", u"u", u"[u]U"},
        {u"~~s~~", u"s", u"[s]S"},
        {u"~~~a~~~", u"a", u"[a]US"},
        {u"a ~b~~ c", u"a ~b~~ c", u"[a ~b~~ c]"},
        {u"x^^2^^", u"x2", u"[x][2]^1"},
        {u"H,,2,,O", u"H2O", u"[H][2]^-1[O]"},
        {u"x^2^", u"x^2^", u"[x^2^]"},
        {u"*a _b* c_", u"a b c", u"[a ]B[b]BI[ c]I"},
        {u"*a**b*", u"ab", u"[ab]B"},
        {u"a, b,, c", u"a, b,, c", u"[a, b,, c]"},
        {u"😀*x*😀", u"😀x😀", u"[😀][x]B[😀]"},
    };
    // An empty pair vanishes without formatting anything: "**x**" is two empty bold pairs around a
    // regular "x". Marker lengths must match as well, so "a ~b~~ c" keeps its tildes, while
    // "~~~a~~~" combines underline and strike-through.
    for (const auto &c : cases) {
        const QString source = QString::fromUtf16(c.source);
        SCOPED_TRACE(source.toStdString());
        EXPECT_EQ(MarkdownSpanParser::markdownFilteredString(source), QString::fromUtf16(c.filtered));
        EXPECT_EQ(describe(MarkdownSpanParser::markdownToAttributedString(source, regular, {})),
                  QString::fromUtf16(c.formatting));
        // A source is plain exactly when filtering takes nothing away. "a, b,, c" is plain because
        // its double comma has no partner; "**" is not, though it shows no text at all.
        EXPECT_EQ(MarkdownSpanParser::isPlainText(source), source == QString::fromUtf16(c.filtered));
    }
    // Empty spans leave a bold base bold; base effects yield to spans of their kind.
    EXPECT_EQ(describe(MarkdownSpanParser::markdownToAttributedString(u"**x**"_qs, testFont(true), {})),
              u"[x]B"_qs);
    // The base underline covers "a " only until an underline span exists in the text; with "~b~"
    // present it is dropped outside the span.
    EXPECT_EQ(describe(MarkdownSpanParser::markdownToAttributedString(u"a ~b~"_qs, regular,
                                                                      FontStyleUnderline)),
              u"[a ][b]U"_qs);
    // The bold span is of another kind than the base strike-through, so S stays on both runs, and
    // so does the colour.
    EXPECT_EQ(describe(MarkdownSpanParser::markdownToAttributedString(
                  u"a *b*"_qs, regular, FontStyleStrikeThrough, Color::fromRgb(0, 0, 1))),
              u"[a ]SC[b]BSC"_qs);
}

// The setting lives in process-wide objects, the nexus and the user defaults, so the steps build
// on each other and the test ends with the syntax switched on again for the tests that run after
// it.
TEST(MarkdownSubset, SettingSwitchesSyntaxAndNotifies) {
    MarkdownSpanParser::initMarkdownSupport();
    MarkdownSettingsNexus &nexus = MarkdownSettingsNexus::instance();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.registeredDefaults().value(MarkDownSyntaxEnabledDefaultsKey).toBool());
    // Stops the test here if the syntax is off already: the first switch would then change nothing
    // and the counts below would have no meaning.
    ASSERT_TRUE(nexus.markDownSyntaxEnabled());

    int posted = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        markdownSyntaxSupportChangedNotification, nullptr, [&](const Notification &) { ++posted; });

    nexus.setMarkDownSyntaxEnabled(false);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(defaults.boolForKey(MarkDownSyntaxEnabledDefaultsKey)); // kept for the next start
    // Setting the value it already has is no change, so observers are not told a second time.
    nexus.setMarkDownSyntaxEnabled(false);
    EXPECT_EQ(posted, 1);

    // With the syntax off the stars are ordinary characters: filtering keeps them, the text counts
    // as plain and no run is bold.
    const QString source = QStringLiteral("*bold* text");
    EXPECT_EQ(MarkdownSpanParser::markdownFilteredString(source), source);
    EXPECT_TRUE(MarkdownSpanParser::isPlainText(source));
    EXPECT_EQ(describe(MarkdownSpanParser::markdownToAttributedString(source, testFont(), {})),
              u"[*bold* text]"_qs);

    // A change made in the preferences arrives through the user defaults.
    defaults.setBool(MarkDownSyntaxEnabledDefaultsKey, true);
    // The nexus has followed by the time setBool returns, and the change is announced once, not
    // once for the defaults and again for the nexus.
    EXPECT_EQ(posted, 2);
    EXPECT_TRUE(nexus.markDownSyntaxEnabled());
    EXPECT_FALSE(MarkdownSpanParser::isPlainText(source));
    // The observer refers to the local counter, so it must be gone before the test returns.
    NotificationCenter::defaultCenter().removeObserver(token);
}

// Carriage return, line feed, U+2028, U+2029, U+0085, vertical tab and form feed each become one
// "\n". The pair "\r\n" counts as a single break, so "\n\r\n" gives two breaks and not three. Tabs
// and the number of blank lines are kept.
TEST(LineBreaks, Normalize) {
    const struct {
        const char16_t *in, *out;
    } cases[] = {
        {u"", u""},
        {u" ", u" "},
        {u"a", u"a"},
        {u"\n", u"\n"},
        {u"\r", u"\n"},
        {u"\u2028", u"\n"},
        {u"\r\n", u"\n"},
        {u"\n\n", u"\n\n"},
        {u"\r\r", u"\n\n"},
        {u"\u2028\r", u"\n\n"},
        {u"\r\u2028\r", u"\n\n\n"},
        {u"\n\r\n", u"\n\n"},
        {u"\na\n", u"\na\n"},
        {u"\ra\r", u"\na\n"},
        {u"\u2028a\r", u"\na\n"},
        {u"a\ra\u2028a\r", u"a\na\na\n"},
        {u"\t\t\n\t\n", u"\t\t\n\t\n"},
        {u"\t\t\r\n\t\n", u"\t\t\n\t\n"},
        {u"a\u2029b\u0085c\u000Bd\u000Ce", u"a\nb\nc\nd\ne"},
    };
    for (const auto &c : cases) {
        // Traced as hexadecimal, since the breaks that tell the rows apart would be unreadable in
        // the test output.
        SCOPED_TRACE(QString::fromUtf16(c.in).toUtf8().toHex().toStdString());
        EXPECT_EQ(normalizeLineBreaks(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
    }
}

// An element measured as 10 points per UTF-16 unit on the widest line.
class FakeElement : public WordWrappableElement {
public:
    // minWidth is the floor that minTextSize reports; StateRewritesOnlyOnChange uses 50 to see
    // smaller wrap widths raised to it.
    explicit FakeElement(const QString &text, qreal minWidth = 10) : m_text(text), m_minWidth(minWidth) {}
    QString text() const override { return m_text; }
    QSizeF calcTextSize(const QString &text) override { return measure(text); }
    QSizeF textSize() const override { return measure(m_text); }
    QSizeF minTextSize() const override { return QSizeF(m_minWidth, 20); }
    // Counts the rewrites, so a test can tell a text that was set again unchanged from one that
    // was left alone.
    void applyWrappedText(const QString &text) override {
        m_text = text;
        ++applied;
    }
    bool isWordWrapping() const override { return true; }
    int applied = 0;

private:
    // One rule serves both the current text and texts on trial, which keeps their widths
    // comparable. "one two\nthree four" has a longest line of 10 units and two lines, so it
    // measures 100 by 40. An empty text splits into one empty line and is 0 by 20.
    static QSizeF measure(const QString &text) {
        qsizetype widest = 0;
        const QStringList lines = text.split(u'\n');
        for (const QString &line : lines)
            widest = qMax(widest, line.size());
        return QSizeF(10.0 * widest, 20.0 * lines.size());
    }
    QString m_text;
    qreal m_minWidth;
};

// Neither spaces nor length alone make a text wrappable: "a b c" and twelve letters in a row are
// refused, "ab cde" is accepted. A text with a line break counts, and so does one with a comma or
// a CJK full stop, even at its end; quotation marks do not.
TEST(WordWrap, WrappableTexts) {
    const struct {
        const char16_t *text;
        bool wrappable;
    } cases[] = {
        {u"a b c", false},  {u"ab cde", true},        {u"abcdefghijkl", false},  {u"abc\ndef", true},
        {u"abcdef,", true}, {u"\"abc\"'def'", false}, {u"今天天气很好。", true}, {u"今天天气很好！", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(WordWrapState::isTextWrappable(QString::fromUtf16(c.text)), c.wrappable);
    }
}

TEST(WordWrap, ChunksAndLineTypes) {
    // A chunk keeps the space after it, so the chunks put together give the line back, and a comma
    // stays with the word before it.
    EXPECT_EQ(TextParagraph(u"Hello world, this is"_qs).words(),
              QStringList({u"Hello "_qs, u"world, "_qs, u"this "_qs, u"is"_qs}));
    // An opening quotation mark is a chunk of its own, while a closing one stays with its word.
    EXPECT_EQ(TextParagraph(u"say \"hi\" now"_qs).words(),
              QStringList({u"say "_qs, u"\""_qs, u"hi\" "_qs, u"now"_qs}));
    // Outer spaces are dropped, and the line break inside the paragraph turns into the space that
    // ends "one ". After a CJK full stop, as in the next check, no space is put in.
    EXPECT_EQ(TextParagraph(u"  one\ntwo  "_qs).words(), QStringList({u"one "_qs, u"two"_qs}));
    EXPECT_EQ(TextParagraph(u"天气。\n公园"_qs).words(), QStringList({u"天气。"_qs, u"公园"_qs}));
    EXPECT_TRUE(TextParagraph(u" \t "_qs).isEmpty());

    // A bullet needs white space or the end of the line after it, so "-item" is text. A number
    // needs a full stop under the same condition, so "3.5" and "1)" are text; digits of other
    // scripts count too.
    const struct {
        const char16_t *line;
        ParagraphLineType type;
    } lines[] = {
        {u"", ParagraphLineBlank},
        {u" \t", ParagraphLineBlank},
        {u"-", ParagraphLineUnorderedListStart},
        {u"* item", ParagraphLineUnorderedListStart},
        {u"+\titem", ParagraphLineUnorderedListStart},
        {u"-item", ParagraphLineText},
        {u"12.", ParagraphLineOrderedListStart},
        {u"3. item", ParagraphLineOrderedListStart},
        {u"٣. item", ParagraphLineOrderedListStart},
        {u"3.5", ParagraphLineText},
        {u"12", ParagraphLineText},
        {u"1) item", ParagraphLineText},
        {u".", ParagraphLineText},
    };
    for (const auto &c : lines) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        EXPECT_EQ(ParagraphParser::getLineType(QString::fromUtf16(c.line)), c.type);
    }
}

TEST(WordWrap, RangeRunsFromNarrowestChunkToWholeParagraph) {
    FakeElement element(u"aaa bbbbbbb, c dd"_qs);
    WordWrapState state(&element);
    // chunks "aaa ", "bbbbbbb, ", "c ", "dd": joined with one extra space each
    EXPECT_EQ(state.paragraphs().first().maxWrapWidth(), 200);
    EXPECT_EQ(state.paragraphs().first().minWrapWidth(), 20); // "c " alone
    EXPECT_EQ(state.maxWrapWith(), 200);
    EXPECT_EQ(state.minWrapWith(), 20);
    // Before a width is set, the state takes the present width of the text: 17 units, 170 points.
    EXPECT_EQ(state.wrapWidth(), 170);
}

// Lines are filled as far as the width allows. At 100, "one two" takes 70 and adding "three" would
// take 130, so a break follows; "three four" is exactly 100 and fits. A chunk wider than the limit
// is kept whole on its own line. Single breaks in the source are joined again, with a space for
// Latin text and without one for CJK, but list items stay separate.
TEST(WordWrap, BreaksAtWidths) {
    const struct {
        const char *name;
        const char16_t *text;
        qint64 width;
        const char16_t *wrapped;
    } cases[] = {
        {"fits on one line", u"one two three", 1000, u"one two three"},
        {"two per line", u"one two three four", 100, u"one two\nthree four"},
        {"narrower than every chunk", u"alpha beta gamma", 10, u"alpha\nbeta\ngamma"},
        {"blank line kept once", u"one two\n\n\nthree four", 1000, u"one two\n\nthree four"},
        {"leading blank lines", u"\n\none two", 1000, u"\none two"},
        {"trailing blank lines", u"one two\n\n\n", 1000, u"one two"},
        {"list bullet never alone", u"- item one\ncontinued here", 10, u"- item\none\ncontinued\nhere"},
        {"numbered item", u"12. first\n13. second", 10, u"12. first\n13. second"},
        {"marks only in CJK", u"今天天气很好。\n我们去公园吧！好", 70, u"今天天气很好。\n我们去公园吧！\n好"},
        {"CJK joined without space", u"今天。\n我们", 1000, u"今天。我们"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The element is declared before the state that gets its address, so it is also destroyed
        // after it.
        FakeElement element(QString::fromUtf16(c.text));
        WordWrapState state(&element);
        state.setWrapWidth(c.width);
        EXPECT_EQ(state.convertWrapWidthToBreaks(), QString::fromUtf16(c.wrapped));
        EXPECT_EQ(element.text(), QString::fromUtf16(c.wrapped));
    }
}

TEST(WordWrap, StateRewritesOnlyOnChange) {
    FakeElement element(u"one two three four five"_qs, 50);
    WordWrapState state(&element);
    state.setWrapWidth(30); // below the minimum text width: treated as 50
    EXPECT_EQ(state.wrapWidth(), 50);
    // 50 points are five units: "three" just fits, and no two words fit together.
    EXPECT_EQ(element.text(), u"one\ntwo\nthree\nfour\nfive"_qs);
    EXPECT_EQ(element.applied, 1);
    // The first call repeats the current width, and the second is raised from 10 to 50, so neither
    // gives new lines and the element is not written again.
    state.setWrapWidth(50);
    state.setWrapWidth(10);
    EXPECT_EQ(element.applied, 1);
    // Widening restores the longer lines from the original paragraphs.
    state.setWrapWidth(1000);
    EXPECT_EQ(element.text(), u"one two three four five"_qs);
    EXPECT_EQ(element.applied, 2);
    // A negative width is stored as -1 and leaves the text as it is.
    state.setWrapWidth(-5);
    EXPECT_EQ(state.wrapWidth(), -1);
    EXPECT_EQ(element.applied, 2);
}

} // namespace

// Ranges set one after another, anywhere and overlapping, give the runs that the attributes of each
// character give: every stretch of equal attributes one run, none empty, no gap.
TEST(AttributedText, RangesGiveTheRunsOfTheirCharacters) {
    AttributedString string(QStringLiteral("The quick brown fox jumps over the lazy dog"));
    // These lists are the reference: one value per character, changed in the plainest way, against
    // which the merged and split runs of the string are checked after each step.
    QList<int> underline(string.length(), 0);
    QList<int> script(string.length(), 0);
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing step
    // number can be reproduced.
    std::mt19937 random(29);
    for (int step = 0; step < 400; ++step) {
        const int size = string.length();
        // With the 43 characters at the start this gives -2 to 44, so ranges begin before the text
        // and after it; a length of 0 occurs as well and must change nothing.
        const int start = int(random() % (size + 4)) - 2; // now and then outside the text
        const int length = int(random() % 12);
        const int value = int(random() % 3);
        if (step % 2 == 0)
            string.setUnderlineStyle(value % 2, start, length);
        else
            string.setSuperscript(value - 1, start, length);
        // Clips the range as the string has to: start -2 with length 5 touches the characters 0 to
        // 2.
        for (int i = std::max(start, 0); i < std::min(start + length, size); ++i)
            (step % 2 == 0 ? underline[i] : script[i]) = step % 2 == 0 ? value % 2 : value - 1;
        // Appending a piece, as the editors build a text, takes the same rules.
        if (step == 200) {
            // Six characters without attributes, matched by six zeros in both lists; the lists
            // must keep the length of the string because they are indexed with it below.
            string.append(QStringLiteral(" again"), TextAttributes());
            underline.append(QList<int>(6, 0));
            script.append(QList<int>(6, 0));
        }
        // Derives the runs from the reference: a character with the attributes of the one before
        // lengthens the last run, any other starts a new one.
        QList<AttributedRun> expected;
        for (int i = 0; i < string.length(); ++i) {
            TextAttributes a;
            a.underlineStyle = underline[i];
            a.superscript = script[i];
            if (!expected.isEmpty() && expected.last().attributes == a)
                ++expected.last().length;
            else
                expected.append(AttributedRun{i, 1, a});
        }
        const QList<AttributedRun> &runs = string.runs();
        // Must stop the test on a difference, since the loop below uses the same index in both
        // lists.
        ASSERT_EQ(runs.size(), expected.size()) << "step " << step;
        for (qsizetype r = 0; r < runs.size(); ++r) {
            EXPECT_EQ(runs[r].start, expected[r].start) << "step " << step << " run " << r;
            EXPECT_EQ(runs[r].length, expected[r].length) << "step " << step << " run " << r;
            EXPECT_TRUE(runs[r].attributes == expected[r].attributes) << "step " << step << " run " << r;
        }
    }
}
