/*
 * Carries the end of a user command to the feedback centre and holds the texts such commands go
 * by. Each table pairs a progress key with pointers to provider methods, so one table serves
 * whichever provider is passed in. A finished command arrives as one record, whose error text
 * decides between a notification and a log entry.
 */
#include "clouds/kit/cloud_user_task.h"

#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"

namespace quorvix {

const CloudCommandTexts CloudAddFolderTexts{"db_creating_folder_progress", &MindMapProvider::createFolderOnCloudError,
                                             &MindMapProvider::createFolderOnCloudSuccessString, "addFolder"};
const CloudCommandTexts CloudDeleteTexts{"db_delete_progress", &MindMapProvider::deleteFromCloudErrorString,
                                         &MindMapProvider::deleteFromCloudSuccessString, "deleteFile"};
const CloudCommandTexts CloudMoveTexts{"db_move_progress", &MindMapProvider::moveOnCloudError,
                                       &MindMapProvider::moveOnCloudSuccessString, "moveFile"};
const CloudCommandTexts CloudRenameTexts{"cloud_rename_progress", &MindMapProvider::renameOnCloudError,
                                         &MindMapProvider::renameOnCloudSuccessString, "renameFile"};

QString CloudCommandTexts::progress() const {
    return localizedString(QString::fromLatin1(progressKey));
}

QString cloudFolderIntoItselfRefusal() {
    return localizedString(QStringLiteral("cloud_move_folder_into_itself"));
}

void showCloudTaskFailure(const QString &title, const QString &message, const QImage &icon, bool logged) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    // A logged failure is first added to the centre's list, and the item that call returns is the
    // one shown; otherwise an item made here is shown without being listed.
    center.showEditorNotification(logged ? center.addItemWithTitle(title, message, FeedbackStateError, icon)
                                         : std::make_shared<FeedbackItem>(title, message, FeedbackStateError, icon));
}

void logCloudTaskSuccess(const QString &title, const QString &message, const QImage &icon) {
    FeedbackCenter::feedbackCenter().addItemWithTitle(title, message, FeedbackStateInfo, icon);
}

bool reportCloudTaskEnd(const CloudTaskEnd &end) {
    // The test is for null, not for empty: an error that is empty but not null still counts as a
    // failure.
    if (!end.error.isNull()) {
        showCloudTaskFailure(end.failureTitle, end.failureMessage, end.failureIcon, end.failureLogged);
        return false;
    }
    logCloudTaskSuccess(end.successTitle, end.successMessage, end.successIcon);
    return true;
}

QList<MindMapStorage *> openCloudStorages(const MindMapProvider *provider) {
    QList<MindMapStorage *> storages;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        MindMapStorage *storage = editor->currentStorage();
        // An editor may have no storage. Providers are compared by pointer, and a storage that two
        // editors return is listed twice.
        if (storage && storage->provider() == provider)
            storages.append(storage);
    }
    return storages;
}

} // namespace quorvix
