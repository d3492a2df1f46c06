#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "store/mind_map_list_info.h"
#include "store/mind_map_storage.h"
#include "store/provider_type.h"

class QObject;

namespace quorvix {

class MindMapSearchCache;

// One kind of place that holds maps: the local store, files on disk, a cloud,
// a temporary folder. Most operations are hooks with a neutral answer that the
// concrete providers replace. Main thread only.
class MindMapProvider {
public:
    explicit MindMapProvider(ProviderType type);
    // Disposes of every storage still open, the last one first.
    virtual ~MindMapProvider();
    MindMapProvider(const MindMapProvider &) = delete;
    MindMapProvider &operator=(const MindMapProvider &) = delete;

    // Opening information of an open request: an element GUID string, a
    // selection parcel or a history parcel (opaque here).
    using OpenInfo = QVariant;
    using CopyDecision = std::function<void(bool proceed)>;
    using ImageAvailable = std::function<void(const QString &localPath, const QString &link)>;

    ProviderType type() const { return m_type; }
    QString id() const;
    virtual QString title() const { return QString(); }
    virtual QString setupTitle() const { return title(); }
    virtual QImage iconImage() const;
    virtual QImage largeIcon() const { return iconImage(); }
    virtual bool enabled() const { return true; }
    virtual void setEnabled(bool enabled) { (void)enabled; }
    // Announces a change of the enabled state (ProvidersChangedNotification).
    virtual void enabledChanged();
    bool isLocal() const { return m_type == ProviderType::Local; }
    // Maps must be opened through asyncOpenStorage().
    virtual bool isAsynchrone() const { return true; }
    virtual ProviderCapabilities capabilities() const { return {}; }

    virtual void asyncOpenStorage(const QString &storageId, const OpenInfo &info, const QString &editorId);
    virtual void openCloudLink(const QString &path) { (void)path; }
    // The file id of the copy placed beside the map of `reference`, or null.
    virtual QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                        MindMapStorage *reference);
    virtual void prepareCopyToCloud(int count, const CopyDecision &completion);
    virtual QString performCopyToCloud(const QString &folderId, const QString &title, const QByteArray &data);
    virtual void getImageFromLink(const QString &link, const ImageAvailable &onAvailable);
    virtual void validateOpenStorages() {}
    // A new closed storage, or null.
    virtual MindMapStoragePtr createStorage(const QString &storageId);
    virtual QString createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                                  const QString &title);
    virtual void duplicateMindMap(MindMapStorage *storage, const QString &editorId);
    virtual std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &storageId);
    // The file's path in the provider; the base answers the id itself.
    virtual QString buildPathBasedLink(const QString &id) const { return id; }
    virtual bool hasCaseSensitiveIds() const { return false; }
    virtual bool hasCaseSensitivePathLinks() const { return false; }
    virtual bool prefersNativeLinks(const QString &fileId) const;
    virtual QUrl getSourceFileURL(const QString &storageId) const;
    virtual bool isValidMapId(const QString &storageId) const;

    // The list of open storages; a storage is entered once.
    void addStorage(const MindMapStoragePtr &storage);
    void removeStorage(const MindMapStorage *storage);
    const QList<MindMapStoragePtr> &storages() const { return m_storages; }
    // The open storages that are of one kind, in the order they were added.
    template <typename Storage> QList<std::shared_ptr<Storage>> storagesOf() const {
        QList<std::shared_ptr<Storage>> result;
        for (const MindMapStoragePtr &storage : m_storages)
            if (auto typed = std::dynamic_pointer_cast<Storage>(storage))
                result.append(std::move(typed));
        return result;
    }
    // Disposes of every open storage, the last one first. Concrete providers
    // whose storages need them while closing call this in their own destructor.
    void disposeAllStorages();

    // `presenter` is the view controller from which sign-in is presented.
    virtual void connectToCloud(QObject *presenter) { (void)presenter; }
    virtual void disconnectFromCloud(QObject *presenter) { (void)presenter; }
    virtual bool isInitialized() const { return true; }
    virtual QByteArray getMindMapXmlScanData(const QString &storageId);
    virtual std::shared_ptr<MindMapSearchCache> buildSearchCache();
    virtual void dropSearchCache() {}

    // ---- messages naming this provider (its title fills the placeholder) ----
    QString actionConnectToCloudString() const;
    QString actionDisconnectFromCloudString() const;
    QString disconnectFromCloudConsequencesString() const;
    QString cloudDisconnectedStateString() const;
    QString reauthenticationWithCloudRequiredString() const;
    QString cloudUninitializedStateString() const;
    QString actionSynchronizeWithCloudString() const;
    QString synchronizationProgressString() const;
    QString synchronizationSuccessFeedbackString() const;
    QString synchronizationErrorFeedbackString() const;
    QString synchronizationConflictCopyCreatedString() const;
    QString synchronizationUploadingLocalChangesString() const;
    QString actionCopyToCloudString() const;
    QString fileNotFoundOnCloudError() const;
    QString folderNotFoundOnCloudError() const;
    QString deleteFromCloudSuccessString() const;
    QString deleteFromCloudErrorString() const;
    QString createFolderOnCloudSuccessString() const;
    QString createFolderOnCloudError() const;
    QString moveOnCloudSuccessString() const;
    QString moveOnCloudError() const;
    QString moveNewFileOnCloudError() const;
    QString renameOnCloudSuccessString() const;
    QString renameOnCloudError() const;
    QString actionExportToCloudString() const;
    QString getCopyToCloudFeedbackString() const;
    QString getCopyToCloudFeedbackErrorString() const;
    QString contextMenuCloudBusyMessage() const;
    QString contextMenuCloudBusyTitle() const;

protected:
    // The content of a new map: the template file's, or an empty map named `title` when there is no
    // template; nothing, and an error notification, when the template cannot be
    // opened or does not read as a map.
    static std::optional<QByteArray> newMindMapData(const QString &templateFile, const QString &title);

private:
    // The localised text of `key` with "%s" read as "%@" (unless used
    // directly), formatted with the title `titleCount` times.
    QString titledMessage(const char *key, bool usedDirectly = false, int titleCount = 1) const;

    const ProviderType m_type;
    QList<MindMapStoragePtr> m_storages;
};

using MindMapProviderPtr = std::shared_ptr<MindMapProvider>;

} // namespace quorvix
