#include "clouds/kit/cloud_lister_base.h"

#include <QFileInfo>

#include <algorithm>

#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/mind_map_search_cache.h"
#include "store/mind_map_search_info.h"

namespace quorvix {

QString cloudPathWithoutTrailingSlash(const QString &path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

bool isPlainCloudName(const QString &name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool cloudRowsHold(const FileListItems &items, CloudRowKey key, const QString &value,
                   Qt::CaseSensitivity sensitivity) {
    return std::any_of(items.cbegin(), items.cend(), [&](const FileListItemPtr &item) {
        const QString &own = key == CloudRowKey::Path ? item->path() : item->fileName();
        return own.compare(value, sensitivity) == 0;
    });
}

FileListItemPtr cloudFolderRow(const QString &id, const QString &name) {
    auto item = std::make_shared<FileListItem>(FileListItemType::Folder);
    item->setPath(id);
    item->setFileName(name);
    return item;
}

FileListItemPtr cloudListedRow(FileListItemType type, const QString &id, const QString &name,
                               const QDateTime &modified, qint64 size, bool offlineAvailable) {
    auto item = std::make_shared<FileListItem>(type);
    item->setPath(id);
    item->setFileName(name);
    item->setModified(modified);
    item->setSize(quint64(std::max<qint64>(0, size)));
    item->setOfflineAvailable(offlineAvailable);
    return item;
}

FileListItemPtr cloudCachedFileRow(FileListItemType type, const QString &id, const QString &name,
                                   bool offlineAvailable, const QString &cachePath) {
    auto item = std::make_shared<FileListItem>(type);
    item->setPath(id);
    item->setFileName(name);
    item->setOfflineAvailable(offlineAvailable);
    const QFileInfo copy(cachePath);
    if (!cachePath.isEmpty() && copy.isFile()) {
        item->setSize(quint64(copy.size()));
        item->setModified(copy.lastModified());
    }
    return item;
}

void addCloudSearchHit(MindMapSearchCache &cache, const QString &mapId, const QString &title,
                       bool retitleKnown) {
    MindMapSearchInfoPtr info = cache.get(mapId);
    const bool known = bool(info);
    if (!known)
        info = cache.addSearchInfo(mapId);
    if (!known || retitleKnown)
        info->setTitle(title);
    info->setNativeMatch(true);
}

FileListItems cloudSearchMatchRows(MindMapSearchCache &cache, const QString &text, bool fullText) {
    FileListItems items;
    for (const MindMapSearchInfoPtr &info : cache.getSearchMatches(text, fullText)) {
        auto item = std::make_shared<FileListItem>(FileListItemType::MindMap);
        item->setPath(info->mindMapId());
        item->setFileName(info->title());
        items.append(std::move(item));
    }
    sortFileListItems(items, false);
    return items;
}

void showCloudListingError(const QString &reason) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("db_directory_listing_error_state_text")), reason, FeedbackStateError);
}

void keepCloudListingError(const QString &reason, const QImage &icon) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    const QString title = localizedString(QStringLiteral("db_directory_listing_error_state_text"));
    center.showEditorNotification(center.addItemWithTitle(title, reason, FeedbackStateError, icon));
}

} // namespace quorvix
