/*
 * Starts the four kinds of Drive request, each in its object's single call slot. Starting again
 * cancels the request before it, so its completion is not called. Create, update and metadata
 * reads ask for the same fields and wrap their completion to receive metadata; a download hands
 * its completion on unchanged.
 */
#include "clouds/gdrive/gdrive_requests.h"

#include <QJsonArray>

namespace quorvix {

// An empty answer without an error gives no metadata and a null error, so a caller must test the
// metadata too before using it.
GDriveClient::FileCompletion GDriveRequest::metadataCompletion(MetadataCompletion done) {
    return [done = std::move(done)](const QJsonObject &file, const GDriveError &error) {
        if (!error.isNull()) {
            done(std::nullopt, error);
            return;
        }
        if (file.isEmpty()) {
            done(std::nullopt, GDriveError());
            return;
        }
        done(GDriveMetadata::fromDriveFile(file), GDriveError());
    };
}

void GDriveFileMetadataGet::get(const QString &fileId, Completion done) {
    cancel();
    m_call = m_client->getFile(fileId, GDriveClient::FileFields, metadataCompletion(std::move(done)));
}

void GDriveFileCreate::create(const QString &fileId, const QString &name, const QString &parentId,
                              const QString &filePath, const QString &mimeType, Completion done,
                              GDriveClient::Progress progress) {
    cancel();
    QJsonObject file{{QStringLiteral("id"), fileId}, {QStringLiteral("name"), name}};
    // With no parent the key is left out altogether, and Drive then puts the file in the root of
    // My Drive.
    if (!parentId.isEmpty())
        file.insert(QStringLiteral("parents"), QJsonArray{parentId});
    m_call = m_client->createFile(file, filePath, mimeType, GDriveClient::FileFields,
                                  metadataCompletion(std::move(done)), std::move(progress));
}

void GDriveFileUpdate::update(const QString &fileId, const QString &filePath, const QString &mimeType,
                              Completion done, GDriveClient::Progress progress, const QByteArray &ifMatch) {
    cancel();
    m_call = m_client->updateFileMedia(fileId, filePath, mimeType, GDriveClient::FileFields,
                                       metadataCompletion(std::move(done)), std::move(progress), ifMatch);
}

// No metadata comes back here: a null error is the only sign of success.
void GDriveFileDownload::download(const QString &fileId, const QString &savePath, Completion done,
                                  GDriveClient::Progress progress, qint64 expectedBytes) {
    cancel();
    m_call = m_client->downloadFile(fileId, savePath, std::move(done), std::move(progress), expectedBytes);
}

} // namespace quorvix
