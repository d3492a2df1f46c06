// The whole-map spell check over a small fixture with misspellings in a plain topic, a bold run
// of a rich topic and a cross link's label.
#include "editor_fixture.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "canvas/mind_map_spell_checker.h"
#include "canvas/spelling_panel.h"
#include "canvas/spelling_service.h"
#include "model/cross_link.h"
#include "model/mind_map_text.h"

namespace quorvix {
namespace {

class SpellCheckTest : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (!SpellingService::instance().hasDictionary())
            GTEST_SKIP() << "no dictionary installed";
        a->setText(QStringLiteral("A speling misteak"), TextFormatPlain);
        // "bolld" is a bold run: offsets are those of the visible text.
        b->setText(QStringLiteral("\\*bolld\\* text"), TextFormatRich);
        link = map->addCrossLinkFromSource(a1, b);
        ASSERT_TRUE(link);
        label = link->addText();
        label->setText(QStringLiteral("labell"), TextFormatPlain);
        map->hideTopic(a1);
        map->validateElementStates();
        document.undo.removeAllActions();
        editor->setAutoFocusMode(2);
    }
    MindMapSpellChecker *checker() const { return editor->spellChecker(); }

    CrossLink *link = nullptr;
    MindMapText *label = nullptr;
};

TEST_F(SpellCheckTest, FindsInDocumentOrderAndCorrectsAsOneUndoStep) {
    editor->checkSpelling();
    ASSERT_TRUE(checker());
    EXPECT_TRUE(checker()->isBusy());
    EXPECT_EQ(editor->autoFocusMode(), 1);
    EXPECT_EQ(checker()->currentElement(), a);
    EXPECT_EQ(checker()->misspelled(), QStringLiteral("speling"));
    EXPECT_EQ(map->selectedElement(), a);
    ASSERT_TRUE(checker()->panel());
    EXPECT_TRUE(checker()->panel()->isVisible());
    EXPECT_EQ(checker()->panel()->misspelledWord(), QStringLiteral("speling"));

    // Change goes on right after the replacement, in the same text.
    checker()->panel()->replacementField()->setText(QStringLiteral("spelling"));
    checker()->panel()->changeButton()->click();
    EXPECT_EQ(a->text(), QStringLiteral("A spelling misteak"));
    checker()->panel()->findNextButton()->click();
    EXPECT_EQ(checker()->currentElement(), a);
    EXPECT_EQ(checker()->misspelled(), QStringLiteral("misteak"));
    editor->changeSpelling(QStringLiteral("mistake"));
    EXPECT_EQ(a->text(), QStringLiteral("A spelling mistake"));

    // The bold run of the rich topic: the text stays rich and the run bold.
    editor->checkSpelling();
    EXPECT_EQ(checker()->currentElement(), b);
    EXPECT_EQ(checker()->misspelled(), QStringLiteral("bolld"));
    editor->changeSpelling(QStringLiteral("bold"));
    map->validateElementStates();
    EXPECT_EQ(b->textFormat(), TextFormatRich);
    EXPECT_EQ(b->displayText().string(), QStringLiteral("bold text"));
    ASSERT_TRUE(b->displayText().attributesAt(0).font);
    EXPECT_TRUE(b->displayText().attributesAt(0).font->bold());
    EXPECT_FALSE(b->displayText().attributesAt(6).font && b->displayText().attributesAt(6).font->bold());

    // The cross link's label comes after every topic, and its hidden end is shown.
    editor->checkSpelling();
    EXPECT_EQ(checker()->currentElement(), label);
    EXPECT_EQ(map->selectedElement(), label);
    EXPECT_FALSE(a1->isHidden());

    // Ignoring it ends the check: the mode comes back and the panel closes.
    editor->ignoreSpelling(QStringLiteral("labell"));
    editor->checkSpelling();
    EXPECT_FALSE(checker()->isBusy());
    EXPECT_EQ(editor->autoFocusMode(), 2);
    EXPECT_FALSE(checker()->panel()->isVisible());

    // Three corrections, one step.
    EXPECT_EQ(document.undo.undoCount(), 1);
    EXPECT_EQ(document.undo.undoActionName(), QStringLiteral("Check Spelling"));
    const QString guid = a->guid();
    ASSERT_TRUE(document.undo.undo());
    MindMapNode *restoredA = map->nodeWithGuid(guid);
    ASSERT_TRUE(restoredA);
    EXPECT_EQ(restoredA->text(), QStringLiteral("A speling misteak"));
}

// A command between two corrections has its own step: the corrections after it form a step of
// their own, so one undo takes back only the last of them, never that command too.
TEST_F(SpellCheckTest, CorrectionsAfterAnotherCommandAreAStepOfTheirOwn) {
    const QString aGuid = a->guid(), a2Guid = a2->guid();
    editor->checkSpelling();
    ASSERT_EQ(checker()->misspelled(), QStringLiteral("speling"));
    editor->changeSpelling(QStringLiteral("spelling"));
    map->setSelectedElement(a2);
    map->applyCheckedState(CheckboxCheck, 100);
    ASSERT_EQ(document.undo.undoCount(), 2);
    editor->checkSpelling();
    ASSERT_TRUE(checker()->isBusy());
    ASSERT_EQ(checker()->misspelled(), QStringLiteral("misteak"));
    editor->changeSpelling(QStringLiteral("mistake"));
    ASSERT_EQ(a->text(), QStringLiteral("A spelling mistake"));
    EXPECT_EQ(document.undo.undoCount(), 3);
    EXPECT_EQ(document.undo.undoActionName(), QStringLiteral("Check Spelling"));

    ASSERT_TRUE(document.undo.undo());
    ASSERT_TRUE(map->nodeWithGuid(aGuid) && map->nodeWithGuid(a2Guid));
    EXPECT_EQ(map->nodeWithGuid(aGuid)->text(), QStringLiteral("A spelling misteak"));
    EXPECT_EQ(map->nodeWithGuid(a2Guid)->checkboxMode(), CheckboxCheck);
    ASSERT_TRUE(document.undo.undo());
    EXPECT_EQ(map->nodeWithGuid(a2Guid)->checkboxMode(), CheckboxNone);
    EXPECT_EQ(map->nodeWithGuid(aGuid)->text(), QStringLiteral("A spelling misteak"));
    ASSERT_TRUE(document.undo.undo());
    EXPECT_EQ(map->nodeWithGuid(aGuid)->text(), QStringLiteral("A speling misteak"));
}

TEST(SpellingPanelPlacement, BesideTheTargetOnTheScreen) {
    const QRect area(0, 0, 1280, 800);
    const QSize size(300, 240);
    struct Case {
        const char *where;
        QRect target;
        QPoint expected;
    };
    const QList<Case> cases = {
        {"room on the right", QRect(500, 300, 120, 40), QPoint(632, 199)},
        {"at the right edge", QRect(1100, 300, 120, 40), QPoint(788, 199)},
        {"wide, room below", QRect(100, 100, 1100, 40), QPoint(499, 152)},
        {"near the top", QRect(500, 0, 120, 30), QPoint(632, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const QRect placed = SpellingPanel::placedBeside(c.target, size, area);
        EXPECT_EQ(placed.topLeft(), c.expected);
        EXPECT_TRUE(area.contains(placed));
        EXPECT_FALSE(placed.intersects(c.target));
    }
    // Nowhere to go: at least on the screen.
    EXPECT_TRUE(area.contains(SpellingPanel::placedBeside(area, size, area)));
}

TEST_F(SpellCheckTest, ThePanelOpensBesideTheCheckedTopic) {
    editor->checkSpelling();
    ASSERT_EQ(checker()->currentElement(), a);
    SpellingPanel *panel = checker()->panel();
    ASSERT_TRUE(panel && panel->isVisible());
    const QRectF shown(editor->mapToViewSpace(a->bounds().topLeft()),
                       editor->mapToViewSpace(a->bounds().bottomRight()));
    const QRect topic(editor->mapToGlobal(shown.topLeft().toPoint()),
                      editor->mapToGlobal(shown.bottomRight().toPoint()));
    EXPECT_FALSE(panel->frameGeometry().intersects(topic))
        << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " topic " << topic.x() << ","
        << topic.y();
    if (QScreen *screen = QGuiApplication::screenAt(topic.center()))
        EXPECT_TRUE(screen->availableGeometry().contains(panel->geometry()));
}

TEST_F(SpellCheckTest, ClosingThePanelEndsTheCheckAndRestoresAutoFocus) {
    editor->setAutoFocusMode(3);
    editor->checkSpelling();
    EXPECT_EQ(editor->autoFocusMode(), 1);
    checker()->panel()->close();
    EXPECT_FALSE(checker()->isBusy());
    EXPECT_EQ(editor->autoFocusMode(), 3);
}

TEST_F(SpellCheckTest, LostPositionReadOnlyAndModifiedTextEndOrKeepTheCheck) {
    editor->checkSpelling();
    ASSERT_EQ(checker()->currentElement(), a);
    // Read-only: nothing changes, the check stays.
    editor->setReadOnly(true);
    editor->changeSpelling(QStringLiteral("spelling"));
    EXPECT_EQ(a->text(), QStringLiteral("A speling misteak"));
    EXPECT_TRUE(checker()->isBusy());
    editor->setReadOnly(false);

    // The text changed under the check: it ends.
    a->setText(QStringLiteral("A different text"), TextFormatPlain);
    editor->changeSpelling(QStringLiteral("spelling"));
    EXPECT_FALSE(checker()->isBusy());
    EXPECT_EQ(a->text(), QStringLiteral("A different text"));

    // The checked topic deleted: the check ends and Find Next starts again at the first topic.
    a->setText(QStringLiteral("A speling"), TextFormatPlain);
    editor->checkSpelling();
    ASSERT_EQ(checker()->currentElement(), a);
    map->setSelectedElement(a);
    map->deleteSelection();
    editor->changeSpelling(QStringLiteral("spelling"));
    EXPECT_FALSE(checker()->isBusy());
    editor->checkSpelling();
    EXPECT_EQ(checker()->currentElement(), b);
}

TEST_F(SpellCheckTest, SwitchingMapsEndsTheCheck) {
    editor->checkSpelling();
    ASSERT_TRUE(checker()->isBusy());
    editor->mindMapLoaded(MindMapLoadKind{});
    EXPECT_FALSE(checker()->isBusy());
    EXPECT_EQ(editor->autoFocusMode(), 2);
}

} // namespace
} // namespace quorvix
