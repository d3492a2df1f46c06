// The loading protocol through which readers fill a map, and reading and writing by format code.
#include "model/custom_image_store.h"
#include "base/data_helpers.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_serializer.h"
#include "base/string_helpers.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "styles/mind_map_style.h"
#include "model/style_sheet_application.h"
#include "model/topic_walk.h"
#include "styles/style_sheet.h"

#include <QSet>

namespace quorvix {

void MindMap::beginLoading() {
    beginLoading(nullptr);
}

void MindMap::beginLoading(KeptElements *keep) {
    // Kept elements are settled as a command or a load left them: put back, they show what the user
    // saw before the step that replaced them. Only hidden topics may differ from a load of their
    // snapshot: they keep the places they were last shown at, where a load places them anew.
    noteContentChanged();
    beginUpdate();
    m_editorScrollState.reset();
    internalClearDiagram(keep);
    m_idIndexValid = false;
    m_loadingState = MindMapLoadingState::Loading;
}

MindMapNode *MindMap::addNodeLoadingAtLocation(const QPointF &location) {
    MindMapNode *node = addNode(nullptr, location, true);
    m_idIndexValid = false;
    return node;
}

MindMapNode *MindMap::findNodeOnId(qint64 id) const {
    if (id < 0)
        return nullptr;
    // The topics most looked up after a read (the main central theme, most often the selection)
    // come first: while there is no index, the first few topics are looked at before an index of
    // every topic is made, which for a large map costs more than the rest of its look-ups.
    if (!m_idIndexValid) {
        const qsizetype scanned = qMin<qsizetype>(m_nodes.size(), kIdsScannedBeforeIndex);
        for (qsizetype i = 0; i < scanned; ++i)
            if (m_nodes.at(i)->temporaryId == id)
                return m_nodes.at(i).get(); // the first topic with the id, as the index answers
    }
    // Readers set ids after adding topics and before looking any up; an index that no longer
    // matches (an id changed since it was built) is rebuilt once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_idIndexValid || attempt == 1) {
            m_idIndex.clear();
            m_idIndex.reserve(m_nodes.size());
            for (qsizetype i = 0; i < m_nodes.size(); ++i) {
                const qint64 nodeId = m_nodes.at(i)->temporaryId;
                if (nodeId >= 0 && !m_idIndex.contains(nodeId))
                    m_idIndex.insert(nodeId, i);
            }
            m_idIndexValid = true;
        }
        const auto it = m_idIndex.constFind(id);
        if (it == m_idIndex.cend()) {
            if (attempt == 0)
                continue;
            return nullptr;
        }
        const qsizetype index = it.value();
        if (index < m_nodes.size() && m_nodes.at(index)->temporaryId == id)
            return m_nodes.at(index).get();
    }
    return nullptr;
}

void MindMap::nodesLoadedFromIndex(qsizetype index) {
    // Topics put back settled show what their folds and hidden flags say already.
    if (!m_putBackSettled)
        visitTopicsAhead<TopicWalkReads::Tree>(m_nodes, 0, [](MindMapNode *node) {
            if (!node->parent())
                node->updateChildrenVisibility();
        });
    visitTopicsAhead(m_nodes, index, [](MindMapNode *node) { node->loaded(); });
}

void MindMap::rethinkCentralThemes() {
    m_centralThemes.clear();
    visitTopicsAhead<TopicWalkReads::Tree>(m_nodes, 0, [this](MindMapNode *node) {
        if (!node->parent())
            m_centralThemes.append(node->sharedNode());
    });
    noteOutlineChanged();
    if (m_mainCentralTheme && m_mainCentralTheme->parent())
        m_mainCentralTheme = nullptr;
    if (m_putBackSettled) {
        // The themes are those the settled topics were numbered under: only the views hear of it.
        beginUpdate();
        m_lockedChanges |= ChangeRepaint | ChangeHierarchy;
        endUpdate();
    } else {
        invalidateAutoNumberPaths();
    }
    if (m_loadingState == MindMapLoadingState::Idle)
        titleChanged();
}

void MindMap::resetIdsForExistingNodes() {
    for (const MindMapNodePtr &node : std::as_const(m_nodes)) {
        node->temporaryId = -100;
        node->parentId = -100;
    }
    m_idIndexValid = false;
}

void MindMap::removeInvalidLoadedCrossLinks() {
    QSet<QPair<const MindMapNode *, const MindMapNode *>> seen;
    QList<CrossLinkPtr> kept;
    kept.reserve(m_crossLinks.size());
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks)) {
        MindMapNode *source = link->sourceNode();
        MindMapNode *target = link->targetNode();
        bool valid =
            source && target && source != target && source->parent() != target && target->parent() != source;
        if (valid) {
            using Ends = QPair<const MindMapNode *, const MindMapNode *>;
            const Ends key = source < target ? Ends(source, target) : Ends(target, source);
            valid = !seen.contains(key);
            seen.insert(key);
        }
        if (valid) {
            kept.append(link);
        } else {
            if (link->isSelected()) {
                link->setIsSelected(false);
                m_selection.removeAll(std::static_pointer_cast<MindMapElement>(link));
            }
            link->setSourceNode(nullptr);
            link->setTargetNode(nullptr);
            link->detachFromMap();
        }
    }
    if (kept.size() != m_crossLinks.size())
        m_crossLinks = kept;
}

void MindMap::loadingCompleted() {
    prepareLoadedElements();
    settleLoadedElements();
}

void MindMap::prepareLoadedElements() {
    prepareLoadedStructure();
    if (m_styleSheet) {
        if (m_putBackSettled)
            applyStyleToSettledDiagram(m_styleSheet.get(), this); // the topics carry its defaults
        else
            applyStyleToReadDiagram(m_styleSheet.get(), this); // once: the validation below finds it done
    }
    prepareLoadedDisplay();
}

void MindMap::prepareLoadedStructure() {
    rethinkCentralThemes();
    removeInvalidLoadedCrossLinks();
}

void MindMap::prepareLoadedDisplay() {
    if (m_selection.isEmpty())
        if (MindMapNode *main = mainCentralTheme())
            selectElement(main);
    if (!m_putBackSettled)
        for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
            theme->updateChildrenVisibility();
    requestLayout();
    compressLayoutModes();
    // The validation that follows sizes the topics read with the connection style read.
    m_sizedConnectionStyle = connectionStyle();
}

void MindMap::settleLoadedElements() {
    if (const std::optional<KeptElements::Settled> settled = std::exchange(m_putBackSettled, std::nullopt)) {
        // Put back as they were laid out: the validation finds nothing pending and lays out only
        // what it changes itself. Tapers, layout measures and paint extents stay those renewed.
        // Should the validation change a topic after all, it lays the map out as any load does.
        m_needsLayout = false;
        if (settled->hullColorsMaybeSet)
            noteHullColorSet();
        const quint64 structure = m_structureGeneration;
        const quint64 geometry = m_geometryGeneration;
        validateElementStates();
        if (m_structureGeneration == structure) {
            m_tapersStructure = m_structureGeneration;
            m_layoutStructure = m_structureGeneration;
            if (settled->extents)
                setPaintExtents(m_geometryGeneration, settled->anyBranchBorder);
        }
        // Nothing moved or resized: the area the elements showed is the one they show (a large
        // map's canvas measures it on every undo and redo).
        if (settled->shownArea && m_geometryGeneration == geometry) {
            m_shownArea = *settled->shownArea;
            m_shownAreaGeneration = m_geometryGeneration;
            m_shownAreaPutBack = true;
        }
    } else {
        validateElementStates();
    }
    m_putBackNothingPendingAt.reset();
    m_loadingState = MindMapLoadingState::Idle;
    noteContentChanged();
    m_settledLoadKey = undoStateKey();
    m_lockedChanges = ChangeAll;
    endUpdate();
    m_putBackLinkedTopics.reset();
    doMindMapLoaded(LoadKindLoaded);
}


namespace {

// A file's bytes read through the installed format, as one more importer.
class FormatDataImporter final : public MindMapImporterInterface {
public:
    FormatDataImporter(MindMap *map, const QByteArray &data, int fileFormat, QuorvixError *error)
        : m_map(map), m_data(data), m_fileFormat(fileFormat), m_error(error) {}
    bool importMindMap() override {
        MindMapSerializer *serializer = MindMapSerializer::instance();
        return serializer && serializer->readMindMapData(m_map, m_data, m_fileFormat, m_error);
    }

private:
    MindMap *m_map;
    const QByteArray &m_data;
    int m_fileFormat;
    QuorvixError *m_error;
};

} // namespace

bool MindMap::readFromData(const QByteArray &data, const QString &guid, int fileFormat, QuorvixError *error) {
    FormatDataImporter importer(this, data, fileFormat, error);
    return importWithImporter(&importer, guid);
}

bool MindMap::importWithImporter(MindMapImporterInterface *importer, const QString &guid) {
    if (m_undoManager)
        m_undoManager->removeAllActions();
    changeIdentity(guid);
    beginLoading();
    const bool ok = importer && importer->importMindMap();
    if (guid.isEmpty())
        changeIdentity(m_documentInformation.loadedGuid());
    loadingCompleted();
    if (!ok) {
        clearAndDisableDiagram();
        return false;
    }
    m_enabled = true;
    return true;
}

QByteArray MindMap::exportDataOfFormat(int format, const MindMapExportOptions &options) {
    MindMapSerializer *serializer = MindMapSerializer::instance();
    return serializer ? serializer->exportData(this, format, options) : QByteArray();
}

QByteArray MindMap::dataOfType(int format, QuorvixError *error) {
    if (MindMapSerializer *serializer = MindMapSerializer::instance())
        return serializer->mindMapData(this, format, error);
    setLocalizedError(error, ExportFailedError, "export_failed_error", QString(),
                      localizedString(QStringLiteral("share_handler_unsupported_format_error")));
    return QByteArray();
}

int MindMap::detectMindMapFormat(const QByteArray &data) {
    MindMapSerializer *serializer = MindMapSerializer::instance();
    return serializer ? serializer->detectMindMapFormat(data) : int(MindMapFormatUnknown);
}

QString MindMap::exportFileName(const QString &title) {
    const QString name =
        stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(title, true));
    return name.isEmpty() ? localizedString(QStringLiteral("mindmap_mindmap")) : name;
}

QSizeF MindMap::imageExportSize() {
    const QRectF area = getVisualArea(false);
    return QSizeF(area.width() + 60, area.height() + 60);
}

} // namespace quorvix
