#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include "clouds/dropbox/dropbox_client.h"
#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/kit/cloud_file_synchronizer_base.h"

namespace quorvix {

class Dropbox;

// Brings one Dropbox file and its cached copy into step: from the service's
// metadata, the recorded revision and the copy's date it decides (the cloud
// framework's CloudSyncDecision) to download into a temporary file, to
// upload in update mode with the revision, to upload the local version as a
// conflict copy in add mode with automatic renaming, or to do nothing, then
// records the transfer in the index and reports once to its delegate. When
// the service stores an upload under another name, the local copy, its record
// and open storages follow that name. A request that shows no sign of life
// for 300 seconds ends with "Dropbox TIME-OUT: <state>". One instance serves
// one request; after cancel() every late reply is ignored.
class DropboxFileSynchronizer : public CloudServiceFileSynchronizer<Dropbox, DropboxFileInfoItem> {
public:
    static constexpr double TimeoutSeconds = 300.0;

    DropboxFileSynchronizer(Dropbox *service, CloudFileSynchronizerDelegate *delegate);
    ~DropboxFileSynchronizer() override;

    // How many progress reports the running and past transfers gave.
    int progressReports() const { return m_progressReports; }
    QString dbPath() const { return fileId(); }
    QString originalDbPath() const { return m_originalDbPath; }
    const std::optional<DropboxMetadata> &metadata() const { return m_metadata; }

protected:
    bool prepareRun() override;
    void downloadUncachedFile() override { downloadFromDropbox(); }
    void uploadNewFile() override;
    void readRemoteVersion() override;
    void downloadRemoteVersion() override;
    void uploadLocalVersion() override;
    void makeConflictCopy() override;
    bool remoteHoldsLocalBytes() const override;
    void recordLocalBytes() override { linkCurrentRevision(dropboxFileTimestamp(m_sourceFile)); }
    CloudFileGone goneFile() const override;
    void clearServiceState() override;

private:
    void metadataReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
    void metadataLoaded(const DropboxMetadata &metadata);
    void uploadToDropboxWithRev(const QString &rev);
    void uploadReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
    // False when the copy could not be moved to the name the service gave (the run ended).
    bool dispatchFileRenamed();
    // The copy at `cachePath` of `path` (and its record) goes to a free name
    // in its folder; false when it could not be moved.
    bool moveAsideFrom(const QString &path, const QString &cachePath);
    // The record takes the revision of m_metadata with the copy's date `localModified`.
    void linkCurrentRevision(const Timestamp &localModified);
    // `expectedBytes`: the size the metadata named, -1 when not asked yet.
    void downloadFromDropbox(qint64 expectedBytes = -1);
    void downloadReply(const std::optional<DropboxMetadata> &metadata, const DropboxError &error);
    void timeoutTick();
    // Cancelled, signed out or answered in the wrong state: true when the reply was dealt with.
    bool replyHandledEarly(const DropboxError &error, bool stateMatches, const char *stateName);
    void countProgress(qint64, qint64) { ++m_progressReports; }

    DropboxClient *m_dropboxClient = nullptr;
    QString m_originalDbPath;
    Timestamp m_lastModified;
    // The copy's date when its bytes went up.
    Timestamp m_uploadModified;
    std::optional<DropboxMetadata> m_metadata;
    int m_progressReports = 0;
};

} // namespace quorvix
