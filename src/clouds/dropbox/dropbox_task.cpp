/*
 * Turns a failed Dropbox request into the text the user sees, and lets go of the borrowed client
 * on cancellation or destruction.
 */
#include "clouds/dropbox/dropbox_task.h"

#include "clouds/kit/cloud_file_synchronizer_base.h"
#include "platform/string_table.h"

namespace quorvix {

DropboxTask::~DropboxTask() {
    m_dropboxClient = nullptr;
}

void DropboxTask::cancel() {
    m_dropboxClient = nullptr;
    CloudTask::cancel();
}

QString DropboxTask::getTaskErrorDescription(const DropboxError &error) {
    // Asked first because getDBErrorDescription answers a throttled request with the general text
    // for a file that stays queued.
    if (error.isThrottled())
        return localizedString(QStringLiteral("db_try_again_later"));
    return getDBErrorDescription(error);
}

QString DropboxTask::storageFullDescription(const DropboxError &error, const MindMapProvider *provider) {
    for (const char *tag : {"path/insufficient_space", "to/insufficient_space", "insufficient_quota"}) {
        if (error.routeErrorIs(QString::fromLatin1(tag)))
            return cloudStorageFullText(provider);
    }
    return QString();
}

QString DropboxTask::getDBErrorDescription(const DropboxError &error) {
    if (error.isTransient())
        return localizedString(QStringLiteral("cloud_try_again_later"));
    for (const QString &text : {error.userMessage, error.errorContent(), error.systemDescription(),
                                error.routeErrorSummary, error.response.errorText}) {
        // Text of blanks alone is passed over like an empty one, so the next source gets its turn;
        // the chosen text is returned untrimmed.
        if (!text.trimmed().isEmpty())
            return text;
    }
    return localizedString(QStringLiteral("db_unspecified_error"));
}

} // namespace quorvix
