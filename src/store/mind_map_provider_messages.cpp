// The provider's messages that name it: localised texts formatted with its title.
#include "store/mind_map_provider.h"

#include "platform/string_table.h"
#include "store/object_format.h"

namespace quorvix {

// Looks up the localised text for the key and puts the provider's title into it. The message
// methods below differ just in the key and the two options they hand over, so a change here
// reaches each of them. The key is read as Latin-1.
QString MindMapProvider::titledMessage(const char *key, bool usedDirectly, int titleCount) const {
    QString text = localizedString(QString::fromLatin1(key));
    // Texts not flagged as used directly are brought to the "%@" form before formatting: "Connect
    // to %s" becomes "Connect to %@". The flag skips this step, and the text then goes to the
    // formatter exactly as it was looked up.
    if (!usedDirectly)
        text.replace(QLatin1String("%s"), QLatin1String("%@"));
    QStringList arguments;
    // The same title is repeated once for each place it fills: a count of 2 with the title "Cloud"
    // gives the list "Cloud", "Cloud". A count of zero or less leaves the list empty.
    for (int i = 0; i < titleCount; ++i)
        arguments << title();
    return stringWithObjectFormat(text, arguments);
}

// Passing just the key leaves usedDirectly and titleCount to the defaults in the declaration, so
// changing those defaults changes this message and the others that are called this way.
QString MindMapProvider::actionConnectToCloudString() const {
    return titledMessage("action_connect_to_cloud");
}
QString MindMapProvider::actionDisconnectFromCloudString() const {
    return titledMessage("action_disconnect_from_cloud");
}
QString MindMapProvider::disconnectFromCloudConsequencesString() const {
    return titledMessage("cloud_warning_disconnect_consequences");
}
QString MindMapProvider::cloudDisconnectedStateString() const {
    return titledMessage("cloud_disconnected_state");
}
// The title is handed over twice for this text. The false has to be spelled out because titleCount
// comes after usedDirectly in the parameter list.
QString MindMapProvider::reauthenticationWithCloudRequiredString() const {
    return titledMessage("cloud_reauthentication_required", false, 2);
}
QString MindMapProvider::cloudUninitializedStateString() const {
    return titledMessage("cloud_uninitialized_state");
}
// Flagged as used directly: a "%s" in this text would not be rewritten.
QString MindMapProvider::actionSynchronizeWithCloudString() const {
    return titledMessage("action_synchronize_with", true);
}
QString MindMapProvider::synchronizationProgressString() const {
    return titledMessage("cloud_synchronize_progress");
}
QString MindMapProvider::synchronizationSuccessFeedbackString() const {
    return titledMessage("cloud_synchronization_success_title");
}
QString MindMapProvider::synchronizationErrorFeedbackString() const {
    return titledMessage("cloud_synchronization_error");
}
QString MindMapProvider::synchronizationConflictCopyCreatedString() const {
    return titledMessage("cloud_synchronize_conflict_copy_created");
}
QString MindMapProvider::synchronizationUploadingLocalChangesString() const {
    return titledMessage("cloud_uploading_local_changes");
}
QString MindMapProvider::actionCopyToCloudString() const {
    return titledMessage("explorer_copy_to_cloud_caption_fmt");
}
// The result is display text, as in the other methods named after an error; nothing is reported or
// stored here.
QString MindMapProvider::fileNotFoundOnCloudError() const {
    return titledMessage("cloud_file_not_found");
}
QString MindMapProvider::folderNotFoundOnCloudError() const {
    return titledMessage("cloud_folder_not_found");
}
QString MindMapProvider::deleteFromCloudSuccessString() const {
    return titledMessage("cloud_delete_success");
}
QString MindMapProvider::deleteFromCloudErrorString() const {
    return titledMessage("cloud_delete_error");
}
QString MindMapProvider::createFolderOnCloudSuccessString() const {
    return titledMessage("cloud_create_folder_success");
}
QString MindMapProvider::createFolderOnCloudError() const {
    return titledMessage("cloud_create_folder_error");
}
QString MindMapProvider::moveOnCloudSuccessString() const {
    return titledMessage("cloud_move_success");
}
QString MindMapProvider::moveOnCloudError() const {
    return titledMessage("cloud_move_error");
}
QString MindMapProvider::moveNewFileOnCloudError() const {
    return titledMessage("cloud_new_file_move_error");
}
QString MindMapProvider::renameOnCloudSuccessString() const {
    return titledMessage("cloud_rename_success");
}
QString MindMapProvider::renameOnCloudError() const {
    return titledMessage("cloud_rename_error");
}
// Takes the direct route as actionSynchronizeWithCloudString() does, without the placeholder
// rewrite.
QString MindMapProvider::actionExportToCloudString() const {
    return titledMessage("action_export_to", true);
}
QString MindMapProvider::getCopyToCloudFeedbackString() const {
    return titledMessage("copy_to_cloud_feedback");
}
QString MindMapProvider::getCopyToCloudFeedbackErrorString() const {
    return titledMessage("copy_to_cloud_feedback_error");
}
QString MindMapProvider::contextMenuCloudBusyMessage() const {
    return titledMessage("context_menu_cloud_busy_message");
}
QString MindMapProvider::contextMenuCloudBusyTitle() const {
    return titledMessage("context_menu_cloud_busy_title");
}

} // namespace quorvix
