/*
 * Checks the provider's user messages and the formatter for object placeholders. A table pairs
 * each message method with its string key; one loop looks up the key, calls the method on a fake
 * provider and checks that the title was filled in. Further tests cover titles that look like
 * formats and the placeholder rules of stringWithObjectFormat itself, such as numbered and missing
 * arguments.
 */
#include <gtest/gtest.h>

#include "platform/string_table.h"
#include "store/object_format.h"
#include "store_test_doubles.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The method is held as a pointer to a const member and called on the provider with the .*
// operator, so one loop can run all the rows.
struct MessageCase {
    QString (MindMapProvider::*operation)() const;
    const char *key;
};

// The loop covers just the methods listed here, so a new message needs its own row. Keys don't
// always follow the method name: actionCopyToCloudString goes with
// "explorer_copy_to_cloud_caption_fmt".
const MessageCase messageCases[] = {
    {&MindMapProvider::actionConnectToCloudString, "action_connect_to_cloud"},
    {&MindMapProvider::actionDisconnectFromCloudString, "action_disconnect_from_cloud"},
    {&MindMapProvider::disconnectFromCloudConsequencesString, "cloud_warning_disconnect_consequences"},
    {&MindMapProvider::cloudDisconnectedStateString, "cloud_disconnected_state"},
    {&MindMapProvider::reauthenticationWithCloudRequiredString, "cloud_reauthentication_required"},
    {&MindMapProvider::cloudUninitializedStateString, "cloud_uninitialized_state"},
    {&MindMapProvider::actionSynchronizeWithCloudString, "action_synchronize_with"},
    {&MindMapProvider::synchronizationProgressString, "cloud_synchronize_progress"},
    {&MindMapProvider::synchronizationSuccessFeedbackString, "cloud_synchronization_success_title"},
    {&MindMapProvider::synchronizationErrorFeedbackString, "cloud_synchronization_error"},
    {&MindMapProvider::synchronizationConflictCopyCreatedString, "cloud_synchronize_conflict_copy_created"},
    {&MindMapProvider::synchronizationUploadingLocalChangesString, "cloud_uploading_local_changes"},
    {&MindMapProvider::actionCopyToCloudString, "explorer_copy_to_cloud_caption_fmt"},
    {&MindMapProvider::fileNotFoundOnCloudError, "cloud_file_not_found"},
    {&MindMapProvider::folderNotFoundOnCloudError, "cloud_folder_not_found"},
    {&MindMapProvider::deleteFromCloudSuccessString, "cloud_delete_success"},
    {&MindMapProvider::deleteFromCloudErrorString, "cloud_delete_error"},
    {&MindMapProvider::createFolderOnCloudSuccessString, "cloud_create_folder_success"},
    {&MindMapProvider::createFolderOnCloudError, "cloud_create_folder_error"},
    {&MindMapProvider::moveOnCloudSuccessString, "cloud_move_success"},
    {&MindMapProvider::moveOnCloudError, "cloud_move_error"},
    {&MindMapProvider::moveNewFileOnCloudError, "cloud_new_file_move_error"},
    {&MindMapProvider::renameOnCloudSuccessString, "cloud_rename_success"},
    {&MindMapProvider::renameOnCloudError, "cloud_rename_error"},
    {&MindMapProvider::actionExportToCloudString, "action_export_to"},
    {&MindMapProvider::getCopyToCloudFeedbackString, "copy_to_cloud_feedback"},
    {&MindMapProvider::getCopyToCloudFeedbackErrorString, "copy_to_cloud_feedback_error"},
    {&MindMapProvider::contextMenuCloudBusyMessage, "context_menu_cloud_busy_message"},
    {&MindMapProvider::contextMenuCloudBusyTitle, "context_menu_cloud_busy_title"},
};

} // namespace

TEST(ProviderMessages, EveryMessageIsTranslatedAndNamesTheProvider) {
    FakeProvider provider(ProviderType::Nextcloud, QStringLiteral("Nextcloud"));
    for (const MessageCase &c : messageCases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        const QString text = localizedString(key);
        // A missing entry is recognised by the lookup giving back the key itself.
        EXPECT_NE(text, key) << "missing from the string table";
        const QString message = (provider.*c.operation)();
        EXPECT_TRUE(message.contains(QStringLiteral("Nextcloud"))) << message.toStdString();
        // A placeholder left in the text would mean the title was not inserted at that place, even
        // if the name appears elsewhere in the message.
        EXPECT_FALSE(message.contains(QStringLiteral("%@")));
        EXPECT_FALSE(message.contains(QStringLiteral("%s")));
    }
    // The two texts used directly as formats carry the object placeholder themselves.
    for (const char *key : {"action_synchronize_with", "action_export_to"}) {
        SCOPED_TRACE(key);
        // This looks at the raw table text, before a title is inserted, so here the placeholder
        // has to be present.
        EXPECT_TRUE(localizedString(QString::fromLatin1(key)).contains(QStringLiteral("%@")));
    }
    // This message names the provider twice, so filling only the first place would give a count of
    // 1.
    EXPECT_EQ(provider.reauthenticationWithCloudRequiredString().count(QStringLiteral("Nextcloud")), 2);
    EXPECT_EQ(provider.actionCopyToCloudString(), QStringLiteral("Copy to Nextcloud"));
}

TEST(ProviderMessages, TitleIsInsertedLiterally) {
    // A title that looks like a format must not be expanded again.
    FakeProvider provider(ProviderType::OneDrive, QStringLiteral("Box %@ 100%% %1$@"));
    // Formatting the finished text a second time would turn "%%" into "%" and use up "%@" and
    // "%1$@", so the title has to come out character for character.
    EXPECT_EQ(provider.actionCopyToCloudString(), QStringLiteral("Copy to Box %@ 100%% %1$@"));
    FakeProvider untitled(ProviderType::OneDrive, QString());
    // Without a title the placeholder becomes empty and the space before it remains.
    EXPECT_EQ(untitled.actionCopyToCloudString(), QStringLiteral("Copy to "));
}

TEST(ObjectFormat, PlaceholdersAndArguments) {
    const QStringList two{QStringLiteral("A"), QStringLiteral("B")};
    struct Case {
        const char *format;
        QStringList arguments;
        const char *expected;
    };
    // Numbered placeholders count from 1, so "%2$@" takes B, and "%5$@" has no argument here and
    // becomes empty. "%%" gives a single percent sign. Digits without "$@" after them, as in
    // "%12x", and a lone "%" at the end are copied unchanged.
    const Case cases[] = {
        {"%@ and %@", two, "A and B"},
        {"%2$@ before %1$@", two, "B before A"},
        {"100%% of %@", two, "100% of A"},
        {"%@ %@ %@", two, "A B "}, // a placeholder without an argument stays empty
        {"%5$@|", two, "|"},
        {"%d %s %", two, "%d %s %"}, // other sequences are kept
        {"%12x", two, "%12x"},
        {"", two, ""},
        {"no placeholder", {}, "no placeholder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(stringWithObjectFormat(QString::fromUtf8(c.format), c.arguments),
                  QString::fromUtf8(c.expected));
    }
}
