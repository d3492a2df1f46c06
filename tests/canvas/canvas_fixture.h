/*
 * Builds a small known map and its canvas for each test and drives the canvas with synthetic mouse
 * and key events. SetUp fills the map through topic() and validates it before the viewer receives
 * it. Tests turn map points into view points with at(), feed those to press, move and release,
 * then read the outcome from the topics, the selection or the document's undo manager.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "canvas/mind_map_viewer.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_node.h"
#include "platform/notification_center.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"

namespace quorvix::test {

// A document with an undo manager, so that the canvas's gestures record steps.
class CanvasDocument : public MindMapDocument {
public:
    int changes = 0;
    UndoManager undo;
    // Counts up whatever the kind of change, so the document stays edited after its first change,
    // even when that change is undone.
    void updateChangeCount(ChangeKind) override { ++changes; }
    bool isDocumentEdited() const override { return changes > 0; }
    UndoManager *undoManager() override { return &undo; }
};

// An 800 x 600 canvas, shown offscreen, over a small map:
// T (0, 0) -> A (200, 0) -> {A1 (400, -30), A2 (400, 30)}, T -> B (200, 100).
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        // Stored settings outlive a single test, so they are cleared before the map and viewer are
        // created.
        for (const char *key : {"editorGlobalScaleFactor", "editorChildMoveDelay", "restoreZoomFactor",
                                "suppressDimmedElements"})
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
        viewer = std::make_unique<MindMapViewer>();
        viewer->resize(800, 600);
        viewer->setMindMap(map.get());
        viewer->show();
        // A failure here ends SetUp at once and the test body does not run, though TearDown still
        // does.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        // Map point (0, 0) at the view's centre.
        viewer->setPosition(QPointF(-400, -300));
    }
    void TearDown() override {
        // The viewer was given a bare pointer to the map, so it goes first. A test may already
        // have reset the map itself; a second reset does nothing.
        viewer.reset();
        map.reset();
    }

    MindMapNode *topic(MindMapNode *parent, const char *text, QPointF at) {
        MindMapNode *node = map->addNode(parent, at);
        node->setText(QString::fromLatin1(text), TextFormatPlain);
        node->setLocation(at);
        return node;
    }
    // The view point of a map point.
    QPoint at(const QPointF &mapPoint) const { return viewer->mapToViewSpace(mapPoint).toPoint(); }
    // With the view position set in SetUp and no zoom, A at (200, 0) gives view point (600, 300).
    QPoint at(MindMapNode *node) const { return at(node->location()); }
    // Two far topics, so that the kept margin does not hold the viewport near the small map.
    void widenMap() {
        // Both become children of T, so the map then holds seven topics instead of five.
        topic(theme, "far left", {-3000, -3000});
        topic(theme, "far right", {3000, 3000});
        map->validateElementStates();
    }

    void press(QPoint p, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(viewer.get(), button, modifiers, p);
    }
    void move(QPoint p) { QTest::mouseMove(viewer.get(), p); }
    void release(QPoint p, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(viewer.get(), button, modifiers, p);
    }
    // A double click as the window system delivers it: press, release, double-click press, release.
    void doubleClick(QPoint p, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(viewer.get(), Qt::LeftButton, modifiers, p);
        QTest::mouseDClick(viewer.get(), Qt::LeftButton, modifiers, p);
        QTest::mouseRelease(viewer.get(), Qt::LeftButton, modifiers, p);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(viewer.get(), k, modifiers); }

    QList<MindMapNode *> selectedTopics() const {
        QList<MindMapNode *> nodes;
        // Keeps the selection's own order, which list comparisons in tests depend on. The type
        // check makes the cast valid, since texts can be selected too.
        for (const MindMapElementPtr &e : map->selection())
            if (e->elementType() == ElementTypeNode)
                nodes.append(static_cast<MindMapNode *>(e.get()));
        return nodes;
    }

    // Declared before the map, so it is destroyed after it.
    CanvasDocument document;
    std::unique_ptr<MindMap> map;
    // Not owned. An undo or a cancelled drag can replace topics, so look them up again by GUID
    // afterwards.
    MindMapNode *theme = nullptr, *a = nullptr, *b = nullptr, *a1 = nullptr, *a2 = nullptr;
    std::unique_ptr<MindMapViewer> viewer;
};

} // namespace quorvix::test
