/*
 * Imports cached cloud maps into the local store and tells the user about it.
 * keepUnrecordedCopyInLocalStore() and keepChangesOfFileGoneFromCloud() choose the message, the
 * latter also whether there is anything to keep, and both go through keepCachedMapInLocalStore().
 * The result is true when the map was imported or there was nothing to import, and false when an
 * import was needed and failed.
 */
#include "store/cloud/cloud_local_copies.h"

#include <QFile>
#include <QFileInfo>

#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_file_synchronizer.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_store.h"
#include "store/object_format.h"

namespace quorvix {

bool keepCachedMapInLocalStore(const MindMapProvider *provider, const QString &cachePath,
                               const QString &extension, const QString &message, bool notify) {
    // The extension is compared without a dot and in any case: "QVRX" goes on, while "png" returns
    // true with no import and no message.
    if (extension.compare(QLatin1String("qvrx"), Qt::CaseInsensitive) != 0)
        return true;
    QFile file(cachePath);
    if (cachePath.isEmpty() || !QFileInfo(cachePath).isFile())
        return true;
    MindMapStore *store = MindMapStore::sharedStore();
    // The order matters: the file is opened only when there is a store, and read only once it is
    // open. The cached file itself is left in place either way.
    if (!store || !file.open(QIODevice::ReadOnly) || !store->importMindMap(file.readAll())) {
        qWarning("ERROR: a map that exists only here could not be moved to the local store: %s",
                 qPrintable(cachePath));
        return false;
    }
    const QString title = localizedString(QStringLiteral("cloud_maps_moved_to_local_store_title"));
    FeedbackCenter &feedback = FeedbackCenter::feedbackCenter();
    feedback.addItemWithTitle(title, message, FeedbackStateWarning,
                              provider ? provider->iconImage() : QImage());
    // The feedback item above is added in any case; the flag governs only the notification in the
    // editor.
    if (notify)
        feedback.showEditorNotification(title, message, FeedbackStateWarning);
    return true;
}

bool keepUnrecordedCopyInLocalStore(const MindMapProvider *provider, const QString &cachePath,
                                    const QString &name, bool notify) {
    // suffix() takes what follows the last dot, so "Plan.v2.qvrx" gives "qvrx". A name without a
    // dot gives an empty suffix, and nothing is imported.
    return keepCachedMapInLocalStore(
        provider, cachePath, QFileInfo(name).suffix(),
        stringWithObjectFormat(localizedString(QStringLiteral("cloud_map_kept_in_local_store_fmt")), {name}),
        notify);
}

bool keepChangesOfFileGoneFromCloud(const CloudFileGone &file) {
    if (file.cachePath.isEmpty() || !QFileInfo(file.cachePath).isFile())
        return true;
    // Unsaved edits become part of the copy first, so that they count as a change here.
    const bool unsaved = CloudFileSynchronizer::commitEditorsOfFile(file.provider, file.fileId);
    // A failed editor save counts as a change by itself, and changedHere is then not asked.
    // Without that callback the copy counts as unchanged.
    if (!unsaved && !(file.changedHere && file.changedHere()))
        return true;
    // The file id stands in for a missing name, so the message still identifies the map.
    const QString message = stringWithObjectFormat(
        localizedString(file.reasonFormatKey),
        {file.name.isEmpty() ? file.fileId : file.name, file.provider ? file.provider->title() : QString()});
    return keepCachedMapInLocalStore(file.provider, file.cachePath, file.extension, message);
}

} // namespace quorvix
