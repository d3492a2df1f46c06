#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "clouds/gdrive/gdrive_error.h"
#include "clouds/gdrive/gdrive_settings.h"
#include "clouds/kit/cloud_api_client.h"

namespace quorvix {

// The calls of the Drive v3 web interface the program makes, over the OAuth
// session of the signed-in account: files.get (fields, or the content with
// alt=media streamed into a file), files.create (a multipart upload with the
// file object and the content streamed from a file, or the file object
// alone), files.update with new content (a media upload) or new fields, files.generateIds
// and files.list, whose pages are followed through "nextPageToken" to the
// end. Every request may be sent again: throttling (429, 403 with a
// rate-limit reason) and server failures (5xx) are tried again after the
// answer's Retry-After or a growing wait. Completions come on the main
// thread from the event loop; a cancelled call reports nothing.
class GDriveClient : public CloudApiClient<GDriveSettings, GDriveError> {
public:
    // Seconds a request may show no sign of life.
    static constexpr double InactivitySeconds = 300.0;
    // The fields asked for a file and for a folder.
    static const QString
        FileFields; // "id,fileExtension,md5Checksum,mimeType,name,parents,modifiedTime,size,trashed"
    static const QString FolderFields; // "id,mimeType,name,parents,trashed"

    using FileCompletion = std::function<void(const QJsonObject &file, const GDriveError &error)>;
    using ListCompletion = std::function<void(const QList<QJsonObject> &files, const GDriveError &error)>;
    using IdsCompletion = std::function<void(const QStringList &ids, const GDriveError &error)>;
    using Completion = std::function<void(const GDriveError &error)>;

    using CloudApiClient::CloudApiClient;

    // A text made safe for a quoted value of a files.list query: every "'"
    // and every "\" gets a "\" in front; everything else stays as it is.
    static QString escapeQueryValue(const QString &text);

    CloudHttpCall getFile(const QString &fileId, const QString &fields, FileCompletion done);
    // The content of the file streamed into the local file (made or truncated);
    // stopped once well past `expectedBytes` (-1: unknown).
    CloudHttpCall downloadFile(const QString &fileId, const QString &localFile, Completion done,
                               Progress progress = {}, qint64 expectedBytes = -1);
    // A new file from the file object (id, name, parents …) with the local
    // file's content as media of the MIME type; the file object alone when
    // `localFile` is empty. One parent only (enforceSingleParent).
    CloudHttpCall createFile(const QJsonObject &file, const QString &localFile, const QString &mimeType,
                             const QString &fields, FileCompletion done, Progress progress = {});
    // Replaces the content of the file with the local file's; with `ifMatch`
    // (an ETag a read answered) only while the file is still that version,
    // else Drive answers 412 and changes nothing.
    CloudHttpCall updateFileMedia(const QString &fileId, const QString &localFile, const QString &mimeType,
                                  const QString &fields, FileCompletion done, Progress progress = {},
                                  const QByteArray &ifMatch = QByteArray());
    // files.update of the file object's fields (no content); `parameters`
    // adds query parameters (addParents, removeParents, enforceSingleParent).
    CloudHttpCall updateFile(const QString &fileId, const QJsonObject &file,
                             const QList<QPair<QString, QString>> &parameters, const QString &fields,
                             FileCompletion done);
    CloudHttpCall generateIds(int count, IdsCompletion done);
    // Every file that the query matches, all pages; `fields` names the fields of each file.
    CloudHttpCall listFiles(const QString &query, const QString &fields, ListCompletion done);

private:
    friend class GDriveListChain;
    QUrl url(const QString &path, const QList<QPair<QString, QString>> &query) const;
    CloudHttpRequest request(const QByteArray &method, const QUrl &url) const;
    CloudHttpCall sendForFile(const CloudHttpRequest &request, FileCompletion done, Progress progress = {});
};

} // namespace quorvix
