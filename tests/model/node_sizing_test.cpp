// Topic sizing: update requests, fonts, display text, outline numbers, the date
// line, adornments and the size of every border style. Exact figures use fixed
// text metrics; the font tests measure DejaVu Sans loaded from its file.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTimeZone>

#include <functional>

#include "base/text_size_calculator.h"
#include "base/value_set_strings.h"
#include "model/mind_map.h"
#include "model/mind_map_text.h"
#include "model/node_icon.h"
#include "model/word_wrap_state.h"
#include "node_test_measurer.h"
#include "recording_editor.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/style_manager.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

using namespace quorvix;
using quorvix::test::FixedTextMeasurer;
using quorvix::test::RecordingEditor;

namespace {

QFont dejaVu(qreal points) {
    static const bool loaded = [] {
        const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        return QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans.ttf")) >= 0 &&
               QFontDatabase::addApplicationFont(dir + QStringLiteral("DejaVuSans-Bold.ttf")) >= 0;
    }();
    EXPECT_TRUE(loaded) << "fonts-dejavu-core is needed";
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    return font;
}

void setBorderStyle(MindMapNode *node, NodeBorderStyle style) {
    node->style()->setPropCustomized(NodeStyle::BorderStyleBit, true);
    node->style()->setBorderStyle(style);
}

class NodeSizing : public ::testing::Test {
protected:
    void SetUp() override { map.newMindMap(QString(), false); }
    // A validated root with a plain text; with the fixed metrics "abcd" is 32 x 17.
    MindMapNode *topic(const QString &text = QStringLiteral("abcd"), MindMapNode *parent = nullptr) {
        MindMapNode *node = map.addNode(parent, QPointF(0, 0));
        node->setText(text, TextFormatPlain);
        map.validateElementStates();
        return node;
    }
    FixedTextMeasurer metrics;
    MindMap map;
};

constexpr double kPadW = 16 + 10.2; // 16 + max(5, 0.6 x 17)
constexpr double kPadH = 16 + 6.97; // 16 + 0.41 x 17

} // namespace

TEST_F(NodeSizing, EveryBorderStyleHasItsSize) {
    // w = 32, h = 17, m = 17, r = (17 x 1.41 + 16) / 2; W0 = 58.2, H0 = 39.97.
    struct Case {
        int style;
        double width, height;
    } cases[] = {
        {BorderRoundRect, 61.2, 39.97},
        {BorderHalfRound, 58.2 + 2 * 19.985 / 3, 39.97},
        {BorderDropRoundRect, 61.2, 39.97},
        {BorderEllipse, 1.3 * 58.2 + 4, 1.41 * 17 + 16 + 6.8},
        {BorderCircle, 59.035342, 59.035342}, // sqrt(32^2 + 17^2) + 16 + 6.8
        {BorderRectangle, 58.2, 39.97},
        {BorderDiamond, 76.373068, 50.894010}, // D = 21 / k + 40, k D + 6.8
        {BorderCloud, 48 * 183.0 / 137, 33 * 52.0 / 35},
        {BorderRightArrow, 58.2 + 39.97 / 2, 39.97},
        {BorderLeftArrow, 58.2 + 39.97 / 2, 39.97},
        {BorderParallelogram, 58.2 + 39.97 / 2, 39.97},
        {BorderNone, 40, 21},
        {12, 58.2, 39.97}, // values past the table size like a rectangle
    };
    MindMapNode *node = topic();
    ASSERT_EQ(node->textSize(), QSizeF(32, 17));
    ASSERT_EQ(node->minTextSize(), QSizeF(30, 17));
    EXPECT_NEAR(node->halfRoundArcRadius(), 19.985, 1e-9);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        setBorderStyle(node, NodeBorderStyle(c.style));
        map.validateElementStates();
        EXPECT_EQ(node->sizedBorderStyle(), quint64(c.style));
        EXPECT_NEAR(node->size().width(), c.width, 1e-4);
        EXPECT_NEAR(node->size().height(), c.height, 1e-4);
        EXPECT_EQ(node->requiredSize(), node->size());
    }
    setBorderStyle(node, BorderParallelogram);
    map.validateElementStates();
    EXPECT_NEAR(node->borderShapeInset(), 39.97 / 4, 1e-9);

    // Without border, a baseline-connected map makes the topic one point higher.
    map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
    map.style()->setConnectionStyle(ConnectionBaseline);
    setBorderStyle(node, BorderNone);
    node->includeNodeUpdateState(NodeUpdateSize);
    map.validateElementStates();
    EXPECT_EQ(node->size(), QSizeF(40, 22));
}

// A borderless topic is a point higher where parent lines meet the text's baseline: however the
// map's connection style changes, the topic takes the height a reopened map gives it, where it
// kept the height of the old style and the layout below it shifted on the next reopen.
TEST_F(NodeSizing, ABorderlessTopicFollowsEveryChangeOfTheConnectionStyle) {
    StyleManager *styles = StyleManager::styleManager();
    const struct {
        const char *what;
        std::function<void()> change;
        double height;
    } steps[] = {
        {"baseline chosen", [&] { map.changeConnectionStyle(ConnectionBaseline); }, 22},
        {"centred chosen", [&] { map.changeConnectionStyle(ConnectionCentered); }, 21},
        {"left and right chosen", [&] { map.changeConnectionStyle(ConnectionLeftRight); }, 21},
        {"baseline chosen again", [&] { map.changeConnectionStyle(ConnectionBaseline); }, 22},
        {"back to the sheet's own",
         [&] { map.clearMapStyleCustomizationAspects(MindMapStyleBase::ConnectionStyleBit); }, 21},
        {"a sheet meeting the baseline",
         [&] { map.setStyleSheet(styles->getStyleOnKey(QStringLiteral("system.natural-gray-scale"), false)); },
         22},
        {"a sheet meeting the centres",
         [&] { map.setStyleSheet(styles->getStyleOnKey(QStringLiteral("system.gray-scale"), false)); }, 21},
    };
    MindMapNode *node = topic();
    setBorderStyle(node, BorderNone);
    map.validateElementStates();
    ASSERT_EQ(map.connectionStyle(), ConnectionCentered);
    ASSERT_EQ(node->size(), QSizeF(40, 21));
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        map.validateElementStates();
        EXPECT_EQ(node->size(), QSizeF(40, step.height));
    }
}

TEST_F(NodeSizing, MinimumSizesAndTheSquareCircle) {
    MindMapNode *node = topic();
    setBorderStyle(node, BorderCircle);
    node->style()->setPropCustomized(NodeStyle::MinWidthBit, true);
    node->style()->setMinWidth(100);
    map.validateElementStates();
    // The minimum width wins, and the circle stays square.
    EXPECT_EQ(node->size(), QSizeF(100, 100));
    EXPECT_NEAR(node->requiredSize().width(), 59.035342, 1e-4);

    // An arrow's inset follows a larger minimum height.
    node->style()->setMinWidth(0);
    node->style()->setPropCustomized(NodeStyle::MinHeightBit, true);
    node->style()->setMinHeight(80);
    setBorderStyle(node, BorderRightArrow);
    map.validateElementStates();
    EXPECT_DOUBLE_EQ(node->borderShapeInset(), 20);
    EXPECT_NEAR(node->size().width(), 58.2 + 40, 1e-9);
    EXPECT_DOUBLE_EQ(node->size().height(), 80);
    EXPECT_NEAR(node->requiredSize().height(), 39.97, 1e-9);
}

TEST_F(NodeSizing, EmptyTextPictureAndDateRows) {
    // An empty topic is as high as one empty line.
    MindMapNode *empty = topic(QString());
    setBorderStyle(empty, BorderRoundRect);
    map.validateElementStates();
    EXPECT_EQ(empty->textSize(), QSizeF(30, 17));
    EXPECT_TRUE(empty->displayText().isEmpty());
    EXPECT_TRUE(empty->showsOnlyDate());

    // Only a picture 100 x 80: no empty line, no gap, no 0.41 m.
    MindMapNode *picture = topic(QString());
    setBorderStyle(picture, BorderRoundRect);
    picture->setEmbeddedImageName(QString(40, QLatin1Char('a')));
    picture->embeddedImage()->setSize(QSizeF(100, 80));
    map.validateElementStates();
    EXPECT_TRUE(picture->isTextCollapsed());
    EXPECT_EQ(picture->textSize(), QSizeF(0, 0));
    EXPECT_NEAR(picture->size().width(), 100 + kPadW + 3, 1e-9);
    EXPECT_DOUBLE_EQ(picture->size().height(), 96);

    // Only a date: the date line (text 80 x 17 plus a 17-wide calendar icon and a gap of 4).
    MindMapNode *dated = topic(QString());
    setBorderStyle(dated, BorderRoundRect);
    const QDateTime date(QDate(2024, 3, 9), QTime(12, 0));
    dated->setDate(date);
    map.validateElementStates();
    EXPECT_EQ(dated->dateText(), sharedDateFormatter().stringFromDate(date));
    EXPECT_EQ(dated->dateTextSize(), QSizeF(80 + 4 + 17, 17));
    EXPECT_TRUE(dated->showsOnlyDate());
    EXPECT_NEAR(dated->size().height(), 17 + 4 + kPadH, 1e-9);
    EXPECT_NEAR(dated->size().width(), 101 + kPadW + 3, 1e-9);

    // Picture and date: one gap between them, none below.
    dated->setEmbeddedImageName(QString(40, QLatin1Char('b')));
    dated->embeddedImage()->setSize(QSizeF(100, 80));
    map.validateElementStates();
    EXPECT_DOUBLE_EQ(dated->size().height(), 80 + 4 + 17 + 16);

    // Text, picture and date: gaps after the picture and after the text.
    dated->setText(QStringLiteral("abcd"), TextFormatPlain);
    map.validateElementStates();
    EXPECT_NEAR(dated->size().height(), 80 + 4 + 17 + 4 + 17 + kPadH, 1e-9);
    EXPECT_EQ(dated->validatedDateText(), dated->dateText());

    // Removing the date empties the cached text.
    dated->setDate(QDateTime());
    map.validateElementStates();
    EXPECT_EQ(dated->dateText(), "");
    EXPECT_EQ(dated->dateTextSize(), QSizeF(0, 0));
}

TEST_F(NodeSizing, CheckboxIconLinkAndMemoWidenTheTextRow) {
    MindMapNode *node = topic();
    setBorderStyle(node, BorderRectangle);
    map.validateElementStates();
    const double bare = node->size().width();
    struct Step {
        const char *name;
        std::function<void()> apply;
        double rowWidth, rowHeight;
    } steps[] = {
        {"checkbox", [&] { node->setCheckboxMode(CheckboxCheck); }, 32 + 23, 17},
        {"icon 20 x 20", [&] { node->setIconName(QStringLiteral("ic_flag")); }, 32 + 23 + 25, 20},
        {"link", [&] { node->linkToURL(QStringLiteral("https://example.org")); }, 32 + 23 + 25 + 21, 20},
        {"voice memo", [&] { node->setVoiceMemo(QStringLiteral("memo.m4a")); }, 32 + 23 + 25 + 21 + 21, 20},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        map.validateElementStates();
        EXPECT_TRUE(node->hasTextAdornments());
        EXPECT_EQ(node->calculateTextContentSize(), QSizeF(step.rowWidth, step.rowHeight));
        EXPECT_NEAR(node->size().width(), bare + step.rowWidth - 32, 1e-9);
    }
    // A progress change only repaints; the size stays.
    const QSizeF size = node->size();
    node->setProgress(50);
    EXPECT_EQ(node->updateState(), quint64(NodeUpdateAppearance));
    map.validateElementStates();
    EXPECT_EQ(node->size(), size);
}

TEST_F(NodeSizing, OneRepaintRequestPerBurst) {
    MindMapNode *node = topic();
    RecordingEditor editor;
    map.setNodeEditor(&editor);
    node->includeNodeUpdateState(NodeUpdateSize);
    node->includeNodeUpdateState(NodeUpdateSize);
    EXPECT_EQ(editor.calls.count("changed"), 1);
    map.validateElementStates();
    editor.clear();
    node->includeNodeUpdateState(NodeUpdateDisplayText);
    node->includeNodeUpdateState(NodeUpdateSize); // added silently
    EXPECT_EQ(editor.calls.count("changed"), 1);
    EXPECT_EQ(node->updateState(), quint64(NodeUpdateDisplayText | NodeUpdateSize));
    map.setNodeEditor(nullptr);
}

TEST_F(NodeSizing, DisplayTextFollowsTheFormat) {
    MindMapNode *node = topic();
    node->setText(QStringLiteral("**bold** text"), TextFormatMarkdown);
    map.validateElementStates();
    EXPECT_EQ(node->displayText().string(), "bold text");
    EXPECT_EQ(node->textSize(), QSizeF(9 * 8, 17));
    node->setText(QStringLiteral("**bold** text"), TextFormatPlain);
    map.validateElementStates();
    EXPECT_EQ(node->displayText().string(), "**bold** text");
    // Two lines: the text size grows by a line.
    node->setText(QStringLiteral("ab\ncd"), TextFormatPlain);
    map.validateElementStates();
    EXPECT_EQ(node->textSize(), QSizeF(30, 34)); // at least the minimum box wide
    // The alignment of the style reaches the display text.
    node->style()->setPropCustomized(NodeStyle::AlignmentBit, true);
    node->style()->setAlignment(AlignLeft);
    node->includeNodeUpdateState(NodeUpdateDisplayText);
    map.validateElementStates();
    EXPECT_EQ(node->displayTextAlignment(), Qt::AlignLeft);
}

TEST_F(NodeSizing, OutlineNumbersWithOneCentralTheme) {
    MindMapNode *root = topic(QStringLiteral("root"));
    QList<MindMapNode *> branches;
    for (int i = 0; i < 3; ++i)
        branches << topic(QStringLiteral("b"), root);
    topic(QStringLiteral("x"), branches[2]);
    MindMapNode *target = topic(QStringLiteral("y"), branches[2]);
    map.validateElementStates();
    EXPECT_FALSE(root->hasAutoNumberPath());
    EXPECT_EQ(root->validatedAutoNumberPath(), "");
    EXPECT_EQ(branches[1]->validatedAutoNumberPath(), "2");
    EXPECT_EQ(target->validatedAutoNumberPath(), "3.2");
    EXPECT_EQ(target->calcAutoNumberPath(), "3.2");

    // Numbering off: the badge is 2 wide but takes no room in the text row.
    EXPECT_DOUBLE_EQ(target->autoNumberIconSize().width(), 2);
    EXPECT_DOUBLE_EQ(target->autoNumberIconSize().height(), 16);
    EXPECT_EQ(target->calculateTextContentSize(), QSizeF(30, 17));

    // Inside: the badge holds the measured number and widens the row.
    map.setAutoNumberStyle(AutoNumberInside);
    map.validateElementStates();
    EXPECT_EQ(target->autoNumberTextSize(), QSizeF(24, 17));
    EXPECT_EQ(target->calculateTextContentSize(), QSizeF(30 + 26 + 5, 17));

    // Moving the first branch behind the others renumbers the whole branch.
    root->moveChildFromIndex(2, 0);
    EXPECT_EQ(target->validatedAutoNumberPath(), "1.2");
    map.validateElementStates();
    EXPECT_EQ(branches[0]->validatedAutoNumberPath(), "2");
}

TEST_F(NodeSizing, OutlineNumbersWithThreeCentralThemes) {
    QList<MindMapNode *> roots;
    for (int i = 0; i < 3; ++i)
        roots << topic(QStringLiteral("root"));
    MindMapNode *branch = topic(QStringLiteral("b"), roots[1]);
    topic(QStringLiteral("c"), branch);
    MindMapNode *target = topic(QStringLiteral("d"), branch);
    map.invalidateAutoNumberPaths(); // the roots numbered before the third theme existed
    map.validateElementStates();
    EXPECT_TRUE(roots[0]->hasAutoNumberPath());
    EXPECT_EQ(roots[0]->validatedAutoNumberPath(), "1");
    EXPECT_EQ(roots[2]->validatedAutoNumberPath(), "3");
    EXPECT_EQ(branch->validatedAutoNumberPath(), "2.1");
    EXPECT_EQ(target->validatedAutoNumberPath(), "2.1.2");
    EXPECT_EQ(target->calcAutoNumberPath(), "2.1.2");
}

TEST_F(NodeSizing, DefaultWrap) {
    // 75 characters: 600 x 17, ratio 35: n / 30 = 1, so 1.2 / 3 x 600 = 240.
    const QString line = QStringLiteral("word ").repeated(15);
    MindMapNode *node = topic(line);
    ASSERT_EQ(node->textSize(), QSizeF(600, 17));
    node->applyDefaultWrap();
    map.validateElementStates();
    EXPECT_TRUE(node->text().contains(QLatin1Char('\n')));
    EXPECT_LE(node->textSize().width(), 240);

    // No space, or a short text: nothing happens unless forced.
    MindMapNode *solid = topic(QStringLiteral("x").repeated(80));
    solid->applyDefaultWrap();
    EXPECT_FALSE(solid->text().contains(QLatin1Char('\n')));
    MindMapNode *shortText = topic(QStringLiteral("ab cd"));
    shortText->applyDefaultWrap();
    EXPECT_EQ(shortText->text(), "ab cd");

    // The interactive wrap state lives between start and end.
    EXPECT_FALSE(node->isWordWrapping());
    EXPECT_EQ(node->maxWrapWidth(), qint64(node->textSize().width()));
    node->wordWrappingStarted();
    EXPECT_TRUE(node->isWordWrapping());
    node->setWrapWidth(100000);
    map.validateElementStates();
    EXPECT_FALSE(node->text().contains(QLatin1Char('\n')));
    node->wordWrappingEnded();
    EXPECT_FALSE(node->isWordWrapping());
}

TEST(NodeFonts, StyleSheetFontAndCustomFontWithDejaVu) {
    const QFont base = dejaVu(14);
    StyleSheet::changeStyleSheetFonts(dejaVu(20), base, base, std::nullopt, std::nullopt);
    MindMap map;
    map.newMindMap(QString(), false);
    MindMapNode *root = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *child = map.addNode(root, QPointF(100, 0));
    child->setText(QStringLiteral("Hello"), TextFormatPlain);
    map.validateElementStates();
    ASSERT_TRUE(child->font());
    EXPECT_EQ(*child->font(), base);
    EXPECT_EQ(*child->styleSheetFont(), base);
    // The minimum text box is the line height of a sample text, square.
    const double line = TextSizeCalculator::instance().sizeForText(QStringLiteral("Wyg"), base).height();
    EXPECT_EQ(child->minTextSize(), QSizeF(line, line));
    EXPECT_NEAR(child->halfRoundArcRadius(), (child->minTextSize().height() * 1.41 + 16) / 2, 1e-9);
    const QSizeF measured = child->calcTextSize(QStringLiteral("Hello"));
    EXPECT_EQ(child->textSize().width(), qMax(measured.width(), child->minTextSize().width()));

    // A custom font size derives from the style sheet's font and grows the text.
    const double before = child->textSize().width();
    child->style()->changeFontSize(28, child->getFontStyle(), child->getFontSize());
    map.validateElementStates();
    ASSERT_TRUE(child->font());
    EXPECT_EQ(child->font()->family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(child->font()->pointSizeF(), 28);
    EXPECT_EQ(child->getFontSize(), 28);
    EXPECT_GT(child->textSize().width(), 1.8 * before);

    // A new style-sheet font reaches every topic at the next validation.
    StyleSheet::changeStyleSheetFonts(dejaVu(20), dejaVu(18), dejaVu(18), std::nullopt, std::nullopt);
    EXPECT_TRUE(child->updateState() & NodeUpdateFont);
    EXPECT_FALSE(root->updateState() & NodeUpdateFont); // its font did not change
    map.validateElementStates();
    EXPECT_EQ(*child->styleSheetFont(), dejaVu(18));
    StyleSheet::restoreDefaultFonts();
}

// On a machine without the sheet's font family (the offscreen platform always:
// its system font is an alias, no database family) the style's bold, italic and
// size must still reach the font that is measured and drawn.
TEST(NodeFonts, CustomFontStyleAndSizeReachTheFallbackSheetFont) {
    StyleSheet::restoreDefaultFonts();
    MindMap map;
    map.newMindMap(QString(), false);
    MindMapNode *root = map.addNode(nullptr, QPointF(0, 0));
    MindMapNode *branch = map.addNode(root, QPointF(100, 0));
    MindMapNode *child = map.addNode(branch, QPointF(200, 0)); // a sub-branch: regular sheet font
    child->setText(QStringLiteral("Hello world"), TextFormatPlain);
    map.validateElementStates();
    ASSERT_TRUE(child->font());
    ASSERT_FALSE(child->font()->bold());
    const QFont before = *child->font();
    const QSizeF sizeBefore = child->textSize();

    child->style()->changeFontSize(28, child->getFontStyle(), child->getFontSize());
    child->style()->changeFontStyleAspect(FontStyleBold, true, child->getFontStyle(), child->getFontSize());
    child->style()->changeFontStyleAspect(FontStyleItalic, true, child->getFontStyle(), child->getFontSize());
    map.validateElementStates();
    ASSERT_TRUE(child->font());
    const QFont after = *child->font();
    EXPECT_EQ(after.family(), before.family());
    EXPECT_DOUBLE_EQ(after.pointSizeF(), 28);
    EXPECT_GE(after.weight(), QFont::Bold);
    EXPECT_TRUE(after.italic());
    EXPECT_TRUE(QFontInfo(after).bold());
    EXPECT_TRUE(QFontInfo(after).italic());
    EXPECT_GT(child->textSize().height(), 1.7 * sizeBefore.height());
    EXPECT_GT(child->textSize().width(), 1.8 * sizeBefore.width());

    // A free text's label font takes the same path.
    MindMapText *label = root->addText();
    label->style()->setPropCustomized(TextStyle::FontBit, true);
    label->style()->setFontStyle(FontStyleBold);
    label->style()->setFontScale(2.0);
    label->validateState();
    ASSERT_TRUE(label->font());
    EXPECT_DOUBLE_EQ(label->font()->pointSizeF(), 28);
    EXPECT_GE(label->font()->weight(), QFont::Bold);
}
