#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

#include "clouds/common/cloud_download_check.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_metadata.h"
#include "store/cloud/cloud_file_synchronizer.h"

namespace quorvix {

struct CloudFileGone;

class OneDrive;
class OneDriveGraphClient;
class OneDriveLargeFileUploadTask;

// Where a OneDrive synchronisation stands.
enum class OneDriveSyncState {
    Idle = 0,
    ReadingItem = 1,
    Downloading = 2,
    UploadingNewFile = 3,
    UploadingExistingFile = 4,
};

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
class OneDriveFileSynchronizer : public CloudFileSynchronizer {
public:
    static constexpr qint64 SimpleUploadLimit = 4000000;

    OneDriveFileSynchronizer(OneDrive *service, CloudFileSynchronizerDelegate *delegate);
    ~OneDriveFileSynchronizer() override;

    using CloudFileSynchronizer::synchronizeFileId;
    void synchronizeFileId(const QString &fileId, CloudSyncMode mode, const QVariant &userInfo) override;
    bool busy() const override { return m_state != OneDriveSyncState::Idle; }
    void cancel() override;

    OneDriveSyncState state() const { return m_state; }
    void setState(OneDriveSyncState state);
    bool fileOpenInEditor() const { return m_fileOpenInEditor; }
    bool editorModified() const { return m_editorModified; }
    bool sourceFileExists() const { return m_sourceFileExists; }
    QString fileId() const { return m_fileId; }
    QString sourceFile() const { return m_sourceFile; }
    OneDriveMetadataPtr downloadedMetadata() const { return m_downloadedMetadata; }
    OneDriveFileInfoItemPtr fileInfo() const { return m_fileInfo; }
    // Whether the file goes up through an upload session (more than SimpleUploadLimit bytes).
    bool shouldUseSessionForUpload() const;

private:
    void clearSyncState();
    void syncCompleted(const QString &error);
    void asyncSyncCompleted(const QString &error);
    template <class F> void later(F step);
    // A request's answer is still wanted.
    template <class F> CloudHttpClient::Completion answer(F handler);
    OneDriveGraphClient *clientOrEnd();
    bool handleError(const CloudHttpResponse &response);
    void endWithStatus(const CloudHttpResponse &response, const char *operation, const QString &otherText);
    OneDriveMetadataPtr itemOf(const CloudHttpResponse &response, const char *operation);
    void fileNotFoundOnOneDrive(const QString &parentId);
    // The cached copy as the rule for files gone from the cloud sees it.
    CloudFileGone goneFile() const;

    void getMetadataFromOneDrive();
    void metadataReplied(const CloudHttpResponse &response);
    // The editors of the file save into its cached copy; sets m_fileOpenInEditor and m_editorModified.
    void commitEditorsOfTheFile();
    void decide();
    void downloadNewFileFromOneDrive();
    void newFileMetadataReplied(const CloudHttpResponse &response);
    void asyncDownloadFromOneDrive();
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
    void uploadNewFileToOneDrive();
    void handleNewFileUploadCompleted(const CloudHttpResponse &response);
    void uploadExistingFileToOneDrive();
    void handleExistingFileUploadCompleted(const CloudHttpResponse &response);
    void createConflictCopy();
    void deleteTempFile();

    OneDrive *m_service;
    OneDriveSyncState m_state = OneDriveSyncState::Idle;
    QVariant m_userInfo;
    QString m_fileId;
    bool m_fileOpenInEditor = false;
    bool m_editorModified = false;
    bool m_sourceFileExists = false;
    QString m_sourceFile;
    QString m_tempFile;
    OneDriveMetadataPtr m_downloadedMetadata;
    OneDriveFileInfoItemPtr m_fileInfo;
    // What goes up: the bytes of a simple upload, the MD5 of what is sent.
    QByteArray m_uploadBytes;
    QString m_uploadMd5;
    QString m_accessedId;
    std::shared_ptr<OneDriveLargeFileUploadTask> m_uploadTask;
    CloudHttpCall m_call;
    // Owns every deferred step and answer of the running synchronisation; cancel() replaces it.
    std::unique_ptr<QObject> m_context;
};

} // namespace quorvix
