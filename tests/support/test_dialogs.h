/*
 * Stands in for the user in tests that open dialogs. The questions go to functions that a test
 * assigns beforehand, and their return values and out parameters become the answers. The property
 * dialogs show nothing and only leave a trace through record, in opened and openedFor, which the
 * test reads after the action.
 */
#pragma once

#include <QStringList>

#include <functional>

#include "model/mind_map_dialogs.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"

namespace quorvix::test {

// Dialogs whose answers a test gives as functions; a question without one
// takes the default answer of MindMapDialogs.
class ScriptedDialogs : public MindMapDialogs {
public:
    std::function<bool(MindMap *, const QString &, const QString &)> deletion;
    std::function<bool(MindMap *, NodeGroupStyle *, NodeGroupDialogMode)> groupStyle;
    std::function<void(MindMap *, const NodeLayoutParams &)> layoutMode;
    std::function<bool(MindMap *, const QString &, QString *)> imageLink;
    // The property dialogs opened, in order: "note", "topic", "text", "map style".
    QStringList opened;
    MindMapElement *openedFor = nullptr;

    bool confirmDeletion(MindMap *map, const QString &message, const QString &informativeText) override {
        return deletion ? deletion(map, message, informativeText)
                        : MindMapDialogs::confirmDeletion(map, message, informativeText);
    }
    bool editNodeGroupStyle(MindMap *map, NodeGroupStyle *style, NodeGroupDialogMode mode) override {
        return groupStyle ? groupStyle(map, style, mode)
                          : MindMapDialogs::editNodeGroupStyle(map, style, mode);
    }
    void showLayoutModeDialog(MindMap *map, const NodeLayoutParams &params) override {
        // Without a function the call ends here and does nothing; unlike the questions that return
        // an answer, it does not fall back to the base class.
        if (layoutMode)
            layoutMode(map, params);
    }
    bool editImageLink(MindMap *map, const QString &link, QString *edited) override {
        return imageLink ? imageLink(map, link, edited) : MindMapDialogs::editImageLink(map, link, edited);
    }
    void editNodeNote(MindMap *, MindMapNode *node) override { record("note", node); }
    void editNodeProperties(MindMap *, MindMapNode *node) override { record("topic", node); }
    void editTextProperties(MindMap *, MindMapText *text) override { record("text", text); }
    void editMindMapStyle(MindMap *) override { record("map style", nullptr); }

private:
    void record(const char *dialog, MindMapElement *element) {
        opened << QString::fromLatin1(dialog);
        // Names pile up in opened, but only the latest element is kept, and editing the map style
        // sets it back to null.
        openedFor = element;
    }
};

} // namespace quorvix::test
