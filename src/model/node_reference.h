#pragma once

#include <QString>

namespace quorvix {

class MindMap;
class MindMapNode;

// Holds on to a topic by pointer and by GUID, so that its holder finds the
// topic again after the map was reloaded (an undo replaces every element).
// The reference owns nothing: the pointer is only trusted while the map still
// holds that very topic with the same GUID.
class NodeReference {
public:
    NodeReference() = default;
    // Takes the topic's GUID, which gives the topic one when it had none.
    explicit NodeReference(MindMapNode *node);

    const QString &guid() const { return m_guid; }
    void setGuid(const QString &guid) { m_guid = guid; }
    MindMapNode *node() const { return m_node; }
    void setNode(MindMapNode *node) { m_node = node; }

    // Revalidates the reference after the map changed: the pointer still
    // counts when the map holds that very topic and it has the stored GUID;
    // otherwise the topic is looked up by GUID. Answers the topic, or null
    // (and the pointer is cleared) when the map has none with that GUID.
    MindMapNode *resolve(const MindMap *map);

private:
    QString m_guid;
    MindMapNode *m_node = nullptr;
};

} // namespace quorvix
