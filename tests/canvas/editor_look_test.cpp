// How the in-place editor looks and where it sits: pixel probes of the grabbed canvas.
#include "editor_fixture.h"

#include <QImage>
#include <QScopeGuard>

#include "canvas/inplace_editor_border.h"
#include "canvas/spelling_service.h"
#include "canvas/text_view_spell_options.h"

namespace quorvix {
namespace {

using test::EditorTest;

bool near(const QColor &a, const QColor &b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(EditorTest, TheEditorSitsOnTheTopicInItsFillColour) {
    const QColor fill(40, 120, 200);
    a->setCustomFillColor(Color::fromQColor(fill), std::nullopt, Color::fromQColor(Qt::white));
    map->validateElementStates();
    map->setSelectedElement(a);
    map->editText();
    ASSERT_TRUE(editor->isInplaceEditing());
    QApplication::processEvents();
    const QRect frame = editor->editingView()->geometry();
    // Centred on the topic.
    EXPECT_NEAR(frame.center().x(), at(a->location()).x(), 2);
    EXPECT_NEAR(frame.center().y(), at(a->location()).y(), 2);
    const QImage picture = editor->grab().toImage();
    if (qEnvironmentVariableIsSet("QUORVIX_SAVE_PICTURES"))
        picture.save(QStringLiteral("/tmp/inplace_editor.png"));
    const int m = editor->editingView()->margin();
    // Inside the frame's border, left of the text: the topic's fill.
    const QPoint inside = frame.topLeft() + QPoint(m / 2 + 2, frame.height() / 2);
    EXPECT_TRUE(near(picture.pixelColor(inside), fill)) << picture.pixelColor(inside).name().toStdString();
    // The canvas outside the frame is not the fill.
    EXPECT_FALSE(near(picture.pixelColor(frame.topLeft() - QPoint(4, 4)), fill));
}

TEST_F(EditorTest, AMisspelledWordIsUnderlinedInRed) {
    if (!SpellingService::instance().hasDictionary())
        GTEST_SKIP() << "no dictionary installed";
    TextViewSpellOptions::instance().setContinuousSpellCheckEnabled(true);
    map->setSelectedElement(b);
    map->editText();
    editorText()->selectAll();
    type(QStringLiteral("good wrongg"));
    QApplication::processEvents();
    const QImage picture = editor->grab().toImage();
    if (qEnvironmentVariableIsSet("QUORVIX_SAVE_PICTURES"))
        picture.save(QStringLiteral("/tmp/inplace_editor_spelling.png"));
    const QRect frame = editor->editingView()->geometry();
    auto redPixels = [&](int x0, int x1) {
        int red = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = frame.top(); y <= frame.bottom(); ++y) {
                const QColor c = picture.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    // The second word, in the right half of the text, is underlined; the first is not.
    EXPECT_GT(redPixels(frame.center().x(), frame.right()), 3);
    EXPECT_EQ(redPixels(frame.left(), frame.center().x() - 12), 0);
}

// The view of an edit is kept for the next one: a second new topic's editor shows as the first.
TEST_F(EditorTest, ASecondNewTopicsEditorLooksAsTheFirst) {
    // A steady caret, whatever the time between the two pictures.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restoreFlash = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    auto grabTab = [&] {
        map->setSelectedElement(a);
        editor->setFocus();
        key(Qt::Key_Tab);
        QApplication::processEvents();
        return editor->grab().toImage();
    };
    const QImage first = grabTab();
    ASSERT_TRUE(editor->isInplaceEditing());
    InplaceEditingView *view = editor->editingView();
    key(Qt::Key_Escape);
    QApplication::processEvents();
    const QImage second = grabTab();
    ASSERT_EQ(editor->editingView(), view);
    if (qEnvironmentVariableIsSet("QUORVIX_SAVE_PICTURES")) {
        first.save(QStringLiteral("/tmp/inplace_editor_first.png"));
        second.save(QStringLiteral("/tmp/inplace_editor_second.png"));
    }
    EXPECT_EQ(first, second);
}

struct Placement {
    const char *name;
    double viewX;     // where the topic's centre is shown
    const char *text; // its text
    int expectLeft;   // -1: not checked
    int expectRight;  // right edge (exclusive); -1: not checked
    int expectWidth;  // -1: not checked
};

// Shows the element's centre at a fixed view point of a 300 x 200 canvas.
class FixedDelegate : public InplaceEditorDelegate {
public:
    QPointF shownAt;
    int stops = 0;
    void stopEditing(int) override { ++stops; }
    QPointF mapToViewSpace(const QPointF &) const override { return shownAt; }
};

class EditorPlacementTest : public EditorTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(EditorPlacementTest, TheEditorStaysAMarginInsideTheCanvas) {
    const Placement &p = GetParam();
    QWidget canvas;
    canvas.resize(300, 200);
    MindMapNode *node = topic(nullptr, p.text, {0, -200});
    map->validateElementStates();
    FixedDelegate delegate;
    delegate.shownAt = QPointF(p.viewX, 100);
    auto *view = new InplaceEditingView(&delegate, node, 1.0, &canvas);
    view->adjustFrameToText();
    const QRect frame = view->geometry();
    EXPECT_EQ(view->margin(), 12);
    if (p.expectLeft >= 0) {
        EXPECT_EQ(frame.left(), p.expectLeft);
    }
    if (p.expectRight >= 0) {
        EXPECT_EQ(frame.left() + frame.width(), p.expectRight);
    }
    if (p.expectWidth >= 0) {
        EXPECT_EQ(frame.width(), p.expectWidth);
    }
    EXPECT_EQ(frame.width() % 2, 0);
    EXPECT_EQ(frame.height() % 2, 0);
    // In the middle, the frame is centred on the element.
    if (p.expectLeft < 0 && p.expectRight < 0) {
        EXPECT_NEAR(frame.center().x(), p.viewX, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EditorPlacementTest,
    ::testing::Values(Placement{"right", 290, "Near the right edge", -1, 288, -1},
                      Placement{"left", 10, "Near the left edge", 12, -1, -1},
                      Placement{"middle", 150, "Middle", -1, -1, -1},
                      Placement{
                          "wide", 150,
                          "A text much wider than the whole canvas is shrunk to the canvas less the margins",
                          12, 288, 276}),
    [](const ::testing::TestParamInfo<Placement> &info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvix
