#pragma once

#include <QImage>
#include <QPointF>
#include <QUrl>

#include <memory>

namespace quorvix {

class MindMapElement;
class MindMapNode;

// A picture dropped on the canvas, waiting for the user's choice of what to make of it.
struct ImageDropInfo {
    QImage image;
    QUrl fileURL;                             // the picture's file when it came from one, else empty
    QPointF mapPoint;                         // the drop point in map coordinates
    std::weak_ptr<MindMapElement> targetNode; // the topic under the drop point
    bool onTarget = false;

    MindMapNode *target() const;
    bool cameFromFile() const { return fileURL.isLocalFile(); }
};

} // namespace quorvix
