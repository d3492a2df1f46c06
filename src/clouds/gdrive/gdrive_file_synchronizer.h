#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_requests.h"
#include "clouds/kit/cloud_file_synchronizer_base.h"

namespace quorvix {

class GDrive;

// Where a Google Drive synchronisation stands.
using GDriveSyncState = CloudSyncStep;

// Brings one Drive file and its cached copy into step. From three MD5
// digests (of the cached copy, recorded at the last synchronisation, and
// Drive's now, compared ignoring case) it decides by the cloud framework's
// table between a download, an upload, a conflict copy (the local version
// becomes "… Conflict Copy" beside the file, in My Drive for a file shared
// with the user; open editors switch to the copy) and nothing; a change of
// name alone is recorded without a transfer. An upload replaces only the
// version read (If-Match with the read's ETag); refused, the file is read
// again and the decision made anew. A never-uploaded file is
// created under its pooled id; an upload is recorded only with the digest
// Drive answers, and only when it is the digest of the bytes sent. Every run
// ends in exactly one report to the delegate; cancel() reports nothing.
class GDriveFileSynchronizer : public CloudServiceFileSynchronizer<GDrive, GDriveFileInfoItem> {
public:
    GDriveFileSynchronizer(GDrive *service, CloudFileSynchronizerDelegate *delegate); // initWithDelegate:
    ~GDriveFileSynchronizer() override;

    void setSourceFile(const QString &path) { m_sourceFile = path; }

    // The MIME type of an upload by the file's extension.
    static QString mimeTypeForExtension(const QString &extension);

protected:
    QString checkingProgressText() const override;
    bool prepareRun() override;
    // With no cached copy yet the state stays idle while the metadata is asked for.
    void downloadUncachedFile() override;
    // Creates the file under its pooled id.
    void uploadNewFile() override;
    // Reads Drive's metadata.
    void readRemoteVersion() override;
    void downloadRemoteVersion() override { downloadFromGDrive(*m_remote); }
    void uploadLocalVersion() override;
    void makeConflictCopy() override;
    void nothingToTransfer() override;
    bool remoteHoldsLocalBytes() const override;
    void recordLocalBytes() override;
    CloudFileGone goneFile() const override;
    void clearServiceState() override;
    bool completing(const QString &error) override;

private:
    // Reauthorises on a refused sign-in; false when that cancelled this run.
    bool failWith(const GDriveError &error);
    // A file that is gone (404) is forgotten here; any other failure as failWith().
    void failRequest(const GDriveError &error);
    // An answer that holds the metadata of a file that is not trashed; any
    // other answer ends the run.
    bool metadataUsable(const std::optional<GDriveMetadata> &metadata, const GDriveError &error);
    void metadataAnswered(const std::optional<GDriveMetadata> &metadata, const GDriveError &error);
    void checkName(const GDriveMetadata &metadata);
    void newFileMetadataAnswered(const std::optional<GDriveMetadata> &metadata, const GDriveError &error);
    void downloadFromGDrive(const GDriveMetadata &metadata);
    void downloadAnswered(const GDriveMetadata &metadata, const GDriveError &error);
    void uploadAnswered(const std::optional<GDriveMetadata> &metadata, const GDriveError &error);

    // Drive's metadata of the file the decision was made on.
    std::optional<GDriveMetadata> m_remote;
    // A new file whose folder is gone is created in My Drive instead, once.
    bool m_createdInRoot = false;
    // An upload was refused because Drive's version was no longer the one read.
    bool m_versionChangedMeanwhile = false;
    std::unique_ptr<GDriveFileMetadataGet> m_getter;
    std::unique_ptr<GDriveFileDownload> m_downloader;
    std::unique_ptr<GDriveFileCreate> m_creator;
    std::unique_ptr<GDriveFileUpdate> m_uploader;
};

} // namespace quorvix
