#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

#include "clouds/common/cloud_download_check.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_file_synchronizer_base.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_metadata.h"

namespace quorvix {

class OneDrive;
class OneDriveGraphClient;
class OneDriveLargeFileUploadTask;

// Brings one OneDrive file and its cached copy into agreement. It reads the
// item from the Graph, decides from the item's cTag and the MD5 of the cached
// copy (the cloud framework's CloudSyncDecision) whether to download, upload,
// make a conflict copy or do nothing, sends never-uploaded files ("/new/" ids)
// as new items (the drive picks a free name when the name is taken), and
// reports once to its delegate. Before it decides, the editors showing the
// file save their unsaved edits into the cached copy, so that those count as
// a change made here.
//
// Files up to SimpleUploadLimit bytes go up with one PUT, larger ones through
// an upload session in chunks. An existing file is replaced only at the
// version read in the same run (If-Match with its eTag): when the drive
// answers 412 the local version becomes a conflict copy and the drive's stays.
// The MD5 recorded for an upload is the one of the bytes sent. A file gone
// from the drive is removed here, but a version changed here (or never
// uploaded) goes to the local store first. Every chained step runs from a
// fresh turn of the event loop; cancel() drops them and the running request.
class OneDriveFileSynchronizer : public CloudServiceFileSynchronizer<OneDrive, OneDriveFileInfoItem> {
public:
    static constexpr qint64 SimpleUploadLimit = 4000000;

    OneDriveFileSynchronizer(OneDrive *service, CloudFileSynchronizerDelegate *delegate);
    ~OneDriveFileSynchronizer() override;

    OneDriveMetadataPtr downloadedMetadata() const { return m_downloadedMetadata; }
    OneDriveFileInfoItemPtr fileInfo() const { return m_fileInfo; }
    // Whether the file goes up through an upload session (more than SimpleUploadLimit bytes).
    bool shouldUseSessionForUpload() const;

protected:
    bool prepareRun() override;
    // Reads the item first; counts as busy meanwhile.
    void downloadUncachedFile() override;
    // Sends a never-uploaded file as a new item.
    void uploadNewFile() override;
    // Reads the item from the Graph.
    void readRemoteVersion() override;
    void downloadRemoteVersion() override;
    void uploadLocalVersion() override;
    void makeConflictCopy() override;
    bool remoteHoldsLocalBytes() const override;
    void recordLocalBytes() override;
    CloudFileGone goneFile() const override;
    void stopRequests() override;
    void clearServiceState() override;
    bool completing(const QString &error) override;
    // Every step ends from a fresh turn of the event loop.
    void finish(const QString &error) override;

private:
    OneDriveGraphClient *clientOrEnd();
    bool handleError(const CloudHttpResponse &response);
    void endWithStatus(const CloudHttpResponse &response, const char *operation, const QString &otherText);
    OneDriveMetadataPtr itemOf(const CloudHttpResponse &response, const char *operation);
    // What a request for an item asked: a read (200; an item marked deleted is
    // gone), an upload (200 or 201) or an update at the version read (412: a
    // conflict copy).
    enum class ItemRequest { Read, Upload, Update };
    // The drive's answer with an item: the item read (m_downloadedMetadata)
    // goes to `withItem`; a 404 is the file gone from the drive (from
    // `goneParent`); any other answer ends the run.
    template <class F>
    void itemReplied(const CloudHttpResponse &response, ItemRequest request, const char *operation,
                     const QString &goneParent, F withItem);

    void metadataReplied(const CloudHttpResponse &response);
    void decideOnItem();
    void newFileMetadataReplied(const CloudHttpResponse &response);
    void downloadFromOneDrive();
    void downloadReplied(const CloudHttpResponse &response);
    // The MD5 of the cached copy; a copy small enough for one PUT is kept in memory for it.
    QString sourceMd5();
    // What the item read from the drive says it holds.
    CloudFileFingerprint driveFingerprint() const;
    // Reads the bytes to send (or copies the file a session sends) and their MD5.
    bool prepareUpload();
    void upload(const QString &simpleAddress, const QString &sessionAddress, const QJsonObject &sessionItem,
                const QByteArray &ifMatch,
                void (OneDriveFileSynchronizer::*handler)(const CloudHttpResponse &));
    void handleNewFileUploadCompleted(const CloudHttpResponse &response);
    // The new item takes the place of the never-uploaded one: its copy, record and open storages.
    void newFileUploaded(const OneDriveMetadataPtr &item);
    void uploadExistingFileToOneDrive();
    void handleExistingFileUploadCompleted(const CloudHttpResponse &response);

    OneDriveMetadataPtr m_downloadedMetadata;
    // The bytes of a simple upload (their MD5 is m_uploadMd5).
    QByteArray m_uploadBytes;
    std::shared_ptr<OneDriveLargeFileUploadTask> m_uploadTask;
};

} // namespace quorvix
