#pragma once

#include <QtGlobal>

namespace quorvix {

class MindMap;
class MindMapNode;
class MindMapStorage;

// Rewrites the links of a map kept in a cached-file provider so that files
// beside the map (linked maps and documents, voice memos, linked pictures)
// are named relative to the map's folder and keep working when the folder
// is moved or copied. The editor runs it after loading such a map, holding
// its write lock.
class CloudLinkConverter {
public:
    CloudLinkConverter(MindMap *mindMap, MindMapStorage *storage); // initWithMindMap:storage:

    // The number of rewritten links; 0 for a null storage or one whose
    // provider keeps no cached files (the local store, files on disk).
    static qint64 makeLinksRelative(MindMap *mindMap, MindMapStorage *storage);
    qint64 makeCloudLinksRelative();
    void convertDiagramLink(MindMapNode *node);
    void convertVoiceMemo(MindMapNode *node);
    void convertImageLinks(MindMapNode *node);

    MindMap *mindMap() const { return m_mindMap; }
    void setMindMap(MindMap *mindMap) { m_mindMap = mindMap; }
    MindMapStorage *storage() const { return m_storage; }
    void setStorage(MindMapStorage *storage) { m_storage = storage; }

private:
    // The cloud link made relative, or null when it stays as it is.
    QString relativeCloudLink(const QString &link) const;
    // Hands the cloud link made relative to set and counts it, when it changes.
    template <typename Set> void convertCloudLink(const QString &link, Set set);

    qint64 m_convertedLinks = 0;
    MindMap *m_mindMap = nullptr;
    MindMapStorage *m_storage = nullptr;
};

} // namespace quorvix
