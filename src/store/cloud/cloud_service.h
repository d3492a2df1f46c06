#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "store/cloud/cloud_file_synchronizer.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_synchronizer.h"
#include "store/cloud/cloud_task.h"
#include "store/mind_map_provider.h"

namespace quorvix {

class AppPaths;
class CloudClock;
class CloudExternalFileDownloader;
class CustomImageStore;
class TerminationProcess;

// The sign-in state the cloud explorers show.
enum class CloudServiceState : qint32 {
    Disconnected = 1, // not authorised
    Initializing = 2, // authorised, the initialisation has not finished
    Ready = 3,        // initialised
};

// Posted (object: the service) whenever the authorisation, initialised or active state changes.
inline const QString CloudStateChangeNotification = QStringLiteral("quorvix.cloud.StateChangeNotification");
// Posted (object: the service) whenever a user task starts or ends.
inline const QString CloudUserTaskChangeNotification =
    QStringLiteral("quorvix.cloud.userTaskChangeNotification");
// Posted (object: the service's provider, "fileId") when a saved map starts or
// stops having changes that are not on the server yet.
inline const QString CloudUnsentChangesNotification = QStringLiteral("quorvix.cloud.UnsentChangesNotification");
// Posted once when the application starts to quit (the shell posts it).
inline const QString CloudWillTerminateNotification = QStringLiteral("Quorvix.WillTerminateNotification");
// Posted when that quit does not happen after all (the shell posts it): the service works on.
inline const QString CloudQuitCancelledNotification = QStringLiteral("Quorvix.QuitCancelledNotification");

class CloudInitializationTask;

// How the initialisation task after sign-in reports.
class CloudInitializationTaskDelegate {
public:
    virtual ~CloudInitializationTaskDelegate() = default;
    virtual void initializationTaskCompleted(CloudInitializationTask *task, bool success) = 0;
};

// The initialisation after sign-in: a cloud task that is started with execute().
class CloudInitializationTask : public CloudTask {
public:
    virtual void execute() = 0;
};

// How user tasks (folder, delete, rename, move) report.
class CloudTaskCompletedDelegate {
public:
    virtual ~CloudTaskCompletedDelegate() = default;
    virtual void cloudTaskCompleted(CloudTask *task) = 0;
};

// How an external-file download reports to its service.
class CloudExternalFileDownloaderDelegate {
public:
    virtual ~CloudExternalFileDownloaderDelegate() = default;
    using Completion = std::function<void(const QString &localPath, const QString &link)>;
    virtual void externalFileDownloadCompleted(CloudExternalFileDownloader *downloader,
                                               const Completion &onCompleted, const QString &fileId) = 0;
};

// What a service is made with; every member may stay empty for the program's own.
struct CloudServiceEnvironment {
    CloudClock *clock = nullptr;           // the system clock
    CloudNetworkStatus *network = nullptr; // the shared network status
    std::function<quint32()> random;       // a uniform 32-bit generator
    const AppPaths *paths = nullptr;       // the shared data root
};

// The base of every cloud integration. It owns the life of a session (restore
// a saved sign-in, authorise, initialise, become ready, sign out), the state
// the explorers show, the periodic work on the event loop (a poll of the open
// maps about every 8 minutes, a sync of every file that needs one about every
// 30 minutes, a cache clean-up about every two days, each interval times a
// random factor from 0.95 to 1.0499, checked once a minute), the user tasks
// with one downloader, thumbnails of cloud maps and the upload at quit. A
// concrete service fills in the hooks. Main thread only.
//
// A service is made with make<T>(), which runs init() once the concrete
// object exists (init calls hooks).
class CloudService : public QObject,
                     public CloudFileSynchronizerDelegate,
                     public CloudSynchronizerDelegate,
                     public CloudExternalFileDownloaderDelegate,
                     public CloudNetworkObserver,
                     public CloudTaskCompletedDelegate,
                     public CloudInitializationTaskDelegate {
    Q_OBJECT
public:
    static constexpr double PollIntervalSeconds = 480.0;
    static constexpr double SyncIntervalSeconds = 1800.0;
    static constexpr double CacheCleanIntervalSeconds = 172800.0;
    static constexpr double PendingEventsIntervalSeconds = 60.0;

    template <class T, class... Args> static std::shared_ptr<T> make(Args &&...args) {
        auto service = std::make_shared<T>(std::forward<Args>(args)...);
        service->init(service);
        return service;
    }

    // Makes a service that is known in `slot` (its shared instance) before
    // init() runs, so that everything init() makes finds it; the service in
    // the slot before is ended first.
    template <class T, class... Args>
    static std::shared_ptr<T> makeSharedInstance(std::shared_ptr<T> &slot, Args &&...args) {
        releaseSharedInstance(slot);
        auto service = std::make_shared<T>(std::forward<Args>(args)...);
        slot = service;
        static_cast<CloudService *>(service.get())->init(service);
        return service;
    }
    // Ends the session of the service in the slot, unregisters it and lets it go.
    template <class T> static void releaseSharedInstance(std::shared_ptr<T> &slot) {
        std::shared_ptr<T> service = std::exchange(slot, nullptr);
        if (service)
            endSharedService(service.get());
    }

    // `className` names the service in its defaults key and folders ("Dropbox").
    CloudService(const QString &className, const CloudServiceEnvironment &environment = {});
    ~CloudService() override;

    // The jitter factor of a random number r: 0.95 + (r mod 1000) / 10000.
    static double jitterFactor(quint32 r);

    QString className() const { return m_className; }
    CloudServiceState cloudServiceState() const;

    // ---- hooks of the concrete service ----
    virtual void instantiateProvider() {}
    virtual std::shared_ptr<MindMapProvider> provider() const { return nullptr; }
    virtual bool isAuthorized() const { return false; }
    virtual void restoreAuthorization() {}
    // `presenter` is the view from which sign-in is presented.
    virtual void authorize(QObject *presenter) { (void)presenter; }
    virtual std::shared_ptr<CloudInitializationTask> instantiateInitializationTask() { return nullptr; }
    virtual void cleanupCache() {}
    // Until when the cloud's server asked to be left alone (a throttled
    // answer's Retry-After); the sync queue starts no file before then.
    // Invalid when it did not ask.
    virtual QDateTime serverQuietUntil() const { return QDateTime(); }
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override {
        (void)delegate;
        return nullptr;
    }
    QString fileIdToFileDisplayName(const QString &fileId) override { return fileId; }
    virtual QStringList collectFileIdsForSynchronization() { return {}; }
    virtual QStringList collectFileIdsForTerminationSync() { return {}; }
    virtual QImage getThumbnailForFileId(const QString &fileId) {
        (void)fileId;
        return QImage();
    }
    // The cached copy of a file id (the provider's cache path), or null.
    virtual QString cachedFilePathForFileId(const QString &fileId) const {
        (void)fileId;
        return QString();
    }
    // The provider's cache root, deleted when the account is dropped; null for none.
    virtual QString providerCacheRootDirectory() const { return QString(); }
    // A storage over the cached file that records no access (thumbnails); null for none.
    virtual MindMapStoragePtr createTempStorage(const QString &fileId) {
        (void)fileId;
        return nullptr;
    }
    // Stores map data as a new file named after the title (extension "qvrx")
    // in the folder, starts its upload and answers its id; null when it cannot
    // (the provider's cached-file machinery).
    virtual QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                             const QByteArray &data) {
        (void)folderId;
        (void)title;
        (void)data;
        return QString();
    }
    // The user's file operations.
    virtual void openMindMap(const QString &fileId, const QVariant &info, const QString &editorId);
    virtual void openCloudLink(const QString &path) { (void)path; }
    virtual void addFolder(const QString &name, const QString &parentFolderId);
    virtual void duplicateFile(const QString &fileId, const QString &editorId);
    virtual void importNonNativeMindMap(const QString &fileId, const QString &editorId);
    virtual void setOffLineAvailable(const QString &fileId, bool value);
    virtual void deleteFromCloud(const QString &id, bool isFolder, const QString &parentFolderId);
    virtual void copyToCloud(const QString &fileId, MindMapProvider *targetProvider,
                             const QString &targetDirectory);
    virtual void renameFile(const QString &id, bool isFolder, const QString &currentName,
                            const QString &newName, const QString &parentFolderId);
    virtual void moveFile(const QString &id, bool isFolder, const QString &fromFolder,
                          const QString &toFolder);

    // ---- session ----
    bool isInitialized() const { return m_initialized; }
    bool isUserTaskBusy() const { return !m_userTasks.isEmpty(); }
    bool sessionStarted() const { return m_sessionStarted; }
    // Once per service: restoreAuthorization().
    void initiateSession();
    // Cancels the user tasks and the initialisation, stops observing and
    // ticking, and keeps the sync queue for the next run.
    void terminateSession();
    // Cancels the user tasks; answers the upload at quit the first time only.
    std::shared_ptr<TerminationProcess> startTerminationProcess();
    std::shared_ptr<TerminationProcess> startTerminationSynchronization();
    // The sign-in was refused by the cloud.
    virtual void reauthorize();
    // Asks through `confirm` (the message, the informative text, the button
    // title); only a true answer signs out. Without a question it signs out.
    void deauthorize(const std::function<bool(const QString &, const QString &, const QString &)> &confirm);
    void performDeauthorize();
    // Signs out: the account's cached copies and records go, once the maps
    // with changes that exist only here went to the local store.
    virtual void dropPersonality();
    void performAuthorizedChanged();
    void runInitializationTask();
    void initializationTaskCompleted(CloudInitializationTask *task, bool success) override;
    void releaseInitializationTask();
    void setInitialized(bool initialized);
    void updateActive();
    void onlineStateChanged(bool online) override;

    // ---- the periodic work ----
    virtual void checkPendingEvents();
    void checkCacheCleanupPending();
    void debugInvokeCacheCleanup();
    QString cacheCleanDefaultsKey() const;
    void checkSyncPending();
    void checkPollPending();
    // Queues the files that need a sync; answers how many.
    int synchronize();
    void highPrioritySynchronizeFile(const QString &fileId);
    void manualPoll();
    void manualSynchronize();

    // ---- user tasks ----
    void userTasksChanged();
    void userTaskStarted(const std::shared_ptr<CloudTask> &task);
    void userTaskCompleted(CloudTask *task);
    void cancelUserTasks();
    bool checkUserTaskIdle() const { return m_userTasks.isEmpty(); }
    void cloudTaskCompleted(CloudTask *task) override;
    bool checkDownloaderAvailable();
    CloudFileSynchronizerPtr downloader();
    void releaseDownloader();
    const QList<std::shared_ptr<CloudTask>> &userTasks() const { return m_userTasks; }

    // ---- the user operations on a file's newest version ----
    // Opening, opening a document, offline availability, duplicating,
    // copying to another provider and importing (operations 1 to 6 of the
    // user info's "operation") fetch the file's newest version through the
    // downloader and finish in syncCompleted(); the service fills in what
    // differs through the hooks below.
    //
    // Registers the downloader as user task and asks it for the file's newest
    // version; false when the service makes none.
    bool startDownloaderOperation(const QString &fileId, const QVariantMap &userInfo);
    // The downloader's report: an error as an editor notification (with
    // downloadErrorIcon()); else the operation's second half. The task is
    // reported completed either way.
    void syncCompleted(CloudTask *task, const QString &fileId, const QVariant &userInfo,
                       const QString &error) override;
    // Operation 2: a PDF link with parameters goes to the service's PDF
    // handler first; else the cached copy opens through the checked opener,
    // and a failure is shown under openedDocumentName().
    void openCachedDocument(const QString &fileId, const QString &params);
    // Operation 4: the cached copy is stored again as a new file beside it,
    // which then opens; a notice is logged either way.
    void doDuplicateFile(const QString &fileId, const QString &editorId);
    // Operation 5: the cached copy goes to the target provider's folder
    // (user info "targetProvider", "targetDirectory" and copySourceKey()).
    void doCopyToCloud(const QVariantMap &userInfo);

    // What a duplicate is made of; see duplicatePlan().
    struct DuplicatePlan {
        QString cachePath;      // the cached original
        QString copyName;       // the new file's name
        QString parentFolderId; // the new file's folder
        QString failureMessage; // shown under the failure's title
        QImage failureIcon;     // beside a failure
    };
    // Opens "path#params" of a PDF in the preview; answers whether it did.
    using PdfLinkHandler = std::function<bool(const QString &link)>;

    // ---- hooks of those operations ----
    // Beside the notification of a failed download; the provider's icon.
    virtual QImage downloadErrorIcon() const;
    // The PDF handler of this service (set by the user interface), or empty.
    virtual PdfLinkHandler pdfLinkHandler() const { return nullptr; }
    // Whether a cached copy's path may be handed to the PDF handler; the base: when not empty.
    virtual bool acceptsPdfLinkPath(const QString &cachePath) const { return !cachePath.isEmpty(); }
    // How a document that did not open is named to the user; the base: its id.
    virtual QString openedDocumentName(const QString &fileId) { return fileId; }
    // Operation 3: the copy is kept offline now.
    virtual void offlineCopyDownloaded(const QString &fileId) { (void)fileId; }
    // Operation 4: the cached original and the copy's name and folder, or
    // nothing when the file cannot be duplicated.
    virtual std::optional<DuplicatePlan> duplicatePlan(const QString &fileId) {
        (void)fileId;
        return std::nullopt;
    }
    // The plan of a service whose ids are paths: the cached copy must be a
    // file; a failure names the copy.
    std::optional<DuplicatePlan> cachedFileDuplicatePlan(const QString &fileId, const QString &copyName,
                                                         const QString &parentFolderId) const;
    // Stores the data as the plan's new file; answers its id, null on failure.
    virtual QString createDuplicate(const DuplicatePlan &plan, const QByteArray &data) {
        (void)plan;
        (void)data;
        return QString();
    }
    // The name the notice of a made duplicate shows; the base: the id's last path component.
    virtual QString duplicateDisplayName(const QString &newId, const DuplicatePlan &plan);
    // Operation 5: the user info key of the source file, and the title the copy gets.
    virtual QString copySourceKey() const { return QStringLiteral("sourceFileId"); }
    // The base: the complete base name of the id's last path component.
    virtual QString copyTitle(const QString &sourceFileId);
    // Operation 6: the downloaded file of another format becomes a native map.
    virtual void doImportNonNativeMindMap(const QString &fileId, const QString &editorId) {
        (void)fileId;
        (void)editorId;
    }

    // ---- pictures and thumbnails ----
    void getImageFromLink(const QString &fileId, const Completion &onAvailable);
    void externalFileDownloadCompleted(CloudExternalFileDownloader *downloader, const Completion &onCompleted,
                                       const QString &fileId) override;
    // Draws the thumbnail of a cached map and keeps it under the hash (the
    // file's version as its cloud names it); null when the map cannot be read.
    QImage createThumbnail(const QString &fileId, const QString &thumbnailHash);
    // The kept thumbnail of that hash, or null. A hash is used in a file name
    // only when it is letters, digits, "-", "_" and "!" (at most 128).
    QImage thumbnailWithHash(const QString &thumbnailHash) const;
    // The kept thumbnail of the hash, else one drawn from the cached map and kept.
    QImage thumbnailOrCreate(const QString &fileId, const QString &thumbnailHash);
    // Deletes every kept thumbnail whose hash is none of these.
    void deleteThumbnailsExcept(const QStringList &usedHashes);
    // A map whose cached copy exists opens at once in the editor of that id
    // and is polled first; answers false when there is no cached copy.
    bool openCachedMindMap(const QString &fileId, const QVariant &info, const QString &editorId);
    // A map without a cached copy is opened through the downloader, as a
    // user task (operation 1 with the editor's id and the open info);
    // nothing happens while the downloader is busy.
    void openMindMapThroughDownloader(const QString &fileId, const QVariant &info, const QString &editorId);
    QString thumbnailFilePath(const QString &thumbnailHash) const;
    // A cached file of another map format (FreeMind, OPML, text, a PDF's
    // outline) becomes a native map in the same cloud folder and opens.
    void performImportNonNativeMindMap(const QString &fileId, const QString &fileName,
                                       const QString &cloudPath, const QString &parentFolderId,
                                       const QString &editorId);
    void conversionCompletedWithError(const QString &message);

    // ---- fields ----
    bool isTerminating() const { return m_isTerminating; }
    bool isActive() const { return m_isActive; }
    std::shared_ptr<CustomImageStore> thumbnailImages() const { return m_thumbnailImages; }
    CloudSynchronizer *synchronizer() const { return m_synchronizer.get(); }
    std::shared_ptr<TerminationProcess> terminationProcess() const { return m_terminationProcess; }
    std::shared_ptr<CloudInitializationTask> initializationTask() const { return m_initializationTask; }
    QDateTime nextPollTime() const { return m_nextPollTime; }
    QDateTime nextSyncTime() const { return m_nextSyncTime; }
    QDateTime nextCacheCleanTime() const { return m_nextCacheCleanTime; }
    bool isTickScheduled() const { return m_tickTimer.isActive(); }

    CloudClock *clock() const { return m_clock; }
    // The data root the service keeps its files below.
    const AppPaths *paths() const { return m_paths; }
    CloudNetworkStatus *networkStatus() const { return m_network; }
    bool networkAvailable() const { return m_network->networkAvailable(); }

    // ---- saved maps waiting for their upload ----
    // A map was saved into its cached copy: its changes wait for a sync to go up.
    void mapSavedLocally(const QString &fileId);
    bool hasUnsentChanges(const QString &fileId) const;
    // Which save a sync starting now carries (0: none waits).
    quint64 unsentChangesStamp(const QString &fileId) const;
    // A sync ended with the cached copy on the server: what was saved before
    // it started (`stamp`) is there. A save made meanwhile still waits.
    void changesReachedServer(const QString &fileId, quint64 stamp);
    // The file now has another id (renamed, moved, or given its id by the
    // server): its mark goes with it.
    void unsentChangesMoved(const QString &oldId, const QString &newId);
    // The files with unsent changes, as the service compares their ids
    // (lower case where letter case does not count).
    QStringList unsentChangesFileIds() const { return m_unsentChanges.keys(); }
    // Where the marks are kept between runs (null: not kept), one JSON list
    // of file ids beside the sync queue; a missing file means none.
    QString unsentChangesFile() const { return m_unsentChangesFile; }

protected:
    // Before the account's cached copies go: every map never uploaded or
    // changed here (an open editor saves first) goes to the local store.
    // False when one could not be kept: then the copies stay where they are.
    virtual bool keepChangesBeforeSignOut() { return true; }
    // Why the account's copies are going: a map that could not be kept is
    // reported in these words (the account signed out, or another account
    // signing in in its place).
    enum class PersonalityDropped { AtSignOut, ForAnotherAccount };
    PersonalityDropped m_personalityDropped = PersonalityDropped::AtSignOut;
    // The steps of making a service; make<T>() calls it once.
    virtual void init(const std::shared_ptr<CloudService> &self);
    QDateTime dueTimeAfter(double baseSeconds);

private:
    static void endSharedService(CloudService *service);
    void willTerminateNotification();
    void quitCancelledNotification();
    void reportStoredQuitFailures(const QList<SyncQuitFailure> &failures);
    // The stored queue could not be read and now lies at `path`.
    void reportUnreadableQueue(const QString &path);
    // The account's copies were left in `cacheRoot` (a sign-out, or another
    // account signing in): a map with changes made here could not be kept.
    void reportChangesLeftInCache(const QString &cacheRoot);
    // The marks of unsent changes: read at the start, written at once whenever
    // a file gains or loses its mark.
    void restoreUnsentChanges();
    void saveUnsentChanges();
    void postUnsentChangesNotification(const QString &fileId);

    QString m_className;
    CloudClock *m_clock;
    CloudNetworkStatus *m_network;
    std::function<quint32()> m_random;
    const AppPaths *m_paths;

    bool m_sessionStarted = false;
    std::shared_ptr<TerminationProcess> m_terminationProcess;
    bool m_initialized = false;
    std::shared_ptr<CloudInitializationTask> m_initializationTask;
    QList<std::shared_ptr<CloudTask>> m_userTasks;
    CloudFileSynchronizerPtr m_downloader;
    QDateTime m_nextPollTime;
    QDateTime m_nextSyncTime;
    QDateTime m_nextCacheCleanTime;
    bool m_isTerminating = false;
    bool m_isActive = false;
    std::shared_ptr<CustomImageStore> m_thumbnailImages;
    std::unique_ptr<CloudSynchronizer> m_synchronizer;
    QTimer m_tickTimer;
    bool m_observing = false;
    // Key of a file with unsent changes → the number of its last save.
    QHash<QString, quint64> m_unsentChanges;
    quint64 m_saveCount = 0;
    QString m_unsentChangesFile;
};

using CloudServicePtr = std::shared_ptr<CloudService>;

} // namespace quorvix
