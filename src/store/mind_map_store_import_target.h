#pragma once

#include "formats/conversions/mind_map_importer.h"

namespace quorvix {

class MindMapStore;

// The local store as the place where MindMapImporter puts an imported file:
// items and folders are named by their GUIDs.
class MindMapStoreImportTarget : public MindMapImportStore {
public:
    explicit MindMapStoreImportTarget(MindMapStore &store) : m_store(store) {}

    bool containsMindMapWithGuid(const QString &guid) override;
    void beginUpdate() override;
    void endUpdate() override;
    QString importMindMap(const QByteArray &data, const QString &guid) override;
    void moveItemToFolder(const QString &itemId, const QString &folderId) override;
    QString commitExternalData(const QString &guid, const QByteArray &data) override;
    QString unusedGuid() override;

private:
    MindMapStore &m_store;
};

} // namespace quorvix
