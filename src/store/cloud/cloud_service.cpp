/*
 * Runs what is common to the cloud connections: the sign-in state, periodic polls and syncs, saved
 * maps waiting for their upload, the user's downloads, thumbnails and the last sync at quit.
 * init() comes before other work, as it creates the provider and the synchronizer. Authorization
 * starts the initialization task, its success sets the initialized flag, and updateActive() joins
 * that flag with the network and the authorization to start or hold the timer and the queue. User
 * operations share one downloader and describe themselves in a map, which syncCompleted() reads
 * when the file has arrived.
 */
#include "store/cloud/cloud_service.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/mind_map_importer.h"
#include "formats/conversions/pdf_converter.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/atomic_file.h"
#include "platform/link_opener.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_clock.h"
#include "store/cloud/cloud_external_file_downloader.h"
#include "store/cloud/cloud_file_synchronizer.h"
#include "store/cloud/cloud_services.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "store/object_format.h"
#include "store/open_map_thumbnails.h"
#include "store/termination_process.h"

namespace quorvix {

// What the environment leaves empty falls back to the process-wide clock, network status, random
// generator and paths. A network status passed in must outlive this object, because the destructor
// still unregisters from it.
CloudService::CloudService(const QString &className, const CloudServiceEnvironment &environment)
    : m_className(className), m_clock(environment.clock ? environment.clock : CloudClock::systemClock()),
      m_network(environment.network ? environment.network : &CloudNetworkStatus::shared()),
      m_random(environment.random ? environment.random
                                  : [] { return QRandomGenerator::global()->generate(); }),
      m_paths(environment.paths ? environment.paths : &AppPaths::instance()) {
    // Single shot, because checkPendingEvents() decides at its end whether another tick follows. A
    // repeating timer would go on ticking through a quit or without a network.
    m_tickTimer.setSingleShot(true);
    connect(&m_tickTimer, &QTimer::timeout, this, &CloudService::checkPendingEvents);
}

CloudService::~CloudService() {
    // The notification centre and the network status know this object by its bare address, so they
    // must forget it before the members go. Unregistering from the network again after
    // terminateSession() does nothing.
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_network->unregisterObserver(this);
    m_tickTimer.stop();
    if (m_initializationTask)
        m_initializationTask->cancel();
    for (const auto &task : std::as_const(m_userTasks))
        task->cancel();
    // The synchronizer was given this object by bare pointer, so it goes here, while the members
    // it may still reach exist.
    m_synchronizer.reset();
}

// Gives 0.95 to 1.0499 in steps of 0.0001. For r = 1250 the remainder is 250, so the factor is
// 0.95 + 0.025 = 0.975. Timers started together drift apart this way.
double CloudService::jitterFactor(quint32 r) {
    return 0.95 + double(r % 1000) / 10000.0;
}

QDateTime CloudService::dueTimeAfter(double baseSeconds) {
    const double seconds = baseSeconds * jitterFactor(m_random());
    return m_clock->now().addMSecs(qint64(seconds * 1000.0));
}

void CloudService::init(const std::shared_ptr<CloudService> &self) {
    // The provider comes first: the reports below take their title and icon from it, and
    // restoreUnsentChanges() asks it whether ids are case sensitive.
    instantiateProvider();
    m_synchronizer = std::make_unique<CloudSynchronizer>(this, this);
    const QString lowerName = m_className.toLower();
    const QString thumbnails = m_paths->quorvixStoreSubDirPath(lowerName + QStringLiteral("-thumbnails"));
    if (!thumbnails.isEmpty())
        QDir().mkpath(thumbnails);
    m_thumbnailImages = std::make_shared<CustomImageStore>(thumbnails);
    // The last argument makes this object the owner, by which terminateSession() and the
    // destructor remove both observers. The lambdas hold a bare pointer and must not run after
    // that.
    NotificationCenter::defaultCenter().addObserver(
        CloudWillTerminateNotification, nullptr,
        [this](const Notification &) { willTerminateNotification(); }, this);
    NotificationCenter::defaultCenter().addObserver(
        CloudQuitCancelledNotification, nullptr,
        [this](const Notification &) { quitCancelledNotification(); }, this);
    // The first sync waits a full interval after the start. The poll time is a placeholder, as
    // updateActive() replaces it with the current time once the service becomes active.
    m_nextPollTime = dueTimeAfter(PollIntervalSeconds);
    m_nextSyncTime = dueTimeAfter(SyncIntervalSeconds);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The date of the next clean-up outlives the program. Were it reckoned anew at the start, a
    // program closed before the interval ends would put the clean-up off again and again.
    const QDateTime stored = defaults.objectForKey(cacheCleanDefaultsKey()).toDateTime();
    if (stored.isValid()) {
        m_nextCacheCleanTime = stored;
    } else {
        m_nextCacheCleanTime = dueTimeAfter(CacheCleanIntervalSeconds);
        defaults.setObject(cacheCleanDefaultsKey(), m_nextCacheCleanTime);
    }
    // The files still queued at the last stop wait for the service to be active.
    const QString appSupport = m_paths->appSupportDirectory();
    // Without this folder the unsent marks live for one run: m_unsentChangesFile stays empty, and
    // saveUnsentChanges() then returns without writing.
    if (!appSupport.isEmpty()) {
        m_synchronizer->setQueueFile(
            QDir(appSupport).filePath(lowerName + QStringLiteral("-syncqueue.json")));
        QString setAside;
        reportStoredQuitFailures(m_synchronizer->restoreQueue(&setAside));
        if (!setAside.isEmpty())
            reportUnreadableQueue(setAside);
        m_unsentChangesFile = QDir(appSupport).filePath(lowerName + QStringLiteral("-unsent-changes.json"));
        restoreUnsentChanges();
    }
    // The registry gets the service last, so whoever finds it there meets one with its provider,
    // synchronizer and restored marks in place.
    CloudServices::instance().registerCloud(self);
}

void CloudService::reportStoredQuitFailures(const QList<SyncQuitFailure> &failures) {
    if (failures.isEmpty())
        return;
    auto provider = this->provider();
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const QString title = provider ? provider->synchronizationErrorFeedbackString() : QString();
    const QImage icon = provider ? provider->iconImage() : QImage();
    for (const SyncQuitFailure &failure : failures) {
        center.addItemWithTitle(
            title,
            stringWithObjectFormat(localizedString(QStringLiteral("cloud_quit_upload_failed_fmt")),
                                   {failure.error, failure.displayName}),
            FeedbackStateError, icon);
    }
    // One notice for all of them; the log holds each.
    center.showEditorNotification(
        title,
        stringWithObjectFormat(localizedString(QStringLiteral("cloud_quit_uploads_pending_fmt")),
                               {QString::number(failures.size())}),
        FeedbackStateError);
}

void CloudService::reportUnreadableQueue(const QString &path) {
    auto provider = this->provider();
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const QString title = provider ? provider->synchronizationErrorFeedbackString() : QString();
    const QString message = stringWithObjectFormat(
        localizedString(QStringLiteral("cloud_sync_queue_unreadable_fmt")), {QFileInfo(path).fileName()});
    center.addItemWithTitle(title, message, FeedbackStateWarning,
                            provider ? provider->iconImage() : QImage());
    center.showEditorNotification(title, message, FeedbackStateWarning);
}

// Reckoned from the two flags on each call and not stored. An authorized service counts as
// Initializing also while it is offline or after its initialization failed.
CloudServiceState CloudService::cloudServiceState() const {
    if (isInitialized())
        return CloudServiceState::Ready;
    return isAuthorized() ? CloudServiceState::Initializing : CloudServiceState::Disconnected;
}

// ---- session ----

void CloudService::initiateSession() {
    if (m_sessionStarted)
        return;
    // Set before the call, so that a second call does nothing, even one made while the
    // authorization is being restored.
    m_sessionStarted = true;
    restoreAuthorization();
}

// Ends the session before unregistering, as the registry may hold the last shared pointer to the
// service, which would then go with its entry.
void CloudService::endSharedService(CloudService *service) {
    service->terminateSession();
    CloudServices::instance().unregisterCloud(service);
}

void CloudService::terminateSession() {
    cancelUserTasks();
    releaseInitializationTask();
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_network->unregisterObserver(this);
    m_tickTimer.stop();
    // init() creates the synchronizer, so a service ended before that has none to stop.
    if (m_synchronizer)
        m_synchronizer->stopAtQuit();
}

// Sets just the flag: the next checkPendingEvents() sees it and returns without starting the timer
// again. Work under way is not stopped here but in startTerminationProcess() or
// terminateSession().
void CloudService::willTerminateNotification() {
    m_isTerminating = true;
}

void CloudService::quitCancelledNotification() {
    if (!m_isTerminating)
        return;
    m_isTerminating = false;
    // The periodic work stopped at the quit's notice: it goes on from its next
    // tick, outside the quit's own call.
    if (m_initialized)
        m_tickTimer.start(m_clock->timerInterval(PendingEventsIntervalSeconds));
}

// The user's tasks are cancelled even when no sync follows. Null means that there is no new
// process to wait for: one was started before, the service is signed out or offline, or no file
// has to go up.
std::shared_ptr<TerminationProcess> CloudService::startTerminationProcess() {
    cancelUserTasks();
    if (m_terminationProcess)
        return nullptr;
    return startTerminationSynchronization();
}

std::shared_ptr<TerminationProcess> CloudService::startTerminationSynchronization() {
    // The initialized flag is not asked for, so local changes can still go up when the program
    // quits before the initialization has finished.
    if (!isAuthorized() || !networkAvailable())
        return nullptr;
    const QStringList fileIds = collectFileIdsForTerminationSync();
    if (fileIds.isEmpty())
        return nullptr;
    auto provider = this->provider();
    // Setting this member also holds the regular work: checkPendingEvents() and synchronize()
    // return early while it is set, so neither starts a sync beside the one at quit.
    m_terminationProcess = std::make_shared<TerminationProcess>(
        provider ? provider->synchronizationUploadingLocalChangesString() : QString(),
        provider ? provider->iconImage() : QImage());
    m_synchronizer->terminateSynchronization(fileIds, m_terminationProcess);
    return m_terminationProcess;
}

// Starts the session afresh but keeps the cache and the unsent marks, unlike performDeauthorize().
// It ends in performAuthorizedChanged(), which runs a new initialization task if the service is
// authorized.
void CloudService::reauthorize() {
    setInitialized(false);
    cancelUserTasks();
    releaseInitializationTask();
    if (auto provider = this->provider()) {
        // Unsaved edits go into the cached copies before the maps close: the
        // copies stay for the next sign-in, which sends them up.
        const QList<MindMapStoragePtr> open = provider->storages();
        for (const MindMapStoragePtr &storage : open)
            CloudFileSynchronizer::commitEditorsOfFile(provider.get(), storage->id());
        provider->disposeAllStorages();
        provider->dropSearchCache();
        EditorInterfaces::removeProviderEntries(provider.get());
    }
    performAuthorizedChanged();
}

void CloudService::deauthorize(
    const std::function<bool(const QString &, const QString &, const QString &)> &confirm) {
    auto provider = this->provider();
    // Without a callback the sign-out goes ahead unasked. Otherwise the callback gets the title,
    // the consequences and the button text in this order, and false leaves everything as it was.
    if (confirm && !confirm(provider ? provider->actionDisconnectFromCloudString() : QString(),
                            provider ? provider->disconnectFromCloudConsequencesString() : QString(),
                            localizedString(QStringLiteral("action_disconnect"))))
        return;
    performDeauthorize();
}

void CloudService::performDeauthorize() {
    dropPersonality();
    performAuthorizedChanged();
}

// Removes what belongs to the account that leaves. The order matters: tasks and queue stop first,
// then changes are brought to the local store, and the cache folder goes last, because it may hold
// the only copy of a change.
void CloudService::dropPersonality() {
    // The flags are cleared directly and not through setInitialized(), so no state change is
    // posted while the account is half removed. performAuthorizedChanged() posts it afterwards.
    m_initialized = false;
    m_isActive = false;
    releaseInitializationTask();
    cancelUserTasks();
    m_synchronizer->cancel();
    // Changes that never reached the cloud stay on this computer.
    const bool changesKept = keepChangesBeforeSignOut();
    // The account's copies go below: none of them waits for an upload any more.
    m_unsentChanges.clear();
    // The emptied list is written at once. Otherwise the next start would restore marks for files
    // of an account that is gone.
    saveUnsentChanges();
    auto provider = this->provider();
    if (provider) {
        provider->disposeAllStorages();
        provider->dropSearchCache();
    }
    if (m_thumbnailImages)
        m_thumbnailImages->deleteAllImages();
    if (provider)
        EditorInterfaces::removeProviderEntries(provider.get());
    const QString cacheRoot = providerCacheRootDirectory();
    if (!changesKept) {
        // A copy with such changes stays where it is: a later clean-up of
        // the cache finds it without a record and keeps it then.
        reportChangesLeftInCache(cacheRoot);
        // The whole cache folder stays, unchanged copies included, because the answer above does
        // not say which copy could not be kept.
        return;
    }
    // The check for an empty path is needed: QDir takes an empty path for the current directory,
    // and removeRecursively() would then delete that one's contents.
    if (!cacheRoot.isEmpty())
        QDir(cacheRoot).removeRecursively();
}

void CloudService::reportChangesLeftInCache(const QString &cacheRoot) {
    auto provider = this->provider();
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const QString title = provider ? provider->synchronizationErrorFeedbackString() : QString();
    // The outcome is the same, but the user has either signed out or been replaced by another
    // account. m_personalityDropped must therefore be set before dropPersonality() runs.
    const QString format = m_personalityDropped == PersonalityDropped::ForAnotherAccount
                               ? QStringLiteral("cloud_account_changed_changes_left_fmt")
                               : QStringLiteral("cloud_sign_out_changes_left_fmt");
    const QString message =
        stringWithObjectFormat(localizedString(format),
                               {provider ? provider->title() : QString(), QDir::toNativeSeparators(cacheRoot)});
    center.addItemWithTitle(title, message, FeedbackStateError, provider ? provider->iconImage() : QImage());
    center.showEditorNotification(title, message, FeedbackStateError);
}

void CloudService::performAuthorizedChanged() {
    // The flag falls first, so that the success of the coming initialization is a change again.
    // With the flag still set, setInitialized(true) would return early and notify nobody.
    setInitialized(false);
    const bool authorized = isAuthorized();
    if (auto provider = this->provider())
        provider->setEnabled(authorized);
    // A signed-out service leaves the list and so does not keep the source of the flips reporting.
    // Coming here twice in the same state is harmless, as the list ignores a repeated registration
    // or removal.
    if (authorized)
        m_network->registerObserver(this);
    else
        m_network->unregisterObserver(this);
    NotificationCenter::defaultCenter().postNotification(CloudStateChangeNotification, this);
    updateActive();
    if (authorized)
        runInitializationTask();
}

void CloudService::runInitializationTask() {
    // One initialization at a time: a request made while a task is in place is dropped, and the
    // running task's result serves both.
    if (m_initializationTask)
        return;
    m_initializationTask = instantiateInitializationTask();
    // A cloud that needs no preparation returns no task and counts as initialized at once.
    if (!m_initializationTask) {
        setInitialized(true);
        return;
    }
    // The task may report before execute() returns.
    auto task = m_initializationTask;
    // The local pointer keeps the task alive during this call, as its report takes it out of
    // m_initializationTask.
    task->execute();
}

void CloudService::initializationTaskCompleted(CloudInitializationTask *task, bool success) {
    if (task && task == m_initializationTask.get()) {
        // The task reports from within its own code. Moving it out lets a new one start, while
        // holding it until the event loop is idle keeps the object from being destroyed under its
        // running method.
        keepCloudTaskUntilIdle(std::exchange(m_initializationTask, nullptr));
    }
    setInitialized(success);
}

void CloudService::releaseInitializationTask() {
    if (!m_initializationTask)
        return;
    // The member is emptied before the release, so code that runs during the release finds no task
    // in place.
    std::shared_ptr<CloudTask> task = std::move(m_initializationTask);
    m_initializationTask.reset();
    releaseCloudTask(task);
}

void CloudService::setInitialized(bool initialized) {
    if (initialized == m_initialized)
        return;
    m_initialized = initialized;
    m_isActive = false;
    NotificationCenter::defaultCenter().postNotification(CloudStateChangeNotification, this);
    updateActive();
    if (initialized) {
        auto provider = this->provider();
        // Posted after updateActive(), so a listener that starts work at once finds the service
        // active already, provided the network is there.
        NotificationCenter::defaultCenter().postNotification(MindMapProviderInitializedNotification,
                                                             provider.get());
    }
}

// The one place that reckons m_isActive from its three conditions. Without a change it returns
// early, so a repeated report of the same online state neither polls again nor posts a
// notification.
void CloudService::updateActive() {
    const bool active = networkAvailable() && isAuthorized() && m_initialized;
    if (active == m_isActive)
        return;
    m_isActive = active;
    m_tickTimer.stop();
    if (active) {
        // Makes the poll due now, so that the maps open in editors are looked up as soon as the
        // service is back, not after the rest of an interval.
        m_nextPollTime = m_clock->now();
        checkPendingEvents();
        // The files still queued (from before going offline, or from the last run) go on.
        m_synchronizer->processQueue();
    } else {
        // The queue is held, not dropped: it goes on when the service is active again.
        m_synchronizer->suspend();
    }
    NotificationCenter::defaultCenter().postNotification(CloudStateChangeNotification, this);
}

void CloudService::onlineStateChanged(bool online) {
    (void)online;
    // The argument is not needed: updateActive() looks at the network afresh, so an outdated
    // report cannot set a wrong state.
    updateActive();
}

// ---- the periodic work ----

void CloudService::checkPendingEvents() {
    m_tickTimer.stop();
    // Returning here leaves the timer stopped. Work resumes when updateActive() sees the service
    // become active, or when quitCancelledNotification() starts the timer.
    if (!networkAvailable() || m_isTerminating || m_terminationProcess)
        return;
    // The clean-up needs the network and no quit under way, but not an active service. Sync and
    // poll wait for m_isActive.
    checkCacheCleanupPending();
    if (m_isActive) {
        checkSyncPending();
        checkPollPending();
    }
    // Asked after the checks, because their work may have changed the flag. A service that is no
    // longer initialized gets no further tick.
    if (m_initialized)
        m_tickTimer.start(m_clock->timerInterval(PendingEventsIntervalSeconds));
}

void CloudService::checkCacheCleanupPending() {
    if (m_nextCacheCleanTime > m_clock->now())
        return;
    // The next date is set and stored before the work, so a clean-up that fails or is cut short
    // waits for the next interval and does not return with every tick.
    m_nextCacheCleanTime = dueTimeAfter(CacheCleanIntervalSeconds);
    UserDefaults::standardUserDefaults().setObject(cacheCleanDefaultsKey(), m_nextCacheCleanTime);
    cleanupCache();
}

// Only makes the clean-up due. It runs with the next checkPendingEvents() that gets past its
// conditions, and the stored date stays as it is until then.
void CloudService::debugInvokeCacheCleanup() {
    m_nextCacheCleanTime = m_clock->now();
}

// The lower-case class name also begins the names of the thumbnail folder, the queue file and the
// list of unsent changes. Another class name would leave all of these behind, together with this
// date.
QString CloudService::cacheCleanDefaultsKey() const {
    return m_className.toLower() + QStringLiteral(".cacheclean.due");
}

void CloudService::checkSyncPending() {
    if (m_nextSyncTime > m_clock->now())
        return;
    // Moved on before the call, since synchronize() sets the time only after its own checks. A
    // refused sync thus waits an interval instead of being tried at each tick.
    m_nextSyncTime = dueTimeAfter(SyncIntervalSeconds);
    synchronize();
}

void CloudService::checkPollPending() {
    if (m_nextPollTime > m_clock->now())
        return;
    m_nextPollTime = dueTimeAfter(PollIntervalSeconds);
    manualPoll();
}

// ---- saved maps waiting for their upload ----

namespace {

// Where case does not count, "/Maps/A" and "/maps/a" are one file and must share one mark. Access
// to m_unsentChanges by file id has to go through this key, or a mark could be set that no upload
// clears.
QString unsentChangesKey(const MindMapProvider *provider, const QString &fileId) {
    return provider && provider->hasCaseSensitiveIds() ? fileId : fileId.toLower();
}

} // namespace

void CloudService::mapSavedLocally(const QString &fileId) {
    const QString key = unsentChangesKey(provider().get(), fileId);
    const bool added = !m_unsentChanges.contains(key);
    // The stamp rises with every save, also for a file already marked. That is how
    // changesReachedServer() tells an upload holding the latest save from one that began earlier.
    m_unsentChanges.insert(key, ++m_saveCount);
    // A further save changes nothing but the stamp. The stamp is not written to the file, so there
    // is nothing to store or to announce.
    if (!added)
        return;
    saveUnsentChanges();
    postUnsentChangesNotification(fileId);
}

bool CloudService::hasUnsentChanges(const QString &fileId) const {
    return m_unsentChanges.contains(unsentChangesKey(provider().get(), fileId));
}

// 0 stands for no mark. An upload has to take the stamp before it reads the file, so that a save
// made in the meantime gets a higher one.
quint64 CloudService::unsentChangesStamp(const QString &fileId) const {
    return m_unsentChanges.value(unsentChangesKey(provider().get(), fileId), 0);
}

void CloudService::changesReachedServer(const QString &fileId, quint64 stamp) {
    const auto it = m_unsentChanges.constFind(unsentChangesKey(provider().get(), fileId));
    // Say an upload starts with stamp 7 and the user saves meanwhile, which makes the mark 8. The
    // report with 7 finds 8 > 7 and leaves the mark; a later report with 8 clears it.
    if (it == m_unsentChanges.constEnd() || it.value() > stamp)
        return;
    m_unsentChanges.erase(it);
    saveUnsentChanges();
    postUnsentChangesNotification(fileId);
}

void CloudService::unsentChangesMoved(const QString &oldId, const QString &newId) {
    const auto own = provider();
    const QString oldKey = unsentChangesKey(own.get(), oldId);
    const QString newKey = unsentChangesKey(own.get(), newId);
    const auto it = m_unsentChanges.constFind(oldKey);
    // Where case does not count, a rename from "Plan" to "plan" gives the same key. Erasing and
    // inserting would then change nothing but still write the file.
    if (oldKey == newKey || it == m_unsentChanges.constEnd())
        return;
    // The later save counts when both ids had one.
    const quint64 stamp = std::max(it.value(), m_unsentChanges.value(newKey, 0));
    // The stamp was read beforehand, as erasing ends the iterator. With 5 under the old id and 9
    // under the new one, 9 remains, and an upload reported with 5 does not clear it.
    m_unsentChanges.erase(it);
    m_unsentChanges.insert(newKey, stamp);
    saveUnsentChanges();
    postUnsentChangesNotification(oldId);
    postUnsentChangesNotification(newId);
}

void CloudService::postUnsentChangesNotification(const QString &fileId) {
    // The sender is the provider, not the service as in the state changes. The id goes out as the
    // caller wrote it, not in the lowered form of the key.
    NotificationCenter::defaultCenter().postNotification(CloudUnsentChangesNotification, provider().get(),
                                                         {{QStringLiteral("fileId"), fileId}});
}

void CloudService::restoreUnsentChanges() {
    m_unsentChanges.clear();
    QFile file(m_unsentChangesFile);
    if (m_unsentChangesFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return; // none kept
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const auto own = provider();
    // What cannot be read counts as no marks: the files themselves still go
    // up with the next sync, and the next change writes the list again.
    for (const QJsonValue &value : document.array()) {
        // An entry that is not a string turns into an empty one and is skipped. Stamps are not
        // stored, so restored marks get new ones, which are compared within this run alone.
        const QString fileId = value.toString();
        if (!fileId.isEmpty())
            m_unsentChanges.insert(unsentChangesKey(own.get(), fileId), ++m_saveCount);
    }
}

void CloudService::saveUnsentChanges() {
    if (m_unsentChangesFile.isEmpty())
        return;
    QStringList fileIds = m_unsentChanges.keys();
    // Sorted, so that the same marks give the same file content.
    fileIds.sort();
    QString reason;
    // A failed write is logged and no more: the marks in memory still hold for this run, and the
    // next change writes the complete list again.
    if (!writeFileAtomically(m_unsentChangesFile,
                             QJsonDocument(QJsonArray::fromStringList(fileIds)).toJson(QJsonDocument::Compact),
                             &reason))
        qWarning("ERROR: %s not written: %s", qPrintable(m_unsentChangesFile), qPrintable(reason));
}

// Answers the number of files handed to the synchronizer. 0 means either that nothing needs a sync
// or that the call was refused, so a caller that must tell these apart checks the conditions
// itself, as manualSynchronize() does.
int CloudService::synchronize() {
    if (!m_initialized || !networkAvailable() || m_terminationProcess)
        return 0;
    const QStringList fileIds = collectFileIdsForSynchronization();
    // A sync asked for by the user moves the periodic one a full interval ahead too, so the two do
    // not follow closely on each other.
    m_nextSyncTime = dueTimeAfter(SyncIntervalSeconds);
    if (fileIds.isEmpty())
        return 0;
    m_synchronizer->synchronizeFiles(fileIds);
    return int(fileIds.size());
}

void CloudService::highPrioritySynchronizeFile(const QString &fileId) {
    // While inactive the request is dropped, not remembered. Maps open in an editor are polled
    // anyway when the service becomes active.
    if (m_isActive)
        m_synchronizer->schedulePoll(fileId);
}

// Polls just the maps of this provider that editors show now. Other files wait for the periodic
// sync.
void CloudService::manualPoll() {
    auto provider = this->provider();
    if (!provider)
        return;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        // Asked again for each editor, as scheduling a poll may lead to a change that ends the
        // active state.
        if (!m_isActive)
            break;
        MindMapStorage *storage = editor->currentStorage();
        if (storage && storage->provider() == provider.get())
            m_synchronizer->schedulePoll(storage->id());
    }
}

void CloudService::manualSynchronize() {
    auto provider = this->provider();
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const QString errorTitle = provider ? provider->synchronizationErrorFeedbackString() : QString();
    if (!networkAvailable()) {
        center.showEditorNotification(errorTitle, localizedString(QStringLiteral("no_network_available")),
                                      FeedbackStateError);
        return;
    }
    if (!m_initialized) {
        center.showEditorNotification(
            errorTitle, provider ? provider->cloudDisconnectedStateString() : QString(), FeedbackStateError);
        return;
    }
    const int count = synchronize();
    const QString message =
        count > 0 ? stringWithObjectFormat(localizedString(QStringLiteral("gdrive_synchronizing_nnn_files")),
                                           {QString::number(count)})
                  : localizedString(QStringLiteral("gdrive_nothing_to_synchronize"));
    center.showEditorNotification(provider ? provider->actionSynchronizeWithCloudString() : QString(),
                                  message, FeedbackStateInfo);
}

// ---- user tasks ----

void CloudService::userTasksChanged() {
    NotificationCenter::defaultCenter().postNotification(CloudUserTaskChangeNotification, this);
}

void CloudService::userTaskStarted(const std::shared_ptr<CloudTask> &task) {
    if (!task)
        return;
    // The list holds the tasks alive while they run and takes each of them once. As long as it is
    // not empty, getImageFromLink() refuses new work.
    if (!m_userTasks.contains(task))
        m_userTasks.append(task);
    userTasksChanged();
}

void CloudService::userTaskCompleted(CloudTask *task) {
    const auto found = std::find_if(m_userTasks.begin(), m_userTasks.end(),
                                    [task](const std::shared_ptr<CloudTask> &t) { return t.get() == task; });
    // A task that is no longer listed is ignored, so one that reports again after
    // cancelUserTasks() does no harm.
    if (found == m_userTasks.end())
        return;
    // The task stays alive until the current event has been handled.
    keepCloudTaskUntilIdle(*found);
    m_userTasks.erase(found);
    // A finished downloader is not used again: the next operation gets a new one from
    // downloader().
    if (m_downloader.get() == task)
        m_downloader.reset();
    userTasksChanged();
}

void CloudService::cancelUserTasks() {
    releaseDownloader();
    // Works on a copy, because cancel() may make a task report and so change m_userTasks. The call
    // after it removes those that did not report.
    const QList<std::shared_ptr<CloudTask>> tasks = m_userTasks;
    for (const auto &task : tasks) {
        task->cancel();
        userTaskCompleted(task.get());
    }
}

void CloudService::cloudTaskCompleted(CloudTask *task) {
    userTaskCompleted(task);
}

// True also when there is no downloader yet, since downloader() makes one on demand.
bool CloudService::checkDownloaderAvailable() {
    return m_initialized && (!m_downloader || !m_downloader->busy());
}

CloudFileSynchronizerPtr CloudService::downloader() {
    if (!m_downloader)
        m_downloader = instantiateFileSynchronizer(this);
    return m_downloader;
}

void CloudService::releaseDownloader() {
    if (!m_downloader)
        return;
    // Taken out of the member before cancel(), so that code run by the cancelling finds no
    // downloader in place. One that is also a user task stays listed until cancelUserTasks() or
    // its own report removes it.
    CloudFileSynchronizerPtr downloader = std::move(m_downloader);
    m_downloader.reset();
    if (downloader->busy())
        downloader->cancel();
}

// ---- the user operations on a file's newest version ----

bool CloudService::startDownloaderOperation(const QString &fileId, const QVariantMap &userInfo) {
    CloudFileSynchronizerPtr downloader = this->downloader();
    if (!downloader)
        return false;
    // Listed before the request goes out: should the downloader finish at once, syncCompleted()
    // must find the task in the list to complete it.
    userTaskStarted(downloader);
    downloader->getMostRecentVersionForFileId(fileId, userInfo);
    return true;
}

void CloudService::syncCompleted(CloudTask *task, const QString &fileId, const QVariant &userInfo,
                                 const QString &error) {
    // Null alone means success. An error that is empty but not null still counts as a failure.
    if (!error.isNull()) {
        FeedbackCenter::feedbackCenter().showEditorNotification(std::make_shared<FeedbackItem>(
            localizedString(QStringLiteral("error_title_error_opening_document")), error, FeedbackStateError,
            downloadErrorIcon()));
        userTaskCompleted(task);
        return;
    }
    const QVariantMap info = userInfo.toMap();
    const QString editorId = info.value(QStringLiteral("editorId")).toString();
    // The numbers must match those the callers put into userInfo, as
    // openMindMapThroughDownloader() does with 1. A missing entry reads as 0, which completes the
    // task and does nothing else.
    switch (info.value(QStringLiteral("operation")).toInt()) {
    case 1:
        if (EditorInterface *editor = EditorInterfaces::getEditorInterfaceOnId(editorId))
            editor->openStorage(provider().get(), fileId, info.value(QStringLiteral("info")));
        break;
    case 2:
        openCachedDocument(fileId, info.value(QStringLiteral("params")).toString());
        break;
    case 3:
        offlineCopyDownloaded(fileId);
        break;
    case 4:
        doDuplicateFile(fileId, editorId);
        break;
    case 5:
        doCopyToCloud(info);
        break;
    case 6:
        doImportNonNativeMindMap(fileId, editorId);
        break;
    default:
        break;
    }
    // The task leaves the list after its operation, so a picture requested during the operation is
    // still refused.
    userTaskCompleted(task);
}

QImage CloudService::downloadErrorIcon() const {
    const auto provider = this->provider();
    return provider ? provider->iconImage() : QImage();
}

void CloudService::openCachedDocument(const QString &fileId, const QString &params) {
    const QString path = cachedFilePathForFileId(fileId);
    // The handler gets the parameters behind a "#", as in "/cache/a.pdf#page=3". When no handler
    // is installed or it answers false, the document is opened below without them.
    if (!params.isEmpty() && acceptsPdfLinkPath(path)) {
        const PdfLinkHandler handler = pdfLinkHandler();
        if (handler && handler(QStringLiteral("%1#%2").arg(path, params)))
            return;
    }
    // Through the one checked opener: a program is never started, the user confirms. A document
    // the user chose not to open when asked, or to show in its folder instead, is no failure.
    const LinkOpener::Result result =
        path.isEmpty() ? LinkOpener::Result() : LinkOpener::instance().openLocalFile(path);
    if (!result.opened() && result.outcome != LinkOpener::Outcome::Declined)
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("error_title_error_opening_document")), openedDocumentName(fileId),
            FeedbackStateError);
}

void CloudService::doDuplicateFile(const QString &fileId, const QString &editorId) {
    // The plan brings what differs between the clouds: the cached file, the name and folder of the
    // copy and the texts for a failure. Without a plan or a readable cached file the operation
    // ends silently.
    const std::optional<DuplicatePlan> plan = duplicatePlan(fileId);
    if (!plan)
        return;
    QFile file(plan->cachePath);
    if (plan->cachePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QString newId = createDuplicate(*plan, file.readAll());
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    if (newId.isNull()) {
        center.addItemWithTitle(localizedString(QStringLiteral("db_duplicate_error")), plan->failureMessage,
                                FeedbackStateError, plan->failureIcon);
        return;
    }
    openMindMap(newId, QVariant(), editorId);
    const auto provider = this->provider();
    QString title = localizedString(QStringLiteral("gdrive_mindmap_duplicated"));
    // The text marks the name with "%s", while the formatter fills "%@". Without this step the
    // name would not appear.
    title.replace(QLatin1String("%s"), QLatin1String("%@"));
    center.addItemWithTitle(stringWithObjectFormat(title, {duplicateDisplayName(newId, *plan)}),
                            provider ? provider->buildPathBasedLink(newId) : newId, FeedbackStateInfo,
                            provider ? provider->iconImage() : QImage());
}

std::optional<CloudService::DuplicatePlan>
CloudService::cachedFileDuplicatePlan(const QString &fileId, const QString &copyName,
                                      const QString &parentFolderId) const {
    const QString cachePath = cachedFilePathForFileId(fileId);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return std::nullopt;
    // The name goes in twice, as the title of the copy and as the message shown when the
    // duplicating fails.
    return DuplicatePlan{cachePath, copyName, parentFolderId, copyName, QImage()};
}

QString CloudService::duplicateDisplayName(const QString &newId, const DuplicatePlan &plan) {
    (void)plan;
    // Takes what follows the last slash: "/Maps/Plan.qvrx" gives "Plan.qvrx". An id without a
    // slash comes back whole.
    return newId.section(QLatin1Char('/'), -1);
}

void CloudService::doCopyToCloud(const QVariantMap &userInfo) {
    const auto target = MindMapProviders::instance().getProviderById(
        userInfo.value(QStringLiteral("targetProvider")).toString());
    const QString sourceFileId = userInfo.value(copySourceKey()).toString();
    // Copies within the same cloud are not made here. The target folder must be present as an
    // entry but may be empty, because contains() looks for the key and not for its value.
    if (!target || target.get() == provider().get() || sourceFileId.isEmpty() ||
        !userInfo.contains(QStringLiteral("targetDirectory")))
        return;
    QFile file(cachedFilePathForFileId(sourceFileId));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString title = copyTitle(sourceFileId);
    target->performCopyToCloud(userInfo.value(QStringLiteral("targetDirectory")).toString(), title,
                               file.readAll());
}

QString CloudService::copyTitle(const QString &sourceFileId) {
    // Drops the folders and the last suffix alone: "/Maps/Plan.v2.qvrx" gives "Plan.v2".
    return QFileInfo(sourceFileId.section(QLatin1Char('/'), -1)).completeBaseName();
}

// ---- the user's file operations: hooks ----

void CloudService::openMindMap(const QString &, const QVariant &, const QString &) {}
// Empty bodies stand for operations a cloud does not offer: the call then does nothing and shows
// no message.
void CloudService::addFolder(const QString &, const QString &) {}
void CloudService::duplicateFile(const QString &, const QString &) {}
void CloudService::importNonNativeMindMap(const QString &, const QString &) {}
void CloudService::setOffLineAvailable(const QString &, bool) {}
void CloudService::deleteFromCloud(const QString &, bool, const QString &) {}
void CloudService::copyToCloud(const QString &, MindMapProvider *, const QString &) {}
void CloudService::renameFile(const QString &, bool, const QString &, const QString &, const QString &) {}
void CloudService::moveFile(const QString &, bool, const QString &, const QString &) {}

// ---- pictures and thumbnails ----

void CloudService::getImageFromLink(const QString &fileId, const Completion &onAvailable) {
    // One running user task is enough to refuse the picture. The callback is still called, with
    // two null strings, so that the caller does not wait for an answer.
    if (!m_initialized || !m_userTasks.isEmpty()) {
        if (onAvailable)
            onAvailable(QString(), QString());
        return;
    }
    auto downloader = std::make_shared<CloudExternalFileDownloader>(this, onAvailable);
    userTaskStarted(downloader);
    // This synchronizer reports to the external downloader, not to the service, so syncCompleted()
    // and its operations are not involved.
    CloudFileSynchronizerPtr synchronizer = instantiateFileSynchronizer(downloader.get());
    downloader->download(synchronizer, fileId);
}

void CloudService::externalFileDownloadCompleted(CloudExternalFileDownloader *downloader,
                                                 const Completion &onCompleted, const QString &fileId) {
    // A null id means failure and gives null strings for path and link. The callback runs while
    // the task is still listed, so another getImageFromLink() from within it is refused.
    if (onCompleted) {
        auto provider = this->provider();
        onCompleted(fileId.isNull() ? QString() : cachedFilePathForFileId(fileId),
                    provider && !fileId.isNull() ? provider->buildPathBasedLink(fileId) : QString());
    }
    userTaskCompleted(downloader);
}

QImage CloudService::createThumbnail(const QString &fileId, const QString &thumbnailHash) {
    MindMapStoragePtr storage = createTempStorage(fileId);
    if (!storage)
        return QImage();
    storage->open();
    QImage image;
    QFile file(storage->mindMapFileUrl().toLocalFile());
    if (file.open(QIODevice::ReadOnly)) {
        MindMap map(nullptr, storage->imageStore());
        if (map.readFromData(file.readAll(), storage->guid(), MindMapFormatXml)) {
            image = OpenMapThumbnails::drawAtOnce(&map);
            const QString path = thumbnailFilePath(thumbnailHash);
            if (!image.isNull() && !path.isEmpty()) {
                // Committed last, after the whole picture has been written. The drawn image is
                // returned even when it could not be stored.
                AtomicFile out(path);
                if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
                    qWarning("Cloud thumbnail not written: %s", qPrintable(path));
            }
        }
    }
    // Reached also when the file could not be read or parsed, so the opened storage is released in
    // those cases too.
    storage->close();
    storage->dispose();
    return image;
}

void CloudService::performImportNonNativeMindMap(const QString &fileId, const QString &fileName,
                                                 const QString &cloudPath, const QString &parentFolderId,
                                                 const QString &editorId) {
    const QString extension = QFileInfo(fileName).suffix().toLower();
    const bool isPdf = extension == QLatin1String("pdf");
    QByteArray data;
    if (!fileId.isNull()) {
        QFile file(cachedFilePathForFileId(fileId));
        const ConversionLimits &limits = ConversionLimits::current();
        const qint64 limit = isPdf ? limits.maximumPdfSize : limits.maximumDocumentSize;
        // A file beyond the importers' limits is not read into memory at all.
        if (file.open(QIODevice::ReadOnly) && file.size() <= limit)
            data = file.readAll();
    }
    // The data stays null when there is no file, it cannot be opened or it is over the limit. All
    // of these end with the same message.
    if (fileId.isNull() || data.isNull()) {
        conversionCompletedWithError(localizedString(QStringLiteral("filer_read_error")));
        return;
    }
    const QString unableText = localizedString(QStringLiteral("error_unable_to_convert_to_native_mind_map"));
    QByteArray container;
    QuorvixError error;
    // The content decides where it tells: a PDF by its signature, the outlines and maps as the
    // importer reads them; only what tells nothing is taken for what its name says.
    if (data.startsWith("%PDF-")) {
        // The new map links to its PDF, so without a cloud path there is nothing to link to and
        // the conversion stops.
        if (cloudPath.isEmpty()) {
            conversionCompletedWithError(unableText);
            return;
        }
        // The outline links the PDF beside the new map.
        const QString folder = cloudPath.section(QLatin1Char('/'), 0, -2);
        const QString link = MindMapStorage::makeCloudLinkRelative(cloudPath, folder, provider().get());
        container = MindMapImporter::containerOfMapDocument(PdfConverter::qvrxDataFromPdf(data, link, true));
    } else {
        container = MindMapImporter::outlineFileContainer(data, fileName, &error);
    }
    if (container.isEmpty()) {
        // A file in none of the formats is said to be one; any other that does not convert, not to.
        const bool unsupported =
            error.description == localizedString(QStringLiteral("conversion_error_not_a_map"));
        // The importer's reason is recognized by its localized text, so both sides must go on
        // using the same string key. The PDF branch sets no reason and gets the general text.
        conversionCompletedWithError(unsupported ? QStringLiteral("Unsupported mind map format") : unableText);
        return;
    }
    const QString newId =
        createNewMindMapInFolder(parentFolderId, QFileInfo(fileName).completeBaseName(), container);
    if (!newId.isNull())
        openMindMap(newId, QVariant(), editorId);
}

QString CloudService::thumbnailFilePath(const QString &thumbnailHash) const {
    // The hash becomes a file name, so the pattern leaves out dots and path separators. A value
    // such as "a/b" gives an empty path, and then nothing is read or written.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_!-]{1,128}$"));
    if (!m_thumbnailImages || m_thumbnailImages->imagesDirectory().isEmpty() ||
        !safe.match(thumbnailHash).hasMatch())
        return QString();
    return QDir(m_thumbnailImages->imagesDirectory()).filePath(thumbnailHash + QStringLiteral(".png"));
}

QImage CloudService::thumbnailWithHash(const QString &thumbnailHash) const {
    const QString path = thumbnailFilePath(thumbnailHash);
    // A missing or unreadable picture gives a null image just like a refused hash, and
    // thumbnailOrCreate() draws a new one in either case.
    return path.isEmpty() ? QImage() : QImage(path);
}

// The picture is looked up by hash, not by file. A new hash therefore leads to a new drawing,
// while the old picture stays until deleteThumbnailsExcept() removes it.
QImage CloudService::thumbnailOrCreate(const QString &fileId, const QString &thumbnailHash) {
    const QImage kept = thumbnailWithHash(thumbnailHash);
    return kept.isNull() ? createThumbnail(fileId, thumbnailHash) : kept;
}

void CloudService::deleteThumbnailsExcept(const QStringList &usedHashes) {
    if (!m_thumbnailImages || m_thumbnailImages->imagesDirectory().isEmpty())
        return;
    const QSet<QString> keep(usedHashes.cbegin(), usedHashes.cend());
    for (const QFileInfo &file : QDir(m_thumbnailImages->imagesDirectory()).entryInfoList(QDir::Files)) {
        // Compares names without their suffix, so "ab12.png" stays when "ab12" is listed. The
        // caller must pass the hashes of all files still in use, as an empty list removes every
        // picture found here.
        if (!keep.contains(file.completeBaseName()))
            QFile::remove(file.absoluteFilePath());
    }
}

bool CloudService::openCachedMindMap(const QString &fileId, const QVariant &info, const QString &editorId) {
    const QString cachePath = cachedFilePathForFileId(fileId);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return false;
    // The cached copy is shown at once, without waiting for the cloud, and the poll after it looks
    // for a newer version. A false answer tells the caller that there is no copy and a download is
    // needed.
    if (EditorInterface *editor = EditorInterfaces::getEditorInterfaceOnId(editorId))
        editor->openStorage(provider().get(), fileId, info);
    highPrioritySynchronizeFile(fileId);
    return true;
}

void CloudService::openMindMapThroughDownloader(const QString &fileId, const QVariant &info,
                                                const QString &editorId) {
    // While the service is not initialized or its downloader is busy, the request is dropped
    // without a message and not kept for later.
    if (!checkDownloaderAvailable())
        return;
    QVariantMap userInfo{{QStringLiteral("operation"), 1}, {QStringLiteral("editorId"), editorId}};
    if (info.isValid())
        userInfo.insert(QStringLiteral("info"), info);
    startDownloaderOperation(fileId, userInfo);
}

// Shows a notification alone and adds no entry to the feedback log, unlike the failures in
// doDuplicateFile().
void CloudService::conversionCompletedWithError(const QString &message) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("error_unable_to_convert_to_native_mind_map")), message,
        FeedbackStateError);
}

} // namespace quorvix
