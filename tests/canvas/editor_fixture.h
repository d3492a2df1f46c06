/*
 * Builds a fresh map and a live editor for a test, and offers helpers that send real key events
 * and translate map points to view points. SetUp fills the map first, then attaches and shows the
 * editor, and finally empties the undo stack. The helpers follow keyboard focus, so the same call
 * can reach the canvas or the open text editor.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "canvas/inplace_editing_view.h"
#include "canvas/inplace_editor_text_view.h"
#include "canvas/mind_map_editor.h"
#include "canvas_fixture.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"

namespace quorvix::test {

// An 800 x 600 editing canvas, shown offscreen and active, over the same small map as the
// viewer's tests: T (0, 0) -> A (200, 0) -> {A1 (400, -30), A2 (400, 30)}, T -> B (200, 100).
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        // Drops stored settings, so values left by an earlier test or run do not carry over.
        for (const char *key : {"editorGlobalScaleFactor", "editorChildMoveDelay", "restoreZoomFactor",
                                "suppressDimmedElements", "applyDefaultWordWrap"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
        map = std::make_unique<MindMap>(&document);
        map->newMindMap(QString(), false);
        theme = topic(nullptr, "T", {0, 0});
        a = topic(theme, "A", {200, 0});
        b = topic(theme, "B", {200, 100});
        a1 = topic(a, "A1", {400, -30});
        a2 = topic(a, "A2", {400, 30});
        map->validateElementStates();
        map->setSelectedElement(nullptr);
        editor = std::make_unique<MindMapEditor>();
        editor->resize(width, 600);
        editor->setMindMap(map.get());
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        editor->activateWindow();
        QApplication::setActiveWindow(editor.get());
        // Half the canvas size, negated: a width of 800 gives (-400, -300). `width` is read only
        // during SetUp, so a change must come earlier.
        editor->setPosition(QPointF(-width / 2.0, -300));
        editor->setFocus();
        // Tests compare absolute undo counts, so steps recorded while building the map must not
        // remain.
        document.undo.removeAllActions();
    }
    // The editor goes first because it was handed a raw pointer to the map. The topic pointers are
    // stale until SetUp runs again.
    void TearDown() override {
        editor.reset();
        map.reset();
    }

    // A null parent makes a central theme. Callers run validateElementStates() after adding their
    // topics.
    MindMapNode *topic(MindMapNode *parent, const char *text, QPointF at) {
        MindMapNode *node = map->addNode(parent, at);
        node->setText(QString::fromLatin1(text), TextFormatPlain);
        node->setLocation(at);
        return node;
    }
    QPoint at(const QPointF &mapPoint) const { return editor->mapToViewSpace(mapPoint).toPoint(); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        // During an edit the focus is in the text view, so keys land there; with no focused widget
        // they go to the canvas.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : editor.get();
        QTest::keyClick(target, k, modifiers);
    }
    // Needs an open edit, since editorText() is null otherwise.
    void type(const QString &text) { QTest::keyClicks(editorText(), text); }
    InplaceEditorTextView *editorText() const {
        return editor->editingView() ? editor->editingView()->textView() : nullptr;
    }
    QString editedText() const { return editorText() ? editorText()->toPlainText() : QString(); }
    void settle() { QTest::qWait(30); }

    int width = 800;
    // Declared before the map, which keeps its address, so it is destroyed after it.
    CanvasDocument document;
    std::unique_ptr<MindMap> map;
    MindMapNode *theme = nullptr, *a = nullptr, *b = nullptr, *a1 = nullptr, *a2 = nullptr;
    std::unique_ptr<MindMapEditor> editor;
};

} // namespace quorvix::test
