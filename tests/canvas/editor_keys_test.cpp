// The editing canvas's keyboard commands and in-place text editing, driven with real key
// events on the canvas and its editor.
#include "editor_fixture.h"

#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>

#include "canvas/inplace_editor_border.h"
#include "model/markdown_settings_nexus.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"

namespace quorvix {
namespace {

using test::EditorTest;

TEST_F(EditorTest, TabReturnAndShiftReturnAddTopicsAndOpenThemForTyping) {
    map->setSelectedElement(a);
    key(Qt::Key_Tab);
    ASSERT_EQ(a->childCount(), 3);
    MindMapNode *child = a->childAtIndex(2);
    ASSERT_TRUE(editor->isInplaceEditing());
    EXPECT_EQ(editor->editingElement(), child);
    EXPECT_EQ(child->editingState(), 3);
    EXPECT_EQ(QApplication::focusWidget(), editorText());
    type(QStringLiteral("Child"));
    key(Qt::Key_Return);
    EXPECT_FALSE(editor->isInplaceEditing());
    EXPECT_EQ(child->text(), QStringLiteral("Child"));
    EXPECT_EQ(child->editingState(), 0);
    EXPECT_EQ(document.undo.undoCount(), 1);
    settle();

    // Return adds a sibling of the selected topic.
    key(Qt::Key_Return);
    ASSERT_EQ(a->childCount(), 4);
    type(QStringLiteral("Sibling"));
    key(Qt::Key_Return);
    EXPECT_EQ(a->childAtIndex(3)->text(), QStringLiteral("Sibling"));
    settle();

    // Shift+Return inserts a parent between the selected topic and its parent.
    map->setSelectedElement(b);
    editor->setFocus();
    key(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_NE(b->parent(), theme);
    EXPECT_EQ(b->parent()->parent(), theme);
    EXPECT_TRUE(editor->isInplaceEditing());
    key(Qt::Key_Return);
    settle();

    // Delete removes the selection; Ctrl+Backspace removes only the topic, its children move up.
    map->setSelectedElement(a1);
    editor->setFocus();
    key(Qt::Key_Delete);
    EXPECT_EQ(a->childCount(), 3);
    map->setSelectedElement(a);
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(a2->parent(), theme);

    // With nothing selected, Delete and Backspace leave no step and the map unchanged.
    map->setSelectedElement(nullptr);
    const int steps = document.undo.undoCount();
    const int changes = document.changes;
    for (const Qt::Key deleteKey : {Qt::Key_Delete, Qt::Key_Backspace})
        key(deleteKey);
    EXPECT_EQ(document.undo.undoCount(), steps);
    EXPECT_EQ(document.changes, changes);

    // Nothing on a read-only canvas.
    editor->setReadOnly(true);
    map->setSelectedElement(b);
    const qsizetype all = map->nodes().size();
    key(Qt::Key_Tab);
    key(Qt::Key_Delete);
    EXPECT_EQ(map->nodes().size(), all);
    EXPECT_FALSE(editor->isInplaceEditing());
    map->editText();
    EXPECT_FALSE(editor->isInplaceEditing());
}

// How an edit of a new or existing topic ends: its text, whether the topic stays, and the undo steps.
TEST_F(EditorTest, StopReasonsDecideTextTopicAndUndoStep) {
    struct Case {
        const char *name;
        bool newChild;     // a new child of A (else the existing topic A)
        const char *typed; // typed before ending (null: nothing)
        int end;           // 0 Escape, 1 click elsewhere, 2 Return
        bool kept;
        const char *text; // the topic's text afterwards (when kept)
        int undoSteps;
    } cases[] = {
        {"escape on a new child", true, "xyz", 0, false, "", 0},
        {"click away from an empty new child", true, nullptr, 1, false, "", 0},
        {"click away from a typed new child", true, "Typed", 1, true, "Typed", 1},
        {"return on an empty new child", true, nullptr, 2, true, "", 1},
        {"return on an unchanged topic", false, nullptr, 2, true, "A", 1},
        {"escape on an existing topic", false, "zzz", 0, true, "A", 1},
        {"return on a changed topic (typing goes to the end)", false, "New", 2, true, "ANew", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MindMapNode *target = a;
        if (c.newChild) {
            map->setSelectedElement(a);
            key(Qt::Key_Tab);
            target = a->childAtIndex(a->childCount() - 1);
        } else {
            map->setSelectedElement(a);
            map->editText();
        }
        ASSERT_TRUE(editor->isInplaceEditing());
        std::weak_ptr<MindMapElement> alive = target->weak_from_this();
        if (c.typed)
            type(QString::fromLatin1(c.typed));
        if (c.end == 0)
            key(Qt::Key_Escape);
        else if (c.end == 2)
            key(Qt::Key_Return);
        else
            QTest::mouseClick(editor.get(), Qt::LeftButton, {}, at(QPointF(0, 250)));
        EXPECT_FALSE(editor->isInplaceEditing());
        const bool kept = !alive.expired() && (!c.newChild || target->parent() == a);
        EXPECT_EQ(kept, c.kept);
        if (kept && c.kept) {
            EXPECT_EQ(target->text(), QString::fromLatin1(c.text));
        }
        EXPECT_EQ(document.undo.undoCount(), c.undoSteps);
        if (c.undoSteps) {
            EXPECT_EQ(document.undo.undoActionName(),
                      c.newChild ? QStringLiteral("Add Topic") : QStringLiteral("Edit Text"));
        }
    }
}

TEST_F(EditorTest, EscapeOnANewTopicEndsItsStepAndTheNextSnapshotIsTakenAheadAgain) {
    map->setSelectedElement(a);
    key(Qt::Key_Tab);
    ASSERT_TRUE(editor->isInplaceEditing());
    EXPECT_TRUE(map->hasDelayedUndoState());
    // While the topic is being typed, the map is not quiet: nothing is taken ahead.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(map->undoStateAheadReady());
    key(Qt::Key_Escape);
    EXPECT_EQ(a->childCount(), 2);
    EXPECT_FALSE(map->hasDelayedUndoState());
    EXPECT_EQ(document.undo.undoCount(), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return map->undoStateAheadReady(); }, 60000));
}

TEST_F(EditorTest, EscapeKeepsANewCentralThemeAndUndoRestoresTheMap) {
    map->addCentralThemeAtLocation(QPointF(0, 250));
    MindMapNode *added = map->centralThemes().last().get();
    ASSERT_TRUE(editor->isInplaceEditing());
    type(QStringLiteral("gone"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(map->centralThemes().contains(added->sharedNode()));
    EXPECT_EQ(document.undo.undoCount(), 1);
    const qsizetype themes = map->centralThemes().size();
    document.undo.undo();
    EXPECT_EQ(map->centralThemes().size(), themes - 1);
}

TEST_F(EditorTest, ATopicWaitingForItsFirstTextStartsWithASelectedSpace) {
    theme->setEditingState(1);
    map->setSelectedElement(theme);
    map->editText();
    ASSERT_TRUE(editor->isInplaceEditing());
    EXPECT_EQ(editedText(), QStringLiteral(" "));
    EXPECT_EQ(editorText()->textCursor().selectedText(), QStringLiteral(" "));
    type(QStringLiteral("Plans"));
    key(Qt::Key_Return);
    EXPECT_EQ(theme->text(), QStringLiteral("Plans"));
    EXPECT_EQ(map->title(), QStringLiteral("Plans"));

    // Escape leaves the single space.
    theme->setEditingState(1);
    map->editText();
    key(Qt::Key_Escape);
    EXPECT_EQ(theme->text(), QStringLiteral(" "));
}

// A topic opened for typing as it is made shows its text selected, so typing replaces it: the
// text a command gave it, and the empty text of a plain new topic (in the reused editor view too).
TEST_F(EditorTest, ATopicOpenedAsItIsMadeHasItsTextSelected) {
    MindMapNode *made = topic(a, "Topic", {400, 90});
    map->validateElementStates();
    editor->startEditingNewNode(made, map->prepareDelayedUndoableOperation("action_add_topic"));
    ASSERT_TRUE(editor->isInplaceEditing());
    EXPECT_EQ(editorText()->textCursor().selectedText(), QStringLiteral("Topic"));
    type(QStringLiteral("Launch"));
    key(Qt::Key_Return);
    EXPECT_EQ(made->text(), QStringLiteral("Launch"));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        map->setSelectedElement(a1);
        key(Qt::Key_Tab);
        ASSERT_TRUE(editor->isInplaceEditing());
        MindMapNode *child = map->selectedNode();
        type(QStringLiteral("Plan"));
        key(Qt::Key_Return);
        EXPECT_EQ(child->text(), QStringLiteral("Plan"));
    }
}

TEST_F(EditorTest, ReturnWithModifiersBreaksTheLineInsteadOfConfirming) {
    map->setSelectedElement(a);
    map->editText();
    for (Qt::KeyboardModifiers m :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier, Qt::KeypadModifier}) {
        key(m == Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return, m);
        ASSERT_TRUE(editor->isInplaceEditing());
    }
    EXPECT_EQ(editorText()->document()->blockCount(), 6);
    key(Qt::Key_Return);
    EXPECT_FALSE(editor->isInplaceEditing());
    EXPECT_EQ(a->text().count(QLatin1Char('\n')), 5);
}

// Lines broken in a topic drawn bold or italic stay plain text: the breaks carry the look of the
// text around them, so no formatting markers are stored that would keep the lines bold or italic
// whatever the topic's style says later.
TEST_F(EditorTest, LineBreaksInABoldOrItalicTopicKeepItsTextPlain) {
    struct Case {
        const char *name;
        bool bold, italic;
        QStringList lines;
    };
    const Case cases[] = {
        {"bold", true, false, {"one", "two"}},
        {"italic", false, true, {"one", "two", "three"}},
        {"bold italic, a blank line", true, true, {"one", "", "two"}},
        {"bold, a blank first line", true, false, {"", "two"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFont font = QApplication::font();
        font.setBold(c.bold);
        font.setItalic(c.italic);
        a->setText(QStringLiteral("A"), TextFormatPlain);
        a->setFont(font);
        map->validateElementStates();
        map->setSelectedElement(a);
        map->editText();
        ASSERT_TRUE(editor->isInplaceEditing());
        editorText()->selectAll();
        for (int i = 0; i < c.lines.size(); ++i) {
            if (i > 0)
                key(Qt::Key_Return, Qt::ShiftModifier);
            type(c.lines[i]);
        }
        key(Qt::Key_Return);
        EXPECT_EQ(a->text(), c.lines.join(QLatin1Char('\n')));
        EXPECT_EQ(a->textFormat(), TextFormatPlain);
        settle();
    }
}

TEST_F(EditorTest, PasteInsertsCleanPlainTextOnly) {
    map->setSelectedElement(a);
    map->editText();
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("one\ttwo\x01three"));
    mime->setHtml(QStringLiteral("<b>bold</b>"));
    QApplication::clipboard()->setMimeData(mime);
    editorText()->selectAll();
    editorText()->paste();
    EXPECT_EQ(editedText(), QStringLiteral("one two three"));

    // Only a picture: nothing.
    editorText()->selectAll();
    auto *image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    editorText()->paste();
    EXPECT_EQ(editedText(), QStringLiteral("one two three"));
    key(Qt::Key_Return);
    EXPECT_EQ(a->text(), QStringLiteral("one two three"));
}

TEST_F(EditorTest, ConfirmingMarkdownRewritesItAsRichText) {
    const bool was = MarkdownSettingsNexus::isSyntaxEnabled();
    MarkdownSettingsNexus::instance().setMarkDownSyntaxEnabled(true);
    a->setText(QStringLiteral("a *bold* word"), TextFormatMarkdown);
    b->setText(QStringLiteral("no markers"), TextFormatMarkdown);
    map->validateElementStates();
    map->setSelectedElement(a);
    map->editText();
    EXPECT_EQ(editedText(), QStringLiteral("a bold word"));
    key(Qt::Key_Return);
    EXPECT_EQ(a->textFormat(), TextFormatRich);
    EXPECT_EQ(RichTextSpanParser::markupFilteredString(a->text()), QStringLiteral("a bold word"));
    EXPECT_NE(a->text(), QStringLiteral("a bold word"));
    settle();
    map->setSelectedElement(b);
    map->editText();
    key(Qt::Key_Return);
    EXPECT_EQ(b->text(), QStringLiteral("no markers"));
    EXPECT_EQ(b->textFormat(), TextFormatMarkdown);
    MarkdownSettingsNexus::instance().setMarkDownSyntaxEnabled(was);
}

TEST_F(EditorTest, OpeningAnEditRaisesTheZoomTo65Percent) {
    editor->setUserScaleFactor(0.4);
    map->setSelectedElement(a);
    map->editText();
    EXPECT_DOUBLE_EQ(editor->userScaleFactor(), 0.65);
    key(Qt::Key_Escape);
    editor->setUserScaleFactor(0.8);
    map->editText();
    EXPECT_DOUBLE_EQ(editor->userScaleFactor(), 0.8);
}

TEST_F(EditorTest, FreeTextsAreEditedAndAnEmptyNewOneIsRemoved) {
    map->setSelectedElement(a);
    map->addText();
    ASSERT_TRUE(editor->isInplaceEditing());
    auto *label = dynamic_cast<MindMapText *>(editor->editingElement());
    ASSERT_TRUE(label);
    type(QStringLiteral("Label"));
    key(Qt::Key_Return);
    EXPECT_EQ(label->text(), QStringLiteral("Label"));
    EXPECT_EQ(a->containedElements().size(), 1);
    settle();
    map->setSelectedElement(a);
    map->addText();
    key(Qt::Key_Escape);
    EXPECT_EQ(a->containedElements().size(), 1);
}

TEST_F(EditorTest, CancellingEditorModesCommitsThePendingText) {
    map->setSelectedElement(b);
    map->editText();
    type(QStringLiteral("Saved"));
    editor->cancelEditorModes();
    EXPECT_FALSE(editor->isInplaceEditing());
    EXPECT_EQ(b->text(), QStringLiteral("BSaved"));
    EXPECT_TRUE(editor->canAutoSave());
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

using test::EditorTest;

TEST_F(EditorTest, AClickAfterAConfirmedEditSelectsWhatItHits) {
    map->setSelectedElement(a);
    key(Qt::Key_Tab);
    type(QStringLiteral("New"));
    key(Qt::Key_Return);
    QTest::qWait(100);
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, at(b->location()));
    EXPECT_EQ(map->selectedElement(), b);
    // The click that ends an edit is not a canvas click.
    key(Qt::Key_Tab);
    ASSERT_TRUE(editor->isInplaceEditing());
    QTest::mouseClick(editor.get(), Qt::LeftButton, {}, at(theme->location()));
    EXPECT_FALSE(editor->isInplaceEditing());
    EXPECT_NE(map->selectedElement(), theme);
}

// The editor's view is kept between edits: the next edit must start as a new view would, with
// nothing of the last one (its text, look, caret, typing undo, scrolling).
TEST_F(EditorTest, AnEditAfterAnEarlierOneStartsAsInANewEditor) {
    QFont big = QApplication::font();
    big.setPointSize(30);
    big.setBold(true);
    a->setFont(big);
    a->setCustomFillColor(Color::fromQColor(QColor(200, 40, 40)), std::nullopt, Color::fromQColor(Qt::white));
    map->validateElementStates();
    map->setSelectedElement(a);
    map->editText();
    ASSERT_TRUE(editor->isInplaceEditing());
    type(QStringLiteral(" and a long line typed before the next edit, wider than its frame"));
    InplaceEditingView *first = editor->editingView();
    key(Qt::Key_Escape);
    ASSERT_FALSE(editor->isInplaceEditing());
    EXPECT_EQ(a->text(), QStringLiteral("A"));
    EXPECT_FALSE(first->isVisible());

    map->setSelectedElement(b);
    key(Qt::Key_Tab);
    ASSERT_TRUE(editor->isInplaceEditing());
    MindMapNode *child = b->childAtIndex(0);
    InplaceEditingView *reused = editor->editingView();
    EXPECT_EQ(reused, first) << "the view of the last edit is taken again";
    EXPECT_EQ(QApplication::focusWidget(), editorText());

    // A view built for the new topic, on a stand-in of the canvas.
    QWidget standIn;
    standIn.resize(editor->size());
    InplaceEditingView fresh(editor.get(), child, reused->scale(), &standIn);
    fresh.adjustFrameToText();
    InplaceEditorTextView *text = reused->textView();
    EXPECT_EQ(text->document()->toHtml(), fresh.textView()->document()->toHtml());
    EXPECT_EQ(text->font(), fresh.textView()->font());
    EXPECT_EQ(text->currentCharFormat().font(), fresh.textView()->currentCharFormat().font());
    EXPECT_EQ(text->palette().color(QPalette::Text), fresh.textView()->palette().color(QPalette::Text));
    EXPECT_EQ(reused->border()->fillColor(), fresh.border()->fillColor());
    EXPECT_EQ(reused->border()->strokeColor(), fresh.border()->strokeColor());
    EXPECT_EQ(reused->geometry(), fresh.geometry());
    EXPECT_EQ(text->geometry(), fresh.textView()->geometry());
    EXPECT_EQ(text->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(text->textCursor().selectionStart(), fresh.textView()->textCursor().selectionStart());
    EXPECT_EQ(text->textCursor().selectionEnd(), fresh.textView()->textCursor().selectionEnd());
    EXPECT_FALSE(text->document()->isUndoAvailable());

    // Typing replaces the start text in the new topic's own font; undo goes back to the start
    // text, never to the last edit's.
    type(QStringLiteral("Next"));
    EXPECT_EQ(editedText(), QStringLiteral("Next"));
    EXPECT_FALSE(text->currentCharFormat().font().bold());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editedText(), fresh.textView()->toPlainText());
    EXPECT_FALSE(text->document()->isUndoAvailable());
    type(QStringLiteral("Next"));
    key(Qt::Key_Return);
    EXPECT_EQ(child->text(), QStringLiteral("Next"));
    EXPECT_EQ(child->textFormat(), TextFormatPlain);
    EXPECT_EQ(a->text(), QStringLiteral("A"));
}

TEST_F(EditorTest, AnUndoneOrRedoneMapOnScreenHasItsNextSnapshotAtOnce) {
    map->setSelectedElement(a);
    map->changeFontSize(30);
    // The canvas told of the load changes nothing the snapshot holds: the snapshot just read is
    // the next step's, with no turn of the event loop to write one.
    document.undo.undo();
    EXPECT_TRUE(map->undoStateAheadReady());
    document.undo.redo();
    EXPECT_TRUE(map->undoStateAheadReady());
    document.undo.undo();
    EXPECT_EQ(document.undo.redoCount(), 1);
}

} // namespace
} // namespace quorvix
