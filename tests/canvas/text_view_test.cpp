// The rich text view: formatting toggles, the safe rich paste and the shared spelling options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

#include "canvas/spelling_highlighter.h"
#include "canvas/spelling_service.h"
#include "canvas/text_view_ex.h"
#include "canvas/text_view_spell_options.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

// The formatting of one character of a view.
QTextCharFormat formatAt(TextViewEx &view, int position) {
    QTextCursor c(view.document());
    // QTextCursor::charFormat() reports the character before the cursor, hence the one past:
    // position 8 puts the cursor at 9 and reads the "b" of "bold". The position has to be that of
    // an existing character.
    c.setPosition(position + 1);
    return c.charFormat();
}

// Gives each test a visible rich text view holding "regular bold", with weight as the one
// formatting difference. "regular" takes positions 0 to 6, the space is 7 and the bold word 8 to
// 11; the positions in the tests rely on this, so a change of the text shifts them all.
class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        // The window owns the view, so nothing deletes it here. A test may run SetUp again: `view`
        // then points to a new one and the earlier view stays a child of the window until that
        // goes.
        view = new TextViewEx(&window);
        view->resize(300, 200);
        view->setAcceptRichText(true);
        window.show();
        view->setPlainText(QStringLiteral("regular bold"));
        // A cursor of its own does the formatting, so the view's caret and selection are not
        // moved. The range 8 to 12 excludes its end, and merging sets the weight without touching
        // other properties.
        QTextCursor c(view->document());
        c.setPosition(8);
        c.setPosition(12, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.mergeCharFormat(bold);
    }
    // Takes cursor positions, not characters: the character at `to` stays outside, so 0 to 7
    // covers exactly "regular". Equal values leave just a caret.
    void select(int from, int to) {
        QTextCursor c(view->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        view->setTextCursor(c);
    }
    QWidget window;
    TextViewEx *view = nullptr;
};

// A mixed selection takes its new state from its first character. From 8 the start is bold, so
// bold goes; from 4, the "l" of "regular", the start is not bold, so the whole stretch up to 12
// becomes bold.
TEST_F(TextViewTest, TogglesFollowTheFirstCharacterOfTheSelection) {
    struct Case {
        const char *name;
        int from, to;
        std::function<void(TextViewEx &)> toggle;
        std::function<bool(const QTextCharFormat &)> has;
        bool expected; // at both ends of the selection afterwards
    } cases[] = {
        {"bold from a bold start removes bold everywhere", 8, 12,
         [](TextViewEx &v) { v.toggleBoldFontStyle(); },
         [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }, false},
        {"bold from a regular start makes all bold", 4, 12, [](TextViewEx &v) { v.toggleBoldFontStyle(); },
         [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }, true},
        {"italic", 0, 7, [](TextViewEx &v) { v.toggleItalicFontStyle(); },
         [](const QTextCharFormat &f) { return f.fontItalic(); }, true},
        {"underline", 0, 7, [](TextViewEx &v) { v.toggleUnderlineFontStyle(); },
         [](const QTextCharFormat &f) { return f.fontUnderline(); }, true},
        {"strike-through", 0, 7, [](TextViewEx &v) { v.toggleStrikeThroughFontStyle(); },
         [](const QTextCharFormat &f) { return f.fontStrikeOut(); }, true},
        {"superscript", 0, 7, [](TextViewEx &v) { v.toggleSuperscriptFontStyle(); },
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; },
         true},
        {"subscript", 0, 7, [](TextViewEx &v) { v.toggleSubscriptFontStyle(); },
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts over with a new view for each case, as italic left by one row would otherwise
        // turn the next toggle of the same text into something else.
        SetUp();
        select(c.from, c.to);
        c.toggle(*view);
        EXPECT_EQ(c.has(formatAt(*view, c.from)), c.expected);
        // `to` is exclusive, so the last selected character is one before it: 11 for the selection
        // 8 to 12. Checking both ends catches a toggle that changed just the part that differed.
        EXPECT_EQ(c.has(formatAt(*view, c.to - 1)), c.expected);
    }
}

// Both styles live in the one vertical alignment property, so superscript replaces subscript in a
// single toggle instead of first going back to normal. A second superscript toggle then finds its
// own style and clears it.
TEST_F(TextViewTest, SuperscriptOverSubscriptAndACaretOnly) {
    select(0, 7);
    view->toggleSubscriptFontStyle();
    view->toggleSuperscriptFontStyle();
    EXPECT_EQ(formatAt(*view, 0).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    view->toggleSuperscriptFontStyle();
    EXPECT_EQ(formatAt(*view, 0).verticalAlignment(), QTextCharFormat::AlignNormal);

    // Only a caret: nothing changes, nothing is recorded.
    int changes = 0;
    // Connected after the toggles above, which do change the document, so the count covers the
    // caret toggles alone.
    QObject::connect(view->document(), &QTextDocument::contentsChanged, [&] { ++changes; });
    select(3, 3);
    view->toggleBoldFontStyle();
    view->toggleUnderlineFontStyle();
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(formatAt(*view, 3).fontWeight() >= QFont::Bold);
}

// Removing formatting means going back to the base font, so the command stays disabled until one
// is set, while the bold toggle is available from the start.
TEST_F(TextViewTest, RemoveFormattingNeedsABaseFont) {
    EXPECT_FALSE(view->validateUserInterfaceItem(QStringLiteral("removeFormatting:")));
    EXPECT_TRUE(view->validateUserInterfaceItem(QStringLiteral("toggleBoldFontStyle:")));
    QFont base(QStringLiteral("DejaVu Sans"), 11);
    view->setBaseFont(base);
    EXPECT_TRUE(view->validateUserInterfaceItem(QStringLiteral("removeFormatting:")));
    // The base effects belong to what the text is reset to: after the removal the bold at 9 is
    // gone, yet character 0, which had no underline before, is underlined.
    view->setBaseFontEffects(FontStyleUnderline);
    view->removeFormatting();
    EXPECT_FALSE(formatAt(*view, 9).fontWeight() >= QFont::Bold);
    EXPECT_TRUE(formatAt(*view, 0).fontUnderline());
    // A read-only view disables the formatting commands too, even one that was enabled a moment
    // ago.
    view->setReadOnly(true);
    EXPECT_FALSE(view->validateUserInterfaceItem(QStringLiteral("toggleBoldFontStyle:")));
}

// The pasted paragraph brings its own family, size and colour along with bold, italic and
// underline. The character styles have to survive, while the rest must come out as the view's own
// font and text colour.
TEST_F(TextViewTest, PasteKeepsBoldAndItalicButNotFontsColoursOrResources) {
    view->clear();
    QFont own(QStringLiteral("DejaVu Sans"), 10);
    view->setFont(own);
    QMimeData mime;
    mime.setHtml(QStringLiteral(
        "<p style=\"font-family:Liberation Serif; font-size:30pt; color:#ff0000\">"
        "plain <b>strong</b> <i>slanted</i> <u>under</u> <img src=\"http://127.0.0.1:9/x.png\"></p>"));
    EXPECT_TRUE(view->pasteRich(&mime));
    // An image kept by the paste would stand in the text as an object replacement character, which
    // trimming does not remove, so this comparison also shows that the image was dropped.
    EXPECT_EQ(view->toPlainText().trimmed(), QStringLiteral("plain strong slanted under"));
    const QString text = view->toPlainText();
    // The offsets are looked up in the untrimmed text, since they serve as document positions;
    // leading whitespace cut off by trimming would shift them.
    const QTextCharFormat strong = formatAt(*view, int(text.indexOf(QStringLiteral("strong"))));
    const QTextCharFormat slanted = formatAt(*view, int(text.indexOf(QStringLiteral("slanted"))));
    const QTextCharFormat under = formatAt(*view, int(text.indexOf(QStringLiteral("under"))));
    const QTextCharFormat plain = formatAt(*view, 0);
    EXPECT_GE(strong.fontWeight(), QFont::Bold);
    EXPECT_TRUE(slanted.fontItalic());
    EXPECT_TRUE(under.fontUnderline());
    for (const QTextCharFormat &f : {plain, strong, slanted}) {
        EXPECT_EQ(f.font().family(), own.family());
        EXPECT_DOUBLE_EQ(f.font().pointSizeF(), own.pointSizeF());
        EXPECT_EQ(f.foreground().color(), view->palette().color(QPalette::Text));
    }
    // Asked directly for the image, the view must answer with an empty variant instead of fetching
    // it, so a document cannot make it load something from outside.
    EXPECT_EQ(
        view->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://127.0.0.1:9/x.png"))),
        QVariant());
}

TEST(TextViewSpellOptions, SwitchingInOneViewSwitchesAllAndPersists) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Stored values from earlier runs or tests would hide the defaults checked below, so the keys
    // go first; reload() then makes the shared object read the store again.
    for (const char *key : {"continuousSpellChecking", "automaticSpellingCorrection", "grammarChecking"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
    TextViewSpellOptions &options = TextViewSpellOptions::instance();
    options.reload();
    EXPECT_TRUE(options.continuousSpellCheckEnabled());
    EXPECT_TRUE(options.automaticSpellingCorrectionEnabled());
    EXPECT_FALSE(options.grammarCheckingEnabled());

    QWidget window;
    auto *first = new TextViewEx(&window);
    auto *second = new TextViewEx(&window);
    window.show();
    // Nothing here registers the view by hand: constructing it is enough to have it follow the
    // shared options.
    EXPECT_TRUE(options.isRegistered(first));
    EXPECT_TRUE(second->continuousSpellCheckingEnabled());

    struct Case {
        const char *name;
        void (TextViewEx::*toggle)();
        bool (TextViewEx::*value)() const;
        const char *key;
    } cases[] = {
        {"check while typing", &TextViewEx::toggleContinuousSpellChecking,
         &TextViewEx::continuousSpellCheckingEnabled, "continuousSpellChecking"},
        {"correct automatically", &TextViewEx::toggleAutomaticSpellingCorrection,
         &TextViewEx::automaticSpellingCorrectionEnabled, "automaticSpellingCorrection"},
        {"grammar", &TextViewEx::toggleGrammarChecking, &TextViewEx::grammarCheckingEnabled,
         "grammarChecking"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old value is read from the second view and the toggle runs on the first, so the
        // checks below hold only if both follow one shared setting and the store receives it as
        // well.
        const bool before = (second->*c.value)();
        (first->*c.toggle)();
        EXPECT_EQ((first->*c.value)(), !before);
        EXPECT_EQ((second->*c.value)(), !before);
        EXPECT_EQ(defaults.objectForKey(QString::fromLatin1(c.key)).toBool(), !before);
    }
    // A new process reads the stored values; a new view takes them.
    options.reload();
    // The loop switched each option once from its default, so checking while typing went from true
    // to false and grammar from false to true. The new view must show these values and not the
    // defaults.
    auto *third = new TextViewEx(&window);
    EXPECT_FALSE(third->continuousSpellCheckingEnabled());
    EXPECT_TRUE(third->grammarCheckingEnabled());
    // Put back what other tests expect.
    options.setContinuousSpellCheckEnabled(true);
    options.setAutomaticSpellingCorrectionEnabled(true);
    options.setGrammarCheckingEnabled(false);
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

TEST(TextViewPlaceholder, ShownInGreyWhileEmptyAndUnfocused) {
    QWidget window;
    window.resize(300, 100);
    auto *view = new TextViewEx(&window);
    // Serves just to take the focus away from the text view, as the placeholder depends on the
    // focus as well as on the empty text.
    auto *other = new QLineEdit(&window);
    view->setGeometry(0, 0, 300, 60);
    other->setGeometry(0, 70, 300, 30);
    view->setPlaceholder(QStringLiteral("Notes"));
    view->setBaseFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    window.show();
    // Focus changes and the grabbed pictures need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto greyPixels = [&] {
        const QImage image = view->viewport()->grab().toImage();
        // A debugging aid, off unless the variable is set. The name holds 1 with focus and 0
        // without, so the third picture replaces the first.
        if (qEnvironmentVariableIsSet("QUORVIX_SAVE_PICTURES"))
            image.save(QStringLiteral("/tmp/placeholder_%1.png").arg(view->hasFocus()));
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts pixels with three equal channels strictly between 60 and 230: (128, 128,
                // 128) adds one, while black text at 0 and a white background at 255 add nothing.
                count += c.red() > 60 && c.red() < 230 && c.red() == c.green() && c.green() == c.blue();
            }
        return count;
    };
    other->setFocus();
    EXPECT_GT(greyPixels(), 10);
    view->setFocus();
    EXPECT_EQ(greyPixels(), 0);
    other->setFocus();
    // A space makes the view non-empty without drawing anything. Visible letters would not do, as
    // the smoothed edges of black glyphs can be grey and would be counted.
    view->setPlainText(QStringLiteral(" "));
    EXPECT_EQ(greyPixels(), 0);
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

// Whether the highlighter underlined the character at `position` of the document's first block.
bool spellingMarkAt(QTextDocument &document, int position) {
    // A syntax highlighter puts its formats on the block's layout and not into the document's
    // character formats, so a cursor would not see them. Ranges are half open: start 2 with length
    // 7 covers 2 to 8.
    for (const QTextLayout::FormatRange &range : document.firstBlock().layout()->formats())
        if (range.start <= position && position < range.start + range.length &&
            range.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            return true;
    return false;
}

// In "A speling mistake" the misspelled word covers 2 to 8, so 3 lies inside it, 0 is the correct
// "A" and 12 lies within "mistake".
TEST(SpellingHighlighterMarks, MisspelledWordsOnceTheDictionaryIsThereWithoutWaitingForIt) {
    QTextDocument document;
    document.setPlainText(QStringLiteral("A speling mistake"));
    SpellingHighlighter highlighter(&document);
    // Switching on never waits for the dictionary; the marks follow when it has loaded.
    highlighter.setChecking(true);
    ASSERT_EVENTUALLY_WITHIN(SpellingService::isReady(), 20000);
    if (!SpellingService::instance().hasDictionary())
        GTEST_SKIP() << "no dictionary installed";
    ASSERT_EVENTUALLY_WITHIN(spellingMarkAt(document, 3), 5000);
    // Checked after the mark at 3 has appeared; earlier, a missing mark could simply mean that the
    // highlighter had not run yet.
    EXPECT_FALSE(spellingMarkAt(document, 0));
    EXPECT_FALSE(spellingMarkAt(document, 12));
    highlighter.setChecking(false);
    // No waiting here: switching off has to clear the marks before setChecking() returns.
    EXPECT_FALSE(spellingMarkAt(document, 3));
}

} // namespace
} // namespace quorvix
