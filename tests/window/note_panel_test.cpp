// The Note tab on real widgets: committing typed notes as one step, their
// format, reloading, the view's own undo, the font size and the colours of another appearance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextCursor>

#include "canvas/text_view_ex.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/note/embedded_note_panel_controller.h"
#include "window/outliner/outliner_view_controller.h"
#include "window_fixture.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

class NotePanelTest : public test::WindowTest {
protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        UserDefaults::standardUserDefaults().removeObjectForKey(EmbeddedNotePanelController::FontSizeKey);
    }
    void TearDown() override {
        test::WindowTest::TearDown();
        UserDefaults::standardUserDefaults().removeObjectForKey(EmbeddedNotePanelController::FontSizeKey);
    }
    EmbeddedNotePanelController *openNote() {
        openMain();
        main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Note);
        auto *note =
            dynamic_cast<EmbeddedNotePanelController *>(main->inspectorPanel(InspectorTabIdentifier::Note));
        EXPECT_NE(note, nullptr);
        QApplication::setActiveWindow(main->window());
        return note;
    }
    MindMap *map() { return mainDocument.map.get(); }
    MindMapNode *topic(int i) { return map()->centralThemes().first()->children()[i].get(); }
    // Types at the end of the note, as a user does.
    static void typeInto(EmbeddedNotePanelController *note, const QString &text) {
        note->noteMemo()->setFocus(Qt::OtherFocusReason);
        note->noteMemo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(note->noteMemo(), text);
    }
};

TEST_F(NotePanelTest, TypingThenSelectingAnotherTopicCommitsOneStepAndShowsTheNextNote) {
    topic(1)->setNote(QStringLiteral("Second note"), TextFormatPlain);
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(0));
    EXPECT_TRUE(note->isEnabled());
    EXPECT_FALSE(note->noteMemo()->isReadOnly());
    typeInto(note, QStringLiteral("Typed"));
    EXPECT_TRUE(note->isModified());
    const int before = mainDocument.undoSteps.undoCount();
    map()->setSelectedNode(topic(1));
    EXPECT_EQ(topic(0)->note(), QStringLiteral("Typed"));
    EXPECT_EQ(topic(0)->noteFormat(), TextFormatPlain);
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), before + 1);
    EXPECT_EQ(mainDocument.undoSteps.undoActionName(), localizedString(QStringLiteral("action_edit_note")));
    EXPECT_EQ(note->noteMemo()->toPlainText(), QStringLiteral("Second note"));
    // Undo in the view stops at the load.
    EXPECT_FALSE(note->noteMemo()->document()->isUndoAvailable());
    typeInto(note, QStringLiteral("!"));
    note->noteMemo()->undo();
    EXPECT_EQ(note->noteMemo()->toPlainText(), QStringLiteral("Second note"));
    EXPECT_FALSE(note->noteMemo()->document()->isUndoAvailable());
}

// An empty note reads "Note" (the View menu's item is "Show Note").
TEST_F(NotePanelTest, AnEmptyNoteShowsNoteAsItsPlaceholder) {
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(0));
    EXPECT_EQ(note->noteMemo()->placeholder(), QStringLiteral("Note"));
}

TEST_F(NotePanelTest, FocusLossHidingTheTabAndClosingTheWindowCommit) {
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(0));
    typeInto(note, QStringLiteral("By focus"));
    main->mindMapView()->setFocus(Qt::OtherFocusReason);
    ASSERT_EVENTUALLY(topic(0)->note() == QStringLiteral("By focus"));
    EXPECT_GE(mainDocument.commitCalls, 1);

    typeInto(note, QStringLiteral(" and hiding"));
    main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Outline);
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(topic(0)->note(), QStringLiteral("By focus and hiding"));
    EXPECT_TRUE(note->noteMemo()->toPlainText().isEmpty());
    // Hidden, selection changes load nothing; shown again, the selected topic's note is there.
    map()->setSelectedNode(topic(1));
    map()->setSelectedNode(topic(0));
    EXPECT_TRUE(note->noteMemo()->toPlainText().isEmpty());
    main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Note);
    EXPECT_EQ(note->noteMemo()->toPlainText(), QStringLiteral("By focus and hiding"));

    typeInto(note, QStringLiteral(" and closing"));
    main->window()->close();
    EXPECT_EQ(topic(0)->note(), QStringLiteral("By focus and hiding and closing"));
}

TEST_F(NotePanelTest, BoldIsStoredAsMarkupAndPlainTextAsPlainEvenAfterMarkdown) {
    topic(1)->setNote(QStringLiteral("**was markdown**"), TextFormatMarkdown);
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(0));
    typeInto(note, QStringLiteral("bold"));
    note->noteMemo()->selectAll();
    note->noteMemo()->toggleBoldFontStyle();
    map()->setSelectedNode(topic(1));
    EXPECT_EQ(topic(0)->noteFormat(), TextFormatRich);
    EXPECT_NE(topic(0)->note(), QStringLiteral("bold"));
    typeInto(note, QStringLiteral("!"));
    map()->setSelectedNode(topic(2));
    EXPECT_EQ(topic(1)->noteFormat(), TextFormatPlain);
    EXPECT_EQ(topic(1)->note(), QStringLiteral("**was markdown**!"));
    // The bold note comes back bold.
    map()->setSelectedNode(topic(0));
    QTextCursor cursor(note->noteMemo()->document());
    cursor.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(NotePanelTest, AnOutsideChangeReloadsAndOurOwnCommitDoesNot) {
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(0));
    topic(0)->setNote(QStringLiteral("From the dialog"), TextFormatPlain);
    EXPECT_EQ(note->noteMemo()->toPlainText(), QStringLiteral("From the dialog"));
    EXPECT_FALSE(note->isModified());
    // Read-only: grey and not editable; nothing is committed.
    note->setReadOnly(true);
    EXPECT_TRUE(note->noteMemo()->isReadOnly());
    EXPECT_EQ(note->noteMemo()->palette().color(QPalette::Base), QColor::fromRgbF(0.9, 0.9, 0.9));
    note->setReadOnly(false);
    // A focused element that is not a topic: emptied and disabled, in the disabled grey.
    map()->setSelectedElement(nullptr);
    EXPECT_FALSE(note->isEnabled());
    EXPECT_EQ(note->noteMemo()->palette().color(QPalette::Base), QColor::fromRgbF(0.7, 0.7, 0.7));
}

TEST_F(NotePanelTest, TheFontSizeIsOfferedWhenWritableAndSurvivesARestart) {
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(0));
    QMenu menu;
    note->addFontSizeMenu(&menu);
    QMenu *sizes = menu.findChild<QMenu *>(QStringLiteral("noteFontSizeMenu"));
    ASSERT_NE(sizes, nullptr);
    ASSERT_EQ(sizes->actions().size(), 11);
    EXPECT_TRUE(sizes->actions().first()->isChecked());
    EXPECT_EQ(sizes->actions()[4]->text(), QChar(0x200E) + QStringLiteral("12"));
    sizes->actions()[4]->trigger();
    EXPECT_EQ(note->fontSize(), 12);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(EmbeddedNotePanelController::FontSizeKey),
              12);
    EXPECT_FALSE(note->isModified());

    test::FakeWindowDocument other;
    EmbeddedNotePanelController restarted(nullptr);
    EXPECT_EQ(restarted.fontSize(), 12);
    EXPECT_EQ(restarted.noteMemo()->font().pointSize(), 12);
    // Disabled, the menu gets nothing.
    QMenu none;
    restarted.addFontSizeMenu(&none);
    EXPECT_TRUE(none.actions().isEmpty());
}

// The note typed just before the window closes is saved by the close; the view losing the focus
// while the window is torn down afterwards is no edit: nothing more is committed then.
TEST_F(NotePanelTest, TheNoteTypedJustBeforeCloseIsSavedAndTheTeardownCommitsNothing) {
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(2));
    typeInto(note, QStringLiteral("Last words"));
    ASSERT_TRUE(note->noteMemo()->hasFocus());
    main->window()->close();
    EXPECT_EQ(topic(2)->note(), QStringLiteral("Last words"));
    const int commits = mainDocument.commitCalls;
    const int steps = mainDocument.undoSteps.undoCount();
    main.reset();
    EXPECT_EQ(mainDocument.commitCalls, commits);
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), steps);
    EXPECT_EQ(topic(2)->note(), QStringLiteral("Last words"));
}

// Another appearance chosen while the window shows: the note and the outline take the base colour
// of its palette, as the text they draw does, where they kept the old one (light grey text on a
// white list after a change to dark, dark text on a black list after the change back).
TEST_F(NotePanelTest, TheNoteAndTheOutlineTakeTheBaseOfAnotherAppearance) {
    EmbeddedNotePanelController *note = openNote();
    map()->setSelectedNode(topic(0));
    const auto outliner = [this] {
        main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Outline);
        return dynamic_cast<OutlinerViewController *>(main->inspectorPanel(InspectorTabIdentifier::Outline));
    };
    ASSERT_NE(outliner(), nullptr);
    const QPalette platform = QApplication::palette();
    const struct {
        const char *name;
        QPalette palette;
        bool dark;
    } cases[] = {{"dark", QPalette(QColor(40, 40, 40)), true},
                 {"light", QPalette(QColor(236, 236, 236)), false},
                 {"dark again", QPalette(QColor(40, 40, 40)), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Changed while the outline shows and the note waits in its hidden tab.
        QApplication::setPalette(c.palette);
        QApplication::processEvents();
        const QColor base = QApplication::palette().color(QPalette::Base);
        EXPECT_EQ(outliner()->outlineView()->palette().color(QPalette::Base), base);
        EXPECT_EQ(outliner()->adapter()->darkMode(), c.dark);
        main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Note);
        EXPECT_EQ(note->noteMemo()->palette().color(QPalette::Base), base);
        // The states keep their own colours under the new palette: read-only grey in the light.
        note->setReadOnly(true);
        EXPECT_EQ(note->noteMemo()->palette().color(QPalette::Base),
                  c.dark ? base : QColor::fromRgbF(0.9, 0.9, 0.9));
        note->setReadOnly(false);
        ASSERT_NE(outliner(), nullptr);
    }
    QApplication::setPalette(platform);
}

} // namespace
