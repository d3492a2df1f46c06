#pragma once

#include <QFileInfo>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "clouds/http/cloud_http_client.h"
#include "store/cloud/cloud_file_synchronizer.h"
#include "store/cloud/cloud_local_copies.h"
#include "store/cloud/cloud_sync_decision.h"

namespace quorvix {

class CloudProviderBase;
class CloudService;
class MindMapProvider;
struct CloudFileFingerprint;

// What the user reads when the service refused to store a file because the
// account is out of space (Drive's storageQuotaExceeded, OneDrive's
// quotaLimitReached, Dropbox's insufficient_space, WebDAV's 507): a sentence
// naming the service, where the raw answer means nothing to them. The run
// that ends with it leaves the copy changed, so it goes up again later.
QString cloudStorageFullText(const MindMapProvider *provider);

// Where a run stands: the same steps for every service.
enum class CloudSyncStep {
    Idle = 0,
    UploadingNewFile,      // a never-uploaded file goes up
    NamingNewFile,         // a free name is looked for before a never-uploaded file goes up
    CheckingFile,          // the remote version is read
    Downloading,           // the remote version comes down
    Uploading,             // the changed copy goes up
    UploadingConflictCopy, // the local version goes up as a copy of its own
};

// The steps every service's one-file synchronizer takes, written once. A run
// starts in synchronizeFileId(): a second request while one runs is answered
// at once with the progress text; the service reads its record and cached
// copy (prepareRun); a request for the most recent version of a copy that was
// never uploaded, or made offline, ends at once; offline ends with
// "no_network_available"; then the run downloads a file it has no copy of,
// sends a never-uploaded one, or reads the remote version. From the remote
// version and the copy the service tells what changed and decide() acts on
// CloudSyncDecision: bytes the service already holds are recorded without a
// transfer (an upload whose record a crash kept from the index), otherwise a
// download, an upload, a conflict copy or nothing. A download replaces the
// copy only once verified (downloadVerified, moveDownloadIntoPlace) and only
// when the copy was not saved here while it ran (then a conflict copy); a file
// gone from the service keeps the changes made here (fileGoneFromCloud); a
// conflict copy takes the local version beside the remote one
// (createConflictCopy). Every run ends in syncCompleted(), which reports once.
//
// A service's synchronizer says what differs: its requests, how a version or
// digest is read and what names its file; the progress item shows the
// step of the run (CloudSyncStep). Its answers and deferred steps
// go through guarded(), whileCurrent() and later(): once the run is cancelled
// (or the service drops them with dropPendingAnswers()) they are let go.
class CloudFileSynchronizerBase : public CloudFileSynchronizer {
public:
    // What cancel() leaves: a synchronizer that takes the next request, or
    // one that is spent (it drops its delegate, reports nothing more; a new
    // one takes over).
    enum class AfterCancel { Reusable, Spent };

    CloudFileSynchronizerBase(CloudService *cloud, CloudFileSynchronizerDelegate *delegate,
                              AfterCancel afterCancel = AfterCancel::Reusable);
    ~CloudFileSynchronizerBase() override;

    using CloudFileSynchronizer::synchronizeFileId;
    void synchronizeFileId(const QString &fileId, CloudSyncMode mode, const QVariant &userInfo) override;
    bool busy() const override { return m_state != CloudSyncStep::Idle; }
    bool isCancelled() const { return delegate() == nullptr; }
    bool isReusableAfterCancel() const override { return m_afterCancel == AfterCancel::Reusable; }
    // Stops the requests, forgets the run and ends the progress; nothing is reported.
    void cancel() override;
    CloudSyncStep state() const { return m_state; }
    // The name of the step the run is in.
    QString stateAsString() const;

    QString fileId() const { return m_fileId; }
    QString sourceFile() const { return m_sourceFile; }
    QString tempFile() const { return m_tempFile; }
    bool sourceFileExists() const { return m_sourceFileExists; }
    bool fileOpenInEditor() const { return m_fileOpenInEditor; }
    bool editorModified() const { return m_editorModified; }
    QVariant userInfo() const { return m_userInfo; }

protected:
    // Changes the progress text only when the step really changes.
    void setState(CloudSyncStep state);
    // What the progress item shows in a step: checking (checkingProgressText()),
    // downloading, uploading or none.
    QString progressTextOf(CloudSyncStep state) const;
    // Digests in hex compare ignoring case.
    static bool sameDigest(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    // The service's provider.
    CloudProviderBase *syncProvider() const;

    // ---- what a service says ----
    // The progress text of Progress::Checking: the provider's synchronisation text.
    virtual QString checkingProgressText() const;
    // Reads the record and the cached copy (m_sourceFile, m_sourceFileExists);
    // false when that already ended the run.
    virtual bool prepareRun() = 0;
    // The record says the file was never uploaded.
    virtual bool recordIsNew() const = 0;
    virtual void downloadUncachedFile() = 0;
    virtual void uploadNewFile() = 0;
    virtual void readRemoteVersion() = 0;
    // What decide() chose.
    virtual void downloadRemoteVersion() = 0;
    virtual void uploadLocalVersion() = 0;
    virtual void makeConflictCopy() = 0;
    virtual void nothingToTransfer() { finish(QString()); }
    // The service holds the very bytes of the changed copy; recordLocalBytes() records them.
    virtual bool remoteHoldsLocalBytes() const { return false; }
    virtual void recordLocalBytes() {}
    // The record of an id goes (a conflict copy took the local version).
    virtual void forgetRecord(const QString &fileId) = 0;
    // The cached copy was replaced by a download: open storages reload.
    virtual void copyReplaced() = 0;
    // The file gone from the service as the rule for such files sees it, and
    // the removal of its copy and record.
    virtual CloudFileGone goneFile() const = 0;
    virtual void deleteLocalCopy(const QString &parentId) = 0;

    // Stops the service's own running requests besides m_call (cancel, before
    // the state is cleared).
    virtual void stopRequests() {}
    // Forgets what the service keeps of a run.
    virtual void clearServiceState() {}
    // Before a run's report: the service's bookkeeping; false drops the report.
    virtual bool completing(const QString &error) {
        (void)error;
        return true;
    }
    // Ends the run from a step; a service may defer it to a fresh turn of the event loop.
    virtual void finish(const QString &error) { syncCompleted(error); }

    // ---- answers and deferred steps ----
    // `step` with whatever it is called with, while the answers of its time
    // are wanted (a spent synchronizer wants none).
    template <class F> auto whileCurrent(F step) {
        return [self = this, current = std::weak_ptr<char>(m_answers), step](auto &&...args) mutable {
            if (current.lock() && self->takesAnswers())
                step(std::forward<decltype(args)>(args)...);
        };
    }
    // The synchronizer's own `handler`, while the answers of its time are wanted.
    template <class C, class... A> auto guarded(void (C::*handler)(A...)) {
        return whileCurrent([self = static_cast<C *>(this), handler](auto &&...args) {
            (self->*handler)(std::forward<decltype(args)>(args)...);
        });
    }
    // `step` from a fresh turn of the event loop (`ms` later), while wanted.
    template <class F> void later(F step, int ms = 0) {
        QTimer::singleShot(ms, [self = this, current = std::weak_ptr<char>(m_answers), step]() mutable {
            if (current.lock() && self->takesAnswers())
                step();
        });
    }
    bool takesAnswers() const { return m_afterCancel == AfterCancel::Reusable || !isCancelled(); }
    // Every answer and step made so far is let go.
    void dropPendingAnswers() { m_answers = std::make_shared<char>(); }
    // What tells whether answers were dropped since (expired then).
    std::weak_ptr<char> answersToken() const { return m_answers; }

    // ---- the shared steps ----
    // The service is initialised; otherwise the run ends with the provider's text for that.
    bool serviceInitialized();
    // The service's client; without one (signed out meanwhile) the run ends
    // (finish) with the provider's text for a disconnected service.
    template <class Client> Client *clientOrEnd(Client *client) {
        if (!client)
            endDisconnected();
        return client;
    }
    void endDisconnected();
    // The cached copy at `path` (none when empty) and whether it is there.
    void takeCachedCopy(const QString &path);
    // The single way out of a run: the state goes idle, the run is forgotten
    // and the delegate is told once.
    void syncCompleted(const QString &error);
    void clearSyncState();
    void deleteTempFile();
    // Which unsaved changes hold a decision back: those of the editors
    // showing the file, those of any editor (the file may be about to be
    // committed from it), or only those an editor showing the file could not
    // save: such editors save into the cached copy first, so that their edits
    // count as a change made here.
    enum class UnsavedEdits { OfFile, OfAnyEditor, CommittedFirst };
    // Sets m_fileOpenInEditor and m_editorModified from the open editors
    // showing m_fileId (ids compared with `idCase`).
    void findEditorsOfFile(Qt::CaseSensitivity idCase, UnsavedEdits edits);
    // Acts on the decision of CloudSyncDecision for the current mode.
    void decide(bool remoteChanged, bool localChanged);
    // A new download file in the private scratch folder as m_tempFile (an
    // earlier one goes); false when none could be made (the run ended).
    bool makeDownloadFile(const QString &prefix);
    // A download that is not what the service described (`mismatch` not
    // empty) is dropped and ends the run; false then.
    bool downloadVerified(const QString &mismatch);
    // The verified download takes the cached copy's place in one rename;
    // false when it could not (the run ended with `failure`) or when the copy
    // was saved here while the download ran (the run goes on with
    // makeConflictCopy(), nothing replaced).
    // `currentMd5`, when the caller has just read it, is the copy's digest now.
    bool moveDownloadIntoPlace(const QString &failure, const QString &currentMd5 = QString());
    // The cached copy holds other bytes than when decide() chose the download.
    bool copySavedDuringDownload(const QString &currentMd5) const;
    // `from` takes the place of `to` in one rename (its folder is made);
    // false when `to` is empty or the move failed.
    static bool moveFileInto(const QString &from, const QString &to);
    // Both: the download holds what `expected` describes and has taken the copy's place.
    bool takeDownload(const CloudFileFingerprint &expected, const QString &moveFailure);
    // The copy was replaced by a verified download recorded in the index: the run ends well.
    void downloadTaken();
    // The service's description of what an upload left (`stored`) does not
    // match the bytes sent, which the copy still holds (`copyHoldsSentBytes`;
    // when it was saved meanwhile they cannot be compared, and the newer save
    // goes up next anyway). The user's message then, else empty: the upload
    // is not to be recorded as sent.
    QString uploadNotStored(const CloudFileFingerprint &stored, bool copyHoldsSentBytes) const;
    // The cached copy still holds the bytes of m_uploadMd5.
    bool copyHoldsUploadedBytes() const;
    // The rule for a file gone from the service: a copy changed here goes to
    // the local store first, and only a copy that is safe to drop goes.
    void fileGoneFromCloud(const QString &parentId);
    // A cached copy found without a valid record may hold the only copy of a
    // map (the program stopped before its record was written, or the index
    // could not be read): its map goes to the local store first, named by the
    // id's last component, and the copy goes with what is left of its record
    // only once it is kept there (at once when there is no copy). The run ends.
    void endWithUnrecordedCopy();
    // The local version becomes the new file `name` in `folder`; open
    // storages follow it, the file's own copy and record go (the remote
    // version is fetched when next asked for), and an editor showing it is
    // told with `message` (the provider's text when null). A copy that cannot
    // be read or written ends the run with `failure`.
    void createConflictCopy(const QString &name, const QString &folder, const QString &failure,
                            const QString &message = QString());
    // The file of this run with its cached copy (none when there is none), for goneFile().
    CloudFileGone goneFileHere() const;
    // The warning an editor showing the file gets when a conflict copy was made.
    void notifyConflictCopy(const QString &message = QString()) const;

    CloudService *m_cloud;
    QString m_fileId;
    QVariant m_userInfo;
    QString m_sourceFile;
    QString m_tempFile;
    bool m_sourceFileExists = false;
    bool m_fileOpenInEditor = false;
    bool m_editorModified = false;
    // What decide() was told.
    bool m_remoteChanged = false;
    bool m_localChanged = false;
    // The digest of the cached copy the decision was made on, and of the bytes an upload sends.
    QString m_localMd5;
    QString m_uploadMd5;
    // The running request; cancel() stops it.
    CloudHttpCall m_call;

private:
    CloudSyncStep m_state = CloudSyncStep::Idle;
    AfterCancel m_afterCancel;
    // Answers and steps hold it weakly: replaced, it lets them go.
    std::shared_ptr<char> m_answers = std::make_shared<char>();
};

// The base over a service class that keeps its file index in fileInfo(),
// tells open storages of a changed copy through fileExternallyChanged() and
// removes a copy with its record through deleteLocalFile() (given the
// folder the file was in where the service asks for it). The run's copy of
// the file's `Record` in the index is m_fileInfo.
template <class Service, class Record> class CloudServiceFileSynchronizer : public CloudFileSynchronizerBase {
protected:
    // Which runs record the file's last use in the index as they end: none,
    // those that ended well, or every run.
    enum class LastUse { NotRecorded, AfterSuccess, AfterEveryRun };

    CloudServiceFileSynchronizer(Service *service, CloudFileSynchronizerDelegate *delegate,
                                 AfterCancel afterCancel = AfterCancel::Reusable,
                                 LastUse lastUse = LastUse::AfterSuccess)
        : CloudFileSynchronizerBase(service, delegate, afterCancel), m_service(service), m_lastUse(lastUse) {}

    // The last use is recorded under m_accessedId, the id the service gave a
    // new file in this run, else under the file's id.
    bool completing(const QString &error) override {
        if (m_lastUse == LastUse::AfterEveryRun || (m_lastUse == LastUse::AfterSuccess && error.isNull()))
            m_service->fileInfo()->updateLastAccessed(m_accessedId.isEmpty() ? m_fileId : m_accessedId);
        return true;
    }

    bool recordIsNew() const override { return m_fileInfo->isNew(); }
    // The run's copy of the record of m_fileId.
    void readRecord() { m_fileInfo = m_service->fileInfo()->getCopy(m_fileId); }
    // The run has its record; else it ends (finish).
    bool hasRecord() {
        if (!m_fileInfo)
            finish(QStringLiteral("Internal Error: _fileInfo is nil"));
        return m_fileInfo != nullptr;
    }
    void clearServiceState() override {
        m_fileInfo.reset();
        m_accessedId.clear();
    }

    void forgetRecord(const QString &fileId) override { m_service->fileInfo()->remove(fileId); }
    void copyReplaced() override {
        m_service->fileExternallyChanged(m_fileId);
        setLocalCopyOnServer(m_fileId);
    }
    void deleteLocalCopy(const QString &parentId) override {
        if constexpr (requires(Service *service) { service->deleteLocalFile(QString(), QString()); })
            m_service->deleteLocalFile(m_fileId, parentId);
        else
            m_service->deleteLocalFile(m_fileId);
    }
    // The transfer just recorded in the index (written at once when
    // `writeNow`, else a moment later with a run of files) left the copy as
    // the service holds it under `id` (the run's file when null): the run ends well.
    void transferRecorded(bool writeNow, const QString &id = QString()) {
        if (writeNow)
            m_service->fileInfo()->flush();
        setLocalCopyOnServer(id.isNull() ? m_fileId : id);
        finish(QString());
    }
    // What an upload left on the service (`stored`) against the bytes sent,
    // which the copy still holds when `copyHoldsSentBytes` (uploadNotStored).
    // Not kept: nothing is recorded as sent and the run ends with the user's
    // message; a new map stays new, its own damaged file `left` (when given)
    // remembered for its next upload to replace, and `keepEarlier`
    // records what an update left. Kept: a new map's remembered upload is
    // forgotten. False when not kept.
    using UnkeptUpload = std::optional<typename Service::UnkeptUpload>;
    bool uploadKept(const CloudFileFingerprint &stored, bool copyHoldsSentBytes, bool newMap,
                    const UnkeptUpload &left = std::nullopt,
                    const std::function<void()> &keepEarlier = nullptr) {
        const QString notStored = uploadNotStored(stored, copyHoldsSentBytes);
        if (notStored.isEmpty()) {
            if (newMap)
                m_service->forgetUnkeptUpload(m_fileId);
            return true;
        }
        if (newMap && left)
            m_service->rememberUnkeptUpload(m_fileId, *left);
        else if (!newMap && keepEarlier)
            keepEarlier();
        finish(notStored);
        return false;
    }
    // The gone file of an index keyed by paths, named by the path's last
    // component; the copy holds changes made here without a record, with a
    // never-uploaded one, or where `changed` (given the copy's path and the
    // record) tells of them.
    template <class Changed> CloudFileGone goneFileAtPath(Changed changed) const {
        CloudFileGone gone = goneFileHere();
        gone.cachePath = m_sourceFile;
        gone.name = m_fileId.section(QLatin1Char('/'), -1);
        gone.extension = QFileInfo(gone.name).suffix();
        gone.changedHere = [record = m_fileInfo, path = m_sourceFile, changed] {
            return !record || record->isNew() || changed(path, *record);
        };
        return gone;
    }
    // The gone file of an index keyed by ids, as the run's record names it
    // (none: no copy either); a never-uploaded record, or one `changed`
    // tells of, holds changes made here.
    template <class Changed> CloudFileGone goneRecordedFile(Changed changed) const {
        CloudFileGone gone = goneFileHere();
        if (!m_fileInfo)
            return gone;
        gone.extension = m_fileInfo->extension();
        gone.name = m_fileInfo->name();
        gone.changedHere = [service = m_service, record = m_fileInfo, changed] {
            return record->isNew() || changed(service, record);
        };
        return gone;
    }

    Service *m_service;
    std::shared_ptr<Record> m_fileInfo;
    QString m_accessedId;

private:
    LastUse m_lastUse;
};

} // namespace quorvix
