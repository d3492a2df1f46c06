/*
 * Drives CloudService code through whole synchronisations inside one process, with the Qt event
 * loop standing in for the network's delays. CloudFixture wires each service to one clock, one
 * network switch and one FakeRemote, which it shares by pointer. A FakeFileSynchronizer first
 * checks that the service is initialized and online, then queues an answer; when the answer runs,
 * it compares the remote version with the version the service's cache last synchronised, and moves
 * data between the two. Results go back through reportCompletion, while logs, counters and
 * recorded calls stay in public fields for tests to read. Flags that steer sign-in and
 * initialization must be set before the session starts.
 */
#pragma once

// A cloud that exists only in memory, for the framework's tests: a remote
// with file versions and failures on demand, a local cache of copies, a
// service over both, and a clock the tests move by hand while its timers
// run a minute in five milliseconds.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/app_paths.h"
#include "store/cloud/cloud_clock.h"
#include "store/cloud/cloud_file_synchronizer.h"
#include "store/cloud/cloud_network_status.h"
#include "store/cloud/cloud_service.h"
#include "store/cloud/cloud_services.h"
#include "store/cloud/cloud_sync_decision.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"

namespace quorvix::test {

// Time stands still until a test moves it; timers wait one real millisecond
// for every ClockSecondsPerMs seconds of this clock.
class ManualClock : public CloudClock {
public:
    // 60 clock seconds divided by 12 give a timer of 5 real milliseconds.
    static constexpr double ClockSecondsPerMs = 12.0;
    // The offset is kept in fractional seconds and rounded to whole milliseconds only here, so
    // small advances add up without losing their fractions: three calls of advance(0.1) read as
    // 300 ms.
    QDateTime now() const override { return m_start.addMSecs(qint64(std::llround(m_offset * 1000.0))); }
    // Rounds up, so a positive wait never becomes a zero timer: 30 seconds give 2.5 and so 3 ms,
    // while zero or a negative wait gives 0. The unrounded request is recorded first, for
    // wasAskedToWait.
    int timerInterval(double seconds) const override {
        m_askedWaits.append(seconds);
        return int(std::ceil(std::max(0.0, seconds) / ClockSecondsPerMs));
    }
    // Moves only what now() returns. Timers already running keep their real interval, so a test
    // has to let the event loop run as well.
    void advance(double seconds) { m_offset += seconds; }
    // Whether the code has set a timer for this many clock seconds. A test waits for the wait it
    // expects before it moves the clock, so a busy machine cannot make it move the clock before
    // the code has read the time it waits from.
    bool wasAskedToWait(double seconds) const { return m_askedWaits.contains(seconds); }

private:
    QDateTime m_start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    double m_offset = 0.0;
    // Mutable because timerInterval is const. The list is never emptied and is compared for exact
    // equality, so an earlier wait of the same length also satisfies wasAskedToWait.
    mutable QList<double> m_askedWaits;
};

// The network as the tests set it; every flip is passed on like the real one's.
class TestNetwork : public CloudNetworkStatus {
public:
    TestNetwork() {
        // The check reads the field on each call, so assigning `online` directly changes the
        // answer without a notification; setOnline does both.
        setAvailabilityCheck([this] { return online; });
    }
    void setOnline(bool value) {
        if (value == online)
            return;
        // Set before the notification, so that a listener asking for availability during the call
        // already gets the new value.
        online = value;
        notifyOnlineStateChanged(value);
    }
    bool online = true;
};

struct RemoteFile {
    QByteArray data;
    int version = 1;
};

// The cloud's side: files by id with a version that grows on every change.
class FakeRemote {
public:
    QHash<QString, RemoteFile> files;
    // Requests that fail: the next `count` requests for the id answer `error`.
    void failNext(const QString &fileId, int count,
                  const QString &error = QStringLiteral("Server error 500")) {
        // Replaces an earlier entry for the id instead of adding to it. The count goes down only
        // in FakeFileSynchronizer::run, so requests turned away offline or left hanging use up
        // none of it.
        failures[fileId] = {count, error};
    }
    // Requests for the id never answer.
    QStringList hanging;
    // Requests are answered only when the test releases them.
    bool holdAnswers = false;
    QList<std::function<void()>> heldAnswers;
    void releaseAnswers() {
        // The list is emptied before the calls, because an answer may lead to a new request that
        // appends here. Such a request waits for the next release, and the loop walks a list that
        // nobody changes.
        const auto answers = std::exchange(heldAnswers, {});
        for (const auto &answer : answers)
            answer();
    }
    QStringList log; // "download:/a.qvrx", "upload:/a.qvrx", "conflict:/a.qvrx"

    void put(const QString &fileId, const QByteArray &data) {
        RemoteFile &file = files[fileId];
        // Null data marks the entry that files[fileId] has just created: the first put gives
        // version 1, the second 2. Puts made by a test are not logged; only the synchronizer
        // writes to the log.
        if (file.data.isNull())
            file.version = 1;
        else
            ++file.version;
        file.data = data;
    }
    struct Failure {
        int count = 0;
        QString error;
    };
    QHash<QString, Failure> failures;
};

// The local copy of a remote file, with what it was at its last synchronisation.
struct CachedFile {
    QByteArray data;
    QByteArray syncedData;
    int syncedVersion = 0; // 0: never uploaded
    // The version test matters for a new empty file: its data equals the empty syncedData, yet it
    // still has to be uploaded.
    bool localChanged() const { return data != syncedData || syncedVersion == 0; }
};

// The provider and the synchronizer hold pointers to the service, so their methods that call into
// it are defined below, after the class is complete.
class FakeCloudService;

class FakeCloudProvider : public MindMapProvider {
public:
    FakeCloudProvider() : MindMapProvider(ProviderType::Dropbox) {}
    QString title() const override { return QStringLiteral("TestCloud"); }
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override {
        if (enabled == m_enabled)
            return;
        // Changed before enabledChanged() so that listeners see the new state; setting the same
        // value again notifies nobody.
        m_enabled = enabled;
        enabledChanged();
    }
    bool hasCaseSensitiveIds() const override { return caseSensitiveIds; }
    bool isInitialized() const override;
    MindMapStoragePtr createStorage(const QString &storageId) override {
        return MindMapStorage::make<MindMapStorage>(this, storageId);
    }
    void dropSearchCache() override { ++searchCacheDrops; }
    bool caseSensitiveIds = false;
    int searchCacheDrops = 0;
    FakeCloudService *service = nullptr;

private:
    bool m_enabled = false;
};

// One file's synchronisation against the fake remote, decided like every
// cloud decides it, answered on the event loop.
class FakeFileSynchronizer : public CloudFileSynchronizer {
public:
    FakeFileSynchronizer(FakeCloudService *service, CloudFileSynchronizerDelegate *delegate)
        : CloudFileSynchronizer(delegate), m_service(service) {}
    ~FakeFileSynchronizer() override { *m_alive = false; }
    using CloudFileSynchronizer::synchronizeFileId;
    bool busy() const override { return m_busy; }
    void cancel() override {
        // An answer still waiting in the event loop or in heldAnswers checks this flag, and
        // returns without touching cache or remote when it is false.
        m_busy = false;
        ++cancels;
        CloudFileSynchronizer::cancel();
    }
    void synchronizeFileId(const QString &fileId, CloudSyncMode mode, const QVariant &userInfo) override;
    int cancels = 0;

private:
    void run(const QString &fileId, const QVariant &userInfo);
    void finish(const QString &fileId, const QVariant &userInfo, const QString &error);

    FakeCloudService *m_service;
    bool m_busy = false;
    // Queued answers hold a weak_ptr to this. It expires with the synchronizer, so an answer that
    // comes later does not use the destroyed object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class FakeInitializationTask : public CloudInitializationTask {
public:
    explicit FakeInitializationTask(CloudInitializationTaskDelegate *delegate, bool succeed,
                                    bool autoComplete)
        : m_delegate(delegate), m_succeed(succeed), m_autoComplete(autoComplete) {}
    // With autoComplete the result arrives on a later turn of the event loop, after execute has
    // returned. Without it the task stays busy until the test calls complete or cancel.
    void execute() override {
        m_running = true;
        if (!m_autoComplete)
            return;
        QTimer::singleShot(0, [this, alive = std::weak_ptr<bool>(m_alive)] {
            // A cancel before the timer fires clears m_running and so suppresses the completion;
            // the weak pointer covers a task that was destroyed in the meantime.
            if (alive.lock() && m_running)
                complete(m_succeed);
        });
    }
    void complete(bool success) {
        // Cleared before the delegate is told, so busy() is already false inside the callback.
        m_running = false;
        if (m_delegate)
            m_delegate->initializationTaskCompleted(this, success);
    }
    bool busy() const override { return m_running; }
    void cancel() override {
        m_running = false;
        ++cancels;
        CloudInitializationTask::cancel();
    }
    int cancels = 0;

private:
    CloudInitializationTaskDelegate *m_delegate;
    bool m_succeed;
    bool m_autoComplete;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The service over the fake remote and cache.
class FakeCloudService : public CloudService {
public:
    FakeCloudService(const CloudServiceEnvironment &environment, FakeRemote *remote,
                     bool caseSensitiveIds = false)
        : CloudService(QStringLiteral("TestCloud"), environment), remote(remote),
          caseSensitiveIds(caseSensitiveIds) {}

    void instantiateProvider() override {
        // Until this has run, provider() returns null. The provider's back pointer is what its
        // isInitialized() asks; with no service set it answers false.
        m_provider = std::make_shared<FakeCloudProvider>();
        m_provider->caseSensitiveIds = caseSensitiveIds;
        m_provider->service = this;
    }
    std::shared_ptr<MindMapProvider> provider() const override { return m_provider; }
    FakeCloudProvider *fakeProvider() const { return m_provider.get(); }
    bool isAuthorized() const override { return authorized; }
    void restoreAuthorization() override {
        ++restores;
        if (savedSignIn) {
            // Set before the change is announced, since listeners may ask isAuthorized(). With
            // savedSignIn false the attempt is only counted and nothing is announced.
            authorized = true;
            performAuthorizedChanged();
        }
    }
    std::shared_ptr<CloudInitializationTask> instantiateInitializationTask() override {
        // Both flags are copied into the task here, so changing them later affects only the next
        // task. The weak pointer below lets a test reach the task without keeping it alive.
        auto task = std::make_shared<FakeInitializationTask>(this, initializationSucceeds, autoInitialize);
        lastInitializationTask = task;
        return task;
    }
    void cleanupCache() override { ++cacheCleanups; }
    CloudFileSynchronizerPtr instantiateFileSynchronizer(CloudFileSynchronizerDelegate *delegate) override {
        auto synchronizer = std::make_shared<FakeFileSynchronizer>(this, delegate);
        ++synchronizersMade;
        return synchronizer;
    }
    QString fileIdToFileDisplayName(const QString &fileId) override {
        // Takes the part after the last slash: "/docs/a.qvrx" becomes "a.qvrx", and an id without
        // a slash is returned whole.
        return fileId.section(QLatin1Char('/'), -1);
    }
    QStringList collectFileIdsForSynchronization() override {
        QStringList ids;
        for (auto it = cache.cbegin(); it != cache.cend(); ++it)
            ids << it.key();
        // QHash iterates in no fixed order; sorting gives tests a stable sequence.
        ids.sort();
        return ids;
    }
    QStringList collectFileIdsForTerminationSync() override {
        QStringList ids;
        for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
            // Only copies with something to upload count at termination, which includes files that
            // were never uploaded.
            if (it->localChanged())
                ids << it.key();
        }
        ids.sort();
        return ids;
    }
    QString cachedFilePathForFileId(const QString &fileId) const override {
        // Plain concatenation that relies on ids starting with a slash: "/a.qvrx" gives
        // "/cache/a.qvrx" by default.
        return (cacheDirectory.isEmpty() ? QStringLiteral("/cache") : cacheDirectory) + fileId;
    }
    QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                     const QByteArray &data) override {
        // Only records the request; neither cache nor remote gets an entry. The returned id for
        // folder "/docs" and title "Plan" is "/docs/Plan.qvrx".
        created << std::make_tuple(folderId, title, data);
        return folderId + QLatin1Char('/') + title + QStringLiteral(".qvrx");
    }
    void openMindMap(const QString &fileId, const QVariant &, const QString &editorId) override {
        opened << fileId + QLatin1Char('@') + editorId;
    }
    MindMapStoragePtr createTempStorage(const QString &fileId) override {
        return tempStorage ? tempStorage(fileId) : nullptr;
    }
    std::function<MindMapStoragePtr(const QString &)> tempStorage;
    QString cacheDirectory; // where cached copies are files, when set
    QList<std::tuple<QString, QString, QByteArray>> created;
    QStringList opened;

    // A local edit of the cached copy (as a storage's commit makes one).
    void editLocally(const QString &fileId, const QByteArray &data) { cache[fileId].data = data; }

    // Not owned; the remote must outlive the service and its synchronizers.
    FakeRemote *remote;
    bool caseSensitiveIds = false;
    QHash<QString, CachedFile> cache;
    bool savedSignIn = true;
    bool authorized = false;
    bool initializationSucceeds = true;
    bool autoInitialize = true;
    int restores = 0;
    int cacheCleanups = 0;
    int synchronizersMade = 0;
    std::weak_ptr<FakeInitializationTask> lastInitializationTask;
    QStringList conflictCopies;

private:
    std::shared_ptr<FakeCloudProvider> m_provider;
};

inline bool FakeCloudProvider::isInitialized() const {
    return service && service->isInitialized();
}

inline void FakeFileSynchronizer::synchronizeFileId(const QString &fileId, CloudSyncMode mode,
                                                    const QVariant &userInfo) {
    auto provider = m_service->provider();
    if (m_busy) {
        finish(fileId, userInfo, provider->synchronizationProgressString());
        return;
    }
    // Stored now because run() executes later and reads it back through mode().
    setMode(mode);
    if (!m_service->isInitialized()) {
        finish(fileId, userInfo, provider->cloudUninitializedStateString());
        return;
    }
    if (!m_service->networkAvailable()) {
        // A cached copy serves a user operation while offline.
        if (mode == CloudSyncMode::GetMostRecentVersion && m_service->cache.contains(fileId))
            finish(fileId, userInfo, QString());
        else
            finish(fileId, userInfo, localizedString(QStringLiteral("no_network_available")));
        return;
    }
    m_busy = true;
    setProgress(provider->synchronizationProgressString());
    FakeRemote *remote = m_service->remote;
    // Returning here leaves m_busy true with no answer queued, which is how a stalled request
    // looks; cancel() ends it. The list is read only at the start, so removing the id later does
    // not revive the request.
    if (remote->hanging.contains(fileId))
        return;
    // The id and user info are copied, but files and failures are looked up only when the answer
    // runs. Whatever a test changes while an answer is held therefore takes effect.
    auto answer = [this, alive = std::weak_ptr<bool>(m_alive), fileId, userInfo] {
        if (alive.lock() && m_busy)
            run(fileId, userInfo);
    };
    if (remote->holdAnswers)
        remote->heldAnswers.append(answer);
    else
        QTimer::singleShot(0, answer);
}

inline void FakeFileSynchronizer::run(const QString &fileId, const QVariant &userInfo) {
    FakeRemote *remote = m_service->remote;
    // Failures come before any look at the files. After failNext(id, 2) two runs fail and bring
    // the count to 0; the third passes this test and synchronises normally.
    if (auto failure = remote->failures.find(fileId);
        failure != remote->failures.end() && failure->count > 0) {
        --failure->count;
        finish(fileId, userInfo, failure->error);
        return;
    }
    const bool remoteExists = remote->files.contains(fileId);
    const bool cached = m_service->cache.contains(fileId);
    if (!remoteExists && !cached) {
        // Has to be set before finish, which reports the completion.
        setFailureIsPermanent(true);
        finish(fileId, userInfo, m_service->provider()->fileNotFoundOnCloudError());
        return;
    }
    if (!remoteExists) {
        // Never uploaded: a new file goes up, but a user operation only needs the copy.
        if (mode() == CloudSyncMode::GetMostRecentVersion) {
            finish(fileId, userInfo, QString());
            return;
        }
        // A copy whose remote file was removed after an earlier synchronisation also gets here,
        // and is uploaded again as version 1.
        CachedFile &local = m_service->cache[fileId];
        remote->put(fileId, local.data);
        local.syncedData = local.data;
        local.syncedVersion = remote->files[fileId].version;
        remote->log << QStringLiteral("upload:") + fileId;
        setLocalCopyOnServer(fileId);
        finish(fileId, userInfo, QString());
        return;
    }
    const RemoteFile remoteFile = remote->files.value(fileId);
    if (!cached) {
        // Data and syncedData start out equal and the version is the remote's, so the new copy
        // counts as unchanged.
        m_service->cache.insert(fileId, {remoteFile.data, remoteFile.data, remoteFile.version});
        remote->log << QStringLiteral("download:") + fileId;
        finish(fileId, userInfo, QString());
        return;
    }
    // Unsaved edits of the file's editors go into the cached copy first.
    const bool editorModified = commitEditorsOfFile(m_service->provider().get(), fileId);
    CachedFile &local = m_service->cache[fileId];
    // A copy never uploaded has version 0, so if a remote file of the same id exists, at version 1
    // for example, both sides count as changed.
    const bool remoteChanged = remoteFile.version != local.syncedVersion;
    switch (CloudSyncDecision::decide(mode(), remoteChanged, local.localChanged(), editorModified)) {
    case CloudSyncDecision::Action::Nothing:
        // The decision can be to do nothing although local edits remain; the copy is then not
        // marked as being on the server.
        if (!local.localChanged())
            setLocalCopyOnServer(fileId);
        break;
    case CloudSyncDecision::Action::Download:
        local = {remoteFile.data, remoteFile.data, remoteFile.version};
        remote->log << QStringLiteral("download:") + fileId;
        setLocalCopyOnServer(fileId);
        break;
    case CloudSyncDecision::Action::Upload:
        remote->put(fileId, local.data);
        local.syncedData = local.data;
        // Read back after put has raised it: with both sides at 3, the upload makes the remote 4
        // and the copy records 4. Keeping 3 would make our own upload look like a remote change
        // next time.
        local.syncedVersion = remote->files[fileId].version;
        remote->log << QStringLiteral("upload:") + fileId;
        setLocalCopyOnServer(fileId);
        break;
    case CloudSyncDecision::Action::ConflictCopy: {
        // The local version becomes a new file beside the remote one, which stays.
        const QString copyId = CloudSyncDecision::uniqueFileName(
            CloudSyncDecision::conflictCopyName(fileId), [this, remote](const QString &id) {
                return remote->files.contains(id) || m_service->cache.contains(id);
            });
        // Version 0 makes the copy count as never uploaded. `local` refers into the cache, so its
        // data is copied before the removal below, and it must not be used after this insert,
        // which may move entries.
        m_service->cache.insert(copyId, {local.data, QByteArray(), 0});
        // With the entry gone, the next synchronisation of the original id finds no copy and
        // downloads the remote version.
        m_service->cache.remove(fileId);
        m_service->conflictCopies << copyId;
        remote->log << QStringLiteral("conflict:") + fileId;
        FeedbackCenter::feedbackCenter().showEditorNotification(
            m_service->provider()->synchronizationProgressString(),
            m_service->provider()->synchronizationConflictCopyCreatedString(), FeedbackStateWarning);
        m_service->highPrioritySynchronizeFile(copyId);
        break;
    }
    }
    finish(fileId, userInfo, QString());
}

inline void FakeFileSynchronizer::finish(const QString &fileId, const QVariant &userInfo,
                                         const QString &error) {
    // Busy flag and progress are reset before the report, which comes last, so a completion
    // handler finds this synchronizer free for another request. An empty error means success.
    m_busy = false;
    setProgress(QString());
    reportCompletion(fileId, userInfo, error);
}

// An open editor showing a storage of a provider; registered while it lives.
class TestEditor : public EditorInterface {
public:
    TestEditor(MindMapProvider *provider, const QString &storageId) {
        if (provider)
            m_storage = provider->createStorage(storageId);
        // Registered only after the storage exists, so a lookup through the registry finds
        // currentStorage() filled. With a null provider it stays null.
        EditorInterfaces::registerEditor(this);
    }
    ~TestEditor() override { EditorInterfaces::unregisterEditor(this); }
    QString editorId() const override { return QStringLiteral("EditorDocument_1"); }
    MindMapStorage *currentStorage() const override { return m_storage.get(); }
    void openStorage(MindMapProvider *, const QString &, const QVariant &) override {}
    void asyncOpenMindMap(const QString &, const QString &, const QVariant &) override {}
    bool isEditorModified() const override { return modified; }
    bool isAssistantEditor() const override { return false; }
    void commitModelessEditors() override {}
    // Saves into the cached copy through `onCommit`; without it the edits cannot be saved.
    bool commitEditor() override {
        // Returns whether nothing is left unsaved: true for an unmodified editor, true after
        // onCommit has run, false when modified without onCommit.
        if (modified && onCommit) {
            onCommit();
            modified = false;
        }
        return !modified;
    }
    void mindMapDeleted(MindMapProvider *, const QString &) override {}
    void mindMapRenamed(MindMapProvider *, const QString &, const QString &) override {}
    void removeProviderEntries(MindMapProvider *provider) override { forgotten << provider; }
    bool modified = false;
    std::function<void()> onCommit;
    QList<MindMapProvider *> forgotten;

private:
    MindMapStoragePtr m_storage;
};

// Records the notifications shown over the editor.
class RecordingFeedbackDelegate : public FeedbackProgressDelegate {
public:
    RecordingFeedbackDelegate() { FeedbackCenter::feedbackCenter().setDelegate(this); }
    // Resets the delegate to null and does not restore an earlier one, so only one recorder should
    // live at a time.
    ~RecordingFeedbackDelegate() override { FeedbackCenter::feedbackCenter().setDelegate(nullptr); }
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
        shown << std::make_pair(item->title(), item->message());
        items << item;
    }
    QList<std::pair<QString, QString>> shown;
    QList<std::shared_ptr<FeedbackItem>> items; // with their icons
};

// A data root of its own, the fake remote, the clock and the network, and
// services made over them (each unregistered again at the end).
class CloudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        paths = std::make_unique<AppPaths>(m_root.path());
        FeedbackCenter::feedbackCenter().clearFeedbackItems();
        // User defaults outlive the fixture, so a value left by an earlier test would otherwise
        // carry over.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("testcloud.cacheclean.due"));
    }
    void TearDown() override {
        for (const auto &service : std::as_const(services)) {
            // Sessions end here, while the clock, network and remote they use still exist.
            service->terminateSession();
            CloudServices::instance().unregisterCloud(service.get());
        }
    }
    std::shared_ptr<FakeCloudService> makeService(bool caseSensitiveIds = false) {
        CloudServiceEnvironment environment;
        environment.clock = &clock;
        environment.network = &network;
        environment.paths = paths.get();
        // Installed only if values are present at this moment, so fill randomValues before making
        // the service. They are consumed in order and followed by zeros: {7, 3} yields 7, 3, 0, 0.
        if (!randomValues.isEmpty())
            environment.random = [this] { return randomValues.isEmpty() ? 0u : randomValues.takeFirst(); };
        auto service = CloudService::make<FakeCloudService>(environment, &remote, caseSensitiveIds);
        services << service;
        return service;
    }
    // Signs in with the saved sign-in and waits until the service is ready.
    std::shared_ptr<FakeCloudService> readyService(bool caseSensitiveIds = false) {
        auto service = makeService(caseSensitiveIds);
        service->initiateSession();
        // A timeout after 30 seconds records a failure but still returns the service. This needs
        // savedSignIn and autoInitialize at their defaults; to test other settings, use
        // makeService and start the session by hand.
        EXPECT_TRUE(QTest::qWaitFor([&] { return service->isInitialized(); }, 30000));
        return service;
    }
    // Lets the service's queue run dry.
    static bool waitIdle(CloudService *service, int timeoutMs = 3000) {
        // qWaitFor processes events while it waits, which lets the zero timers deliver their
        // answers. The result is false if the queue is not empty and idle within the timeout.
        return QTest::qWaitFor(
            [service] {
                return !service->synchronizer()->isBusy() && service->synchronizer()->queueCount() == 0;
            },
            timeoutMs);
    }
    static QStringList feedbackTitles() {
        QStringList titles;
        for (const auto &item : FeedbackCenter::feedbackCenter().items())
            titles << item->title();
        return titles;
    }

    // Declaration order matters: members are destroyed in reverse, so the services go first, then
    // the objects they point to, and the directory behind the paths last.
    QTemporaryDir m_root;
    std::unique_ptr<AppPaths> paths;
    ManualClock clock;
    TestNetwork network;
    FakeRemote remote;
    QList<quint32> randomValues;
    RecordingFeedbackDelegate feedback;
    QList<std::shared_ptr<FakeCloudService>> services;
};

} // namespace quorvix::test
