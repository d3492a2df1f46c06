/*
 * Answers the application-wide menu commands: it says which names it takes, whether each is
 * enabled now, and performs them. Three name lists drive the first two answers, after special
 * cases for the cloud services, and performAction maps a name to its method. Most file commands
 * are split in two, a method that runs a panel and one that does the work on the chosen path, so
 * the work can also be called without a panel. Panels and alerts go through runPanel, where a
 * runner can answer in place of the user. Export and publishing read the maps' files, so open
 * editors must be saved first.
 */
#include "app/menus/application_commands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>

#include "app/menus/url_redirector.h"
#include "app/menus/version_info_utils.h"
#include "app/qvr_document_controller.h"
#include "clouds/dropbox/dropbox.h"
#include "clouds/dropbox/dropbox_provider.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "clouds/onedrive/onedrive.h"
#include "clouds/onedrive/onedrive_auth_manager.h"
#include "clouds/onedrive/onedrive_provider.h"
#include "clouds/webdav/next_cloud.h"
#include "clouds/webdav/nutstore.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/editor_interfaces.h"
#include "store/local_provider.h"
#include "store/local_store_publisher.h"
#include "store/mind_map_store.h"
#include "store/network_controller.h"
#include "store/object_format.h"
#include "store/quorvix_open_panel_filter.h"

namespace quorvix {

const QString ApplicationCommands::VideoChannelKey = QStringLiteral("Help.VideoChannelURL");
const QString ApplicationCommands::SupportMailKey = QStringLiteral("Help.SupportMailAddress");

namespace {

// Names enabled once validateUserInterfaceItem gets past its special cases. The cloud toggles are
// decided earlier there, but they must stand here too, because respondsToAction looks only at the
// three lists and would otherwise not claim them.
const QStringList &alwaysEnabled() {
    static const QStringList names = {QStringLiteral("sendFeedback"),
                                      QStringLiteral("saveAllDocuments"),
                                      QStringLiteral("orderFrontStandardAboutPanel"),
                                      QStringLiteral("importMindMapStore"),
                                      QStringLiteral("publishMindMapStore"),
                                      QStringLiteral("exportMindMapStore"),
                                      QStringLiteral("toggleUserOffline"),
                                      QStringLiteral("toggleDropboxConnection"),
                                      QStringLiteral("toggleNextcloudConnection"),
                                      QStringLiteral("toggleNutstoreConnection"),
                                      QStringLiteral("toggleOneDriveConnection"),
                                      QStringLiteral("toggleGoogleDriveConnection"),
                                      QStringLiteral("showHomePage"),
                                      QStringLiteral("gotoYouTubeChannel"),
                                      QStringLiteral("showEditorQuickHelp"),
                                      QStringLiteral("showFAQ"),
                                      QStringLiteral("importLocalMindMap"),
                                      QStringLiteral("terminate")};
    return names;
}

// Kept apart from the list above because these need a preferences hook: without one they are
// claimed but disabled.
const QStringList &preferenceCommands() {
    static const QStringList names = {QStringLiteral("showPreferencesPanel"),
                                      QStringLiteral("changeGlobalFonts"),
                                      QStringLiteral("invokeImportMindMapStore")};
    return names;
}

// Claimed by respondsToAction, so the walk along the chain stops here, yet in neither list that
// enables. Validation therefore ends with false, and performAction has no branch for them.
// Enabling one means moving its name and adding a branch.
const QStringList &disabledCommands() {
    static const QStringList names = {QStringLiteral("checkForUpdates"), QStringLiteral("runAutoUpdateCheck"),
                                      QStringLiteral("newDocument"), QStringLiteral("openDocument")};
    return names;
}

// The open panel's filter over the store folder: files lying directly in it are not offered.
class OpenPanelFilterModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // The row belongs to the source model, so the index is made there and not on this proxy.
    // Without a file system model below there is no path to judge, and the row is accepted.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override {
        const auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QString path = files->filePath(files->index(row, 0, parent));
        // Folders pass before the filter is asked, otherwise the user could not walk through them
        // to a file.
        return QFileInfo(path).isDir() || m_filter.shouldEnablePath(path);
    }

private:
    QuorvixOpenPanelFilter m_filter;
};

// The general text of a failed store step, and below it what failed and why:
// a full disk or a damaged archive is told as such.
QString failureText(const QString &general, const QuorvixError &error) {
    QStringList lines{general};
    // Empty texts and repeats are left out: the general text "Export failed" with "Disk full" as
    // both description and reason gives two lines, not three. An error with neither text leaves
    // the general line alone.
    for (const QString &line : {error.description, error.failureReason})
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ApplicationCommands::ApplicationCommands(QvrDocumentController *controller) : m_controller(controller) {}

// Made on the first call and not deleted, so it stays usable while other statics are destroyed at
// exit. It starts without a controller, and as long as that is so its commands validate as
// disabled.
ApplicationCommands &ApplicationCommands::shared() {
    static ApplicationCommands *commands = new ApplicationCommands(nullptr);
    return *commands;
}

// A runner stands in for the modal exec and must return a dialog code, since the panel methods go
// on only with QDialog::Accepted. alert ignores the result.
int ApplicationCommands::runPanel(QDialog *panel) {
    return m_runner ? m_runner(panel) : panel->exec();
}

// The button belongs to the box. Being the default, it is pressed by Enter.
void ApplicationCommands::addOKButton(QMessageBox &box) {
    QPushButton *button = box.addButton(text("ok_button_title"), QMessageBox::AcceptRole);
    box.setDefaultButton(button);
}

// As the escape button it is also what Escape or closing the box presses.
void ApplicationCommands::addCancelButton(QMessageBox &box) {
    QPushButton *button = box.addButton(text("cancel_button_title"), QMessageBox::RejectRole);
    box.setEscapeButton(button);
}

void ApplicationCommands::alert(bool critical, const QString &message, const QString &informative) {
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, QString(), message,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setObjectName(critical ? QStringLiteral("criticalAlert") : QStringLiteral("informationalAlert"));
    // Error texts and file names can hold angle brackets; as plain text the message is shown as it
    // stands instead of being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informative);
    addOKButton(box);
    runPanel(&box);
}

// Says only that the command ends here, not that it is enabled. A name performAction handles must
// be in one of the lists, or the router passes over this responder.
bool ApplicationCommands::respondsToAction(const QString &action) const {
    return alwaysEnabled().contains(action) || preferenceCommands().contains(action) ||
           disabledCommands().contains(action);
}

bool ApplicationCommands::validateUserInterfaceItem(UIValidator &item) {
    // Checked before anything else, so during shutdown each command is disabled and no cloud
    // service or title is touched.
    if (!m_controller || m_controller->isShuttingDown() || m_controller->isTerminated())
        return false;
    const QString &action = item.action();
    if (action == QLatin1String("toggleDropboxConnection")) {
        // Until the explorers' cloud list exists, the application menu connects Dropbox.
        Dropbox *dropbox = Dropbox::existingInstance();
        // Only menu items have a title to change. It is set before the enabled state is answered,
        // so a disabled item reads correctly too; without a service it offers to connect.
        if (item.isMenuItem())
            item.setTitle(text(dropbox && dropbox->isAuthorized() ? "action_disconnect_dropbox"
                                                                  : "action_connect_dropbox"));
        // Needs both a service and a sign-in that accepts a start, whether the click would connect
        // or disconnect. A refusing sign-in disables the item but leaves its title.
        return dropbox && dropbox->signIn()->acceptsStart();
    }
    if (action == QLatin1String("toggleNextcloudConnection") ||
        action == QLatin1String("toggleNutstoreConnection")) {
        const bool nextcloud = action == QLatin1String("toggleNextcloudConnection");
        // The casts give both branches the common base type, which the conditional operator cannot
        // find for two unrelated derived pointers. From here on both services share one path.
        WebDAVCloud *service = nextcloud ? static_cast<WebDAVCloud *>(NextCloud::existingInstance())
                                         : static_cast<WebDAVCloud *>(Nutstore::existingInstance());
        const bool connected = service && service->isAuthorized();
        if (item.isMenuItem())
            item.setTitle(text(nextcloud
                                   ? (connected ? "action_disconnect_nextcloud" : "action_connect_nextcloud")
                                   : (connected ? "action_disconnect_nutstore" : "action_connect_nutstore")));
        // No sign-in state is asked for these two: the command is enabled as soon as the service
        // exists, connected or not.
        return service != nullptr;
    }
    if (action == QLatin1String("toggleOneDriveConnection")) {
        OneDrive *oneDrive = OneDrive::existingInstance();
        if (item.isMenuItem())
            item.setTitle(text(oneDrive && oneDrive->isAuthorized() ? "action_disconnect_onedrive"
                                                                    : "action_connect_onedrive"));
        // Same rule as for Dropbox, with the sign-in reached through the authorization manager.
        return oneDrive && oneDrive->authManager()->signIn()->acceptsStart();
    }
    if (action == QLatin1String("toggleGoogleDriveConnection")) {
        GDrive *gdrive = GDrive::existingInstance();
        if (item.isMenuItem())
            item.setTitle(text(gdrive && gdrive->isAuthorized() ? "action_disconnect_gdrive"
                                                                : "action_connect_gdrive"));
        return gdrive && gdrive->authHelper()->acceptsSignIn();
    }
    // Only the title is settled here. There is no return, so the command falls through to the
    // general list, which enables it.
    if (action == QLatin1String("toggleUserOffline") && item.isMenuItem())
        item.setTitle(
            text(NetworkController::instance().userOffline() ? "action_work_online" : "action_work_offline"));
    // Must return before the general list is asked, since these names are not in it and would come
    // out disabled.
    if (preferenceCommands().contains(action))
        return hasPreferencesHook();
    return alwaysEnabled().contains(action);
}

// Tag and sender play no part. Nothing here checks whether the command is enabled: sendAction of
// the router does that first, and a direct caller has to do it too. A name without a branch does
// nothing.
void ApplicationCommands::performAction(const QString &action, qint64, QAction *) {
    if (action == QLatin1String("showFAQ"))
        UrlRedirector::instance().openUrlByKey(QStringLiteral("support-mac"));
    else if (action == QLatin1String("showHomePage"))
        UrlRedirector::instance().openUrlByKey(QStringLiteral("home"));
    else if (action == QLatin1String("showEditorQuickHelp"))
        UrlRedirector::instance().openUrlByKey(QStringLiteral("editor-help"));
    else if (action == QLatin1String("gotoYouTubeChannel"))
        gotoYouTubeChannel();
    else if (action == QLatin1String("sendFeedback"))
        sendFeedback();
    else if (action == QLatin1String("showPreferencesPanel"))
        showPreferencesAtIdentifier(QString());
    else if (action == QLatin1String("invokeImportMindMapStore"))
        showPreferencesAtIdentifier(QStringLiteral("Maintenance"));
    else if (action == QLatin1String("changeGlobalFonts"))
        showPreferencesAtIdentifier(QStringLiteral("GlobalFonts"));
    else if (action == QLatin1String("orderFrontStandardAboutPanel"))
        orderFrontStandardAboutPanel();
    else if (action == QLatin1String("importLocalMindMap"))
        importLocalMindMap();
    else if (action == QLatin1String("exportMindMapStore"))
        exportMindMapStore();
    else if (action == QLatin1String("importMindMapStore"))
        importMindMapStore();
    else if (action == QLatin1String("publishMindMapStore"))
        publishMindMapStore();
    else if (action == QLatin1String("toggleUserOffline"))
        toggleUserOffline();
    else if (action == QLatin1String("toggleDropboxConnection"))
        toggleDropboxConnection();
    else if (action == QLatin1String("toggleNextcloudConnection"))
        toggleWebDAVConnection(NextCloud::existingInstance());
    else if (action == QLatin1String("toggleNutstoreConnection"))
        toggleWebDAVConnection(Nutstore::existingInstance());
    else if (action == QLatin1String("toggleOneDriveConnection"))
        toggleOneDriveConnection();
    else if (action == QLatin1String("toggleGoogleDriveConnection"))
        toggleGoogleDriveConnection();
    else if (action == QLatin1String("saveAllDocuments"))
        EditorInterfaces::commitAllEditors();
    else if (action == QLatin1String("terminate") && m_controller)
        m_controller->requestQuit();
}

// The preference commands differ only in the identifier: empty for the plain panel, "Maintenance"
// for the store import, "GlobalFonts" for the fonts. Without a hook the call does nothing.
void ApplicationCommands::showPreferencesAtIdentifier(const QString &identifier) {
    if (m_preferences)
        m_preferences(identifier);
}

QString ApplicationCommands::feedbackAppEditionName() {
    return QStringLiteral("Brindlewerk edition");
}

QUrl ApplicationCommands::feedbackMailUrl() {
    // The three values go in with one arg call, which replaces the markers in a single pass. With
    // chained calls a value that itself contains "%2" would be filled again.
    const QString subject =
        QStringLiteral("Feedback: %1 for Linux - %2 - Version %3")
            .arg(VersionInfoUtils::infoEntry(QStringLiteral("CFBundleName")), feedbackAppEditionName(),
                 VersionInfoUtils::readibleVersionBuildNumber());
    // A non-empty user default takes the place of the built-in address.
    QString address = UserDefaults::standardUserDefaults().stringForKey(SupportMailKey);
    if (address.isEmpty())
        address = QStringLiteral("support@fenwrightlabs.com");
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // The subject holds spaces and a colon and may hold "&", which would end the field early, so
    // it is encoded first: "Feedback: A" becomes "Feedback%3A%20A".
    url.setQuery(QStringLiteral("subject=") + QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    return url;
}

// Speaks up only when the link could not be opened; the mail itself is left to the program that
// takes the link.
void ApplicationCommands::sendFeedback() {
    const LinkOpener::Result result = LinkOpener::instance().openUrl(feedbackMailUrl());
    if (!result.opened())
        alert(true, result.error.description, result.error.failureReason);
}

void ApplicationCommands::gotoYouTubeChannel() {
    QString address = UserDefaults::standardUserDefaults().stringForKey(VideoChannelKey);
    if (address.isEmpty())
        address = QStringLiteral("https://www.fenwrightlabs.com/quorvix/videos/");
    // QUrl keeps the scheme in lower case, so a setting written with "HTTPS" passes the test
    // below. An address without a scheme has an empty one and is dropped.
    const QUrl url(address);
    // The setting is taken only as a web page.
    if (url.scheme() != QLatin1String("https"))
        return;
    LinkOpener::instance().openUrl(url);
}

// The text begins with a left-to-right mark, which keeps the version line in its order when the
// surrounding layout runs right to left.
QString ApplicationCommands::aboutText() {
    return QStringLiteral("\u200EVersion: %1\n%2\n%3")
        .arg(VersionInfoUtils::readibleVersionBuildNumber(),
             VersionInfoUtils::infoEntry(QStringLiteral("NSHumanReadableCopyright")),
             feedbackAppEditionName());
}

void ApplicationCommands::orderFrontStandardAboutPanel() {
    alert(false, VersionInfoUtils::infoEntry(QStringLiteral("CFBundleName")), aboutText());
}

// The import panel turns this list into its name filter, "*.qvrx *.qvr *.pdf" and so on. An
// extension added here is offered to the user, so the controller's import has to understand it.
QStringList ApplicationCommands::importFileExtensions() {
    return {QStringLiteral("qvrx"), QStringLiteral("qvr"),  QStringLiteral("pdf"),
            QStringLiteral("mm"),   QStringLiteral("opml"), QStringLiteral("txt")};
}

void ApplicationCommands::importLocalMindMap() {
    QFileDialog panel(QApplication::activeWindow(), text("action_import"));
    panel.setObjectName(QStringLiteral("importPanel"));
    // The proxy model set further down works only in Qt's own dialog; a native one would ignore it
    // and offer the store's files.
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setLabelText(QFileDialog::FileName, text("action_import"));
    QStringList patterns;
    for (const QString &extension : importFileExtensions())
        patterns << QStringLiteral("*.") + extension;
    panel.setNameFilter(text("action_import") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                        QLatin1Char(')'));
    // A file has to pass both this model and the name filter to be listed. The panel is the
    // model's parent and deletes it.
    panel.setProxyModel(new OpenPanelFilterModel(&panel));
    if (runPanel(&panel) != QDialog::Accepted)
        return;
    importLocalMindMapFiles(panel.selectedFiles());
}

// Lets the user pick one existing map and returns its path. An empty string means the panel was
// cancelled, so callers must test for it before opening.
QString ApplicationCommands::chooseMapFileToOpen(QWidget *parent, const QString &directory) {
    QFileDialog panel(parent, text("action_open_mind_map"));
    panel.setObjectName(QStringLiteral("openMapPanel"));
    // A folder only: given as the panel's path, a missing one (a fresh home
    // without "Documents") would be proposed as the file's name.
    panel.setDirectory(QFileInfo(directory).isDir() ? directory : QDir::homePath());
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(text("open_panel_map_filter") + QStringLiteral(" (*.qvrx)"));
    panel.setProxyModel(new OpenPanelFilterModel(&panel));
    if (runPanel(&panel) != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return QString();
    return panel.selectedFiles().first();
}

// Takes exactly one file and needs a controller; otherwise it answers false without a message. A
// failed import is reported here, so the caller need not show the error again.
bool ApplicationCommands::importLocalMindMapFiles(const QStringList &files) {
    if (files.size() != 1 || !m_controller)
        return false;
    QuorvixError error;
    if (m_controller->importDocumentWithContentsOfURL(QUrl::fromLocalFile(files.first()), &error))
        return true;
    // A cancelled question leaves no error: nothing to say.
    if (!error.isNull())
        alert(true, error.description.isEmpty() ? text("error_caption") : error.description,
              error.failureReason);
    return false;
}

void ApplicationCommands::exportMindMapStore() {
    QFileDialog panel(QApplication::activeWindow(), text("local_store_export_title"));
    panel.setObjectName(QStringLiteral("storeExportPanel"));
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter(QStringLiteral("Quorvix Store (*.qvrstore)"));
    // Added when the typed name has no suffix: "Backup" is returned as "Backup.qvrstore".
    panel.setDefaultSuffix(QStringLiteral("qvrstore"));
    panel.selectFile(VersionInfoUtils::infoEntry(QStringLiteral("CFBundleName")) + QStringLiteral(" Store"));
    if (runPanel(&panel) != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    exportMindMapStoreTo(panel.selectedFiles().first());
}

bool ApplicationCommands::exportMindMapStoreTo(const QString &path) {
    // A missing store skips the saving step, fails the export condition and ends in the last
    // alert. The error was never filled in then, so the alert shows the general text alone.
    MindMapStore *store = MindMapStore::sharedStore();
    // The archive takes the maps' files: while a map's edits cannot be saved (its editor shows
    // why) its file is an older version, and no archive is made that would keep that one.
    if (store && !EditorInterfaces::commitAllEditorsSavingMapsOf(store->localProvider().get())) {
        alert(true, text("export_error_title"), text("local_store_export_unsaved_message"));
        return false;
    }
    QuorvixError error;
    // Runs only after the editors were saved; the other order would archive the files as they were
    // before the latest edits.
    if (store && store->exportToArchive(path, &error))
        return true;
    alert(true, text("export_error_title"), failureText(text("local_store_export_error_message"), error));
    return false;
}

void ApplicationCommands::importMindMapStore() {
    QFileDialog panel(QApplication::activeWindow(), text("local_store_import_title"));
    panel.setObjectName(QStringLiteral("storeImportPanel"));
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setLabelText(QFileDialog::FileName, text("action_import"));
    panel.setNameFilter(QStringLiteral("Quorvix Store (*.qvrstore)"));
    if (runPanel(&panel) != QDialog::Accepted)
        return;
    importMindMapStoreFrom(panel.selectedFiles());
}

bool ApplicationCommands::importMindMapStoreFrom(const QStringList &files) {
    // Comes before the count of files is checked, so open edits are committed even when the call
    // then answers false. Unlike export, the import does not depend on the outcome.
    EditorInterfaces::commitAllEditors();
    if (files.size() != 1)
        return false;
    MindMapStore *store = MindMapStore::sharedStore();
    QuorvixError error;
    // No value stands for a missing store as well as a failed import, so both end in the same
    // alert; only the second can add details from the error.
    const auto result = store ? store->importFromArchive(files.first(), &error) : std::nullopt;
    if (!result) {
        alert(true, text("store_archive_import_error"), failureText(text("db_unspecified_error"), error));
        return false;
    }
    // The counts are handed over as text in a fixed order: maps, styles, images, skipped files. An
    // import of 12 maps, 3 styles, no images and 1 skipped file passes "12", "3", "0", "1", and
    // the translated pattern relies on that order.
    QString summary = stringWithObjectFormat(
        text("store_archive_import_result"),
        {QString::number(result->mindMapsImported()), QString::number(result->customStylesImported()),
         QString::number(result->customImagesImported()), QString::number(result->skippedFiles())});
    // Files the store would never have made were not taken: the user hears of them.
    if (result->refusedFiles() > 0)
        summary += QLatin1Char('\n') + stringWithObjectFormat(text("store_archive_import_refused"),
                                                              {QString::number(result->refusedFiles())});
    alert(false, text("store_archive_import_result_title"), summary);
    return true;
}

void ApplicationCommands::publishMindMapStore() {
    QFileDialog panel(QApplication::activeWindow(), text("local_store_publish_title"));
    panel.setObjectName(QStringLiteral("storePublishPanel"));
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    // Directory mode makes the panel return a folder instead of a file, which is what the
    // publisher expects as its target.
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    if (runPanel(&panel) != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    publishMindMapStoreTo(panel.selectedFiles().first());
}

bool ApplicationCommands::publishMindMapStoreTo(const QString &directory) {
    MindMapStore *store = MindMapStore::sharedStore();
    // Without a store this ends quietly, while the export shows an alert.
    if (!store)
        return false;
    // The published files are the maps' files, as the archive's are: none is written while an open
    // map's edits cannot be saved.
    if (!EditorInterfaces::commitAllEditorsSavingMapsOf(store->localProvider().get())) {
        alert(true, text("local_store_publish_title"), text("local_store_publish_unsaved_message"));
        return false;
    }
    LocalStorePublisher publisher(directory, true);
    publisher.publishMindMaps(store);
    // The outcome is read from the publisher after the run: a null error means success, otherwise
    // its texts are shown and the answer is false.
    if (publisher.lastError().isNull())
        return true;
    alert(true, publisher.lastError().description, publisher.lastError().failureReason);
    return false;
}

namespace {

// Disconnects a connected service, connects one that is not; nothing without a service.
template <class Service, class ProviderOf> void toggleConnection(Service *service, ProviderOf provider) {
    if (!service)
        return;
    // Asked at the moment of the click, so the current state decides and not the title the menu
    // item got when it was last validated.
    if (service->isAuthorized())
        (service->*provider)()->disconnectFromCloud(nullptr);
    else
        (service->*provider)()->connectToCloud(nullptr);
}

} // namespace

// Takes the same instance that validation looked at. Should it be absent, the helper returns
// without doing anything.
void ApplicationCommands::toggleDropboxConnection() {
    toggleConnection(Dropbox::existingInstance(), &Dropbox::dropboxProvider);
}

// Nextcloud and Nutstore share this method through their base class; performAction passes the
// right instance, which may be null.
void ApplicationCommands::toggleWebDAVConnection(WebDAVCloud *service) {
    toggleConnection(service, &WebDAVCloud::webDAVProvider);
}

void ApplicationCommands::toggleOneDriveConnection() {
    toggleConnection(OneDrive::existingInstance(), &OneDrive::oneDriveProvider);
}

void ApplicationCommands::toggleGoogleDriveConnection() {
    toggleConnection(GDrive::existingInstance(), &GDrive::gdriveProvider);
}

void ApplicationCommands::toggleUserOffline() {
    NetworkController &network = NetworkController::instance();
    // Flips the stored flag. The menu title follows at the next validation, which reads the same
    // flag.
    network.setUserOffline(!network.userOffline());
}

} // namespace quorvix
