#include "clouds/dropbox/dropbox_task.h"

#include "platform/string_table.h"

namespace quorvix {

DropboxTask::~DropboxTask() {
    m_dropboxClient = nullptr;
}

void DropboxTask::cancel() {
    m_dropboxClient = nullptr;
    CloudTask::cancel();
}

QString DropboxTask::getDBErrorDescription(const DropboxError &error) {
    if (error.isTransient())
        return localizedString(QStringLiteral("cloud_try_again_later"));
    for (const QString &text : {error.userMessage, error.errorContent(), error.systemDescription(),
                                error.routeErrorSummary, error.response.errorText}) {
        if (!text.trimmed().isEmpty())
            return text;
    }
    return localizedString(QStringLiteral("db_unspecified_error"));
}

QString DropboxBrowsingCache::key(const QString &folder) {
    QString lower = folder.toLower();
    while (lower.size() > 1 && lower.endsWith(QLatin1Char('/')))
        lower.chop(1);
    return lower.isEmpty() ? QStringLiteral("/") : lower;
}

void DropboxBrowsingCache::store(const QString &folder, const QStringList &names) {
    m_folders.insert(key(folder), names);
}

bool DropboxBrowsingCache::contains(const QString &folder, const QString &fileName) const {
    const auto found = m_folders.constFind(key(folder));
    return found != m_folders.cend() && found->contains(fileName, Qt::CaseInsensitive);
}

void DropboxBrowsingCache::directoryDeleted(const QString &folder) {
    const QString folderKey = key(folder);
    const QString prefix = folderKey == QLatin1String("/") ? folderKey : folderKey + QLatin1Char('/');
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (it.key() == folderKey || it.key().startsWith(prefix))
            it = m_folders.erase(it);
        else
            ++it;
    }
}

} // namespace quorvix
