#pragma once

#include <QTimer>

#include <memory>

#include "store/mind_map_provider.h"

namespace quorvix {

class LocalMindMapStorage;
class MindMapSearchCache;
class MindMapStore;
struct Notification;

// The provider of the local store ("Local"): editors, explorers and links reach
// the store's maps through it. It follows the store's notifications to tell
// open storages that their map went into or out of the recycle bin, changed
// outside its editor or was deleted. Made and registered by the store.
class LocalProvider : public MindMapProvider {
public:
    explicit LocalProvider(MindMapStore *store); // initProvider
    ~LocalProvider() override;

    // How long after a store change the open maps are checked for outside changes.
    static constexpr int ChangeCheckDelayMs = 100;

    QString title() const override;
    QImage iconImage() const override;
    QImage largeIcon() const override;
    bool isAsynchrone() const override { return false; }
    ProviderCapabilities capabilities() const override;
    // As the store compares map ids.
    bool hasCaseSensitiveIds() const override;

    std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &storageId) override;
    bool isValidMapId(const QString &storageId) const override;
    QUrl getSourceFileURL(const QString &storageId) const override;
    QByteArray getMindMapXmlScanData(const QString &storageId) override;
    std::shared_ptr<MindMapSearchCache> buildSearchCache() override;
    MindMapStoragePtr createStorage(const QString &storageId) override;
    QString createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                          const QString &title) override;
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;
    QString performCopyToCloud(const QString &folderId, const QString &title,
                               const QByteArray &data) override;

    // Schedules one check of every open storage, coalescing bursts of changes.
    void detectExternalChanges();
    void performDetectExternalChanges();
    bool hasPendingChangeCheck() const { return m_changeCheck.isActive(); }

private:
    void mindMapStoreChangedNotification(const Notification &notification);
    void mindMapDeletedNotification(const Notification &notification);
    void mindMapExternalCommittedNotification(const Notification &notification);
    bool sameMapId(const QString &a, const QString &b) const;
    QList<std::shared_ptr<LocalMindMapStorage>> localStorages() const;

    std::shared_ptr<MindMapSearchCache> m_searchCache;
    QTimer m_changeCheck;
};

} // namespace quorvix
