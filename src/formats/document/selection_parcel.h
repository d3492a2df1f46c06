#pragma once

#include <QString>
#include <QtGlobal>

#include "base/mind_map_types.h"

namespace quorvix {

class MindMap;
class MindMapElement;
class MindMapNode;
class CrossLink;
class QvrxMindMapWriter;

// Which single element of a map is selected, in a form that survives the map being rebuilt: the
// element's GUID and, for elements that have none yet, its place relative to topics named by a
// numeric topic id.
class SelectionParcel {
public:
    ElementType elementType = ElementTypeNone;
    ElementType containerType = ElementTypeNone;
    bool childSelection = false;
    qint64 nodeId = -1;
    qint64 childIndex = -1;
    qint64 sourceId = -1;

    const QString &infoText() const { return m_infoText; }
    void setInfoText(const QString &text) { m_infoText = text; }
    const QString &elementGuid() const { return m_elementGuid; }
    void setElementGuid(const QString &guid) { m_elementGuid = guid.isEmpty() ? QString() : guid; }

private:
    QString m_infoText;
    QString m_elementGuid;
};

class SelectionParcelFiler {
public:
    SelectionParcelFiler(SelectionParcel *parcel, MindMap *mindMap) : m_parcel(parcel), m_mindMap(mindMap) {}
    virtual ~SelectionParcelFiler() = default;
    SelectionParcel *parcel() const { return m_parcel; }
    MindMap *mindMap() const { return m_mindMap; }

protected:
    SelectionParcel *m_parcel;
    MindMap *m_mindMap;
};

class SelectionParcelWriter : public SelectionParcelFiler {
public:
    using SelectionParcelFiler::SelectionParcelFiler;
    // Fills the parcel from the map's focused selected element.
    void capture();
    virtual qint64 getNodeId(MindMapNode *) const { return -1; }
};

class SelectionParcelReader : public SelectionParcelFiler {
public:
    using SelectionParcelFiler::SelectionParcelFiler;
    // The recorded element in the filer's map, or nullptr.
    MindMapElement *restoreSelection();
    CrossLink *locateSelectionCrossLink(MindMapNode *target);
    virtual MindMapNode *getNodeOnId(qint64) const { return nullptr; }
};

// Numbers topics by their place in the map's flat topic list.
class MindMapSelectionParcelWriter : public SelectionParcelWriter {
public:
    using SelectionParcelWriter::SelectionParcelWriter;
    qint64 getNodeId(MindMapNode *node) const override;
};

class MindMapSelectionParcelReader : public SelectionParcelReader {
public:
    using SelectionParcelReader::SelectionParcelReader;
    MindMapNode *getNodeOnId(qint64 id) const override;
};

// Numbers topics as the map XML writer numbers them.
class QvrxSelectionParcelWriter : public SelectionParcelWriter {
public:
    QvrxSelectionParcelWriter(SelectionParcel *parcel, const QvrxMindMapWriter *writer);
    qint64 getNodeId(MindMapNode *node) const override;

private:
    const QvrxMindMapWriter *m_writer;
};

// Finds topics by the ids they carried in the document just read.
class QvrxSelectionParcelReader : public SelectionParcelReader {
public:
    using SelectionParcelReader::SelectionParcelReader;
    MindMapNode *getNodeOnId(qint64 id) const override;
};

// The element of the map with this GUID (topics, lines, free pictures and texts, groups).
MindMapElement *findMapElementWithGuid(MindMap *map, const QString &guid);

} // namespace quorvix
