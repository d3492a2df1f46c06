#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_metadata.h"

namespace quorvix {

// The base of the four request objects: each carries at most one Drive
// request and its completion. Cancelling it, or letting the object go,
// stops the request: its completion is never called afterwards. Cancelling
// a request that has already answered does nothing.
class GDriveRequest {
public:
    explicit GDriveRequest(GDriveClient *client) : m_client(client) {}
    virtual ~GDriveRequest() { cancel(); }
    GDriveRequest(const GDriveRequest &) = delete;
    GDriveRequest &operator=(const GDriveRequest &) = delete;

    void cancel() {
        m_call.cancel();
        m_call = CloudHttpCall();
    }
    bool isRunning() const { return m_call.isRunning(); }

protected:
    using MetadataCompletion =
        std::function<void(const std::optional<GDriveMetadata> &metadata, const GDriveError &error)>;
    // The file answer as metadata.
    static GDriveClient::FileCompletion metadataCompletion(MetadataCompletion done);

    GDriveClient *m_client;
    CloudHttpCall m_call; // the ticket (or fetcher) of the running request
};

// files.get of a file's fields.
class GDriveFileMetadataGet : public GDriveRequest {
public:
    using GDriveRequest::GDriveRequest;
    using Completion = MetadataCompletion;
    void get(const QString &fileId, Completion done);
};

// files.create of a new file with its content, under an id given in advance.
class GDriveFileCreate : public GDriveRequest {
public:
    using GDriveRequest::GDriveRequest;
    using Completion = MetadataCompletion;
    // The file object holds the id, the name and, when given, the one parent.
    void create(const QString &fileId, const QString &name, const QString &parentId, const QString &filePath,
                const QString &mimeType, Completion done, GDriveClient::Progress progress = {});
};

// files.update of a file's content (no field changes), only over the
// version `ifMatch` names when it is given.
class GDriveFileUpdate : public GDriveRequest {
public:
    using GDriveRequest::GDriveRequest;
    using Completion = MetadataCompletion;
    void update(const QString &fileId, const QString &filePath, const QString &mimeType, Completion done,
                GDriveClient::Progress progress = {}, const QByteArray &ifMatch = QByteArray());
};

// The content of a file, streamed into a local file.
class GDriveFileDownload : public GDriveRequest {
public:
    using GDriveRequest::GDriveRequest;
    using Completion = std::function<void(const GDriveError &error)>;
    // A download growing well past `expectedBytes` (the size Drive listed, -1 unknown) is stopped.
    void download(const QString &fileId, const QString &savePath, Completion done,
                  GDriveClient::Progress progress = {}, qint64 expectedBytes = -1);
};

} // namespace quorvix
