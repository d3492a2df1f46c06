#pragma once

#include <functional>

#include "model/mind_map_dialogs.h"

namespace quorvix::test {

// Dialogs whose answers a test gives as functions; a question without one
// takes the default answer of MindMapDialogs.
class ScriptedDialogs : public MindMapDialogs {
public:
    std::function<bool(MindMap *, const QString &, const QString &)> deletion;
    std::function<bool(MindMap *, NodeGroupStyle *, NodeGroupDialogMode)> groupStyle;
    std::function<void(MindMap *, const NodeLayoutParams &)> layoutMode;
    std::function<bool(MindMap *, const QString &, QString *)> imageLink;

    bool confirmDeletion(MindMap *map, const QString &message, const QString &informativeText) override {
        return deletion ? deletion(map, message, informativeText)
                        : MindMapDialogs::confirmDeletion(map, message, informativeText);
    }
    bool editNodeGroupStyle(MindMap *map, NodeGroupStyle *style, NodeGroupDialogMode mode) override {
        return groupStyle ? groupStyle(map, style, mode) : MindMapDialogs::editNodeGroupStyle(map, style, mode);
    }
    void showLayoutModeDialog(MindMap *map, const NodeLayoutParams &params) override {
        if (layoutMode)
            layoutMode(map, params);
    }
    bool editImageLink(MindMap *map, const QString &link, QString *edited) override {
        return imageLink ? imageLink(map, link, edited) : MindMapDialogs::editImageLink(map, link, edited);
    }
};

} // namespace quorvix::test
