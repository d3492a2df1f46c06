/*
 * Connects the application shell to the local map store, the Files provider and the cloud
 * services, and supplies the dialogs through which they ask the user. An empty data root switches
 * most of this off: the methods then give a neutral answer or fall back to ShellServices. Plain
 * queries use the store or the document services only if they are there already, while opening and
 * importing ask for the instance itself. The constructor and initializeClouds() hand callbacks and
 * pointers to shared objects, and the destructor takes back those that lead into this object. An
 * import reads the file under a size cap and passes the bytes through MindMapImporter into the
 * store.
 */
#include "app/application_services.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

#include "app/clouds/webdav_authorization_controller.h"
#include "app/history_list.h"
#include "app/menus/application_commands.h"
#include "app/qvr_document_controller.h"
#include "clouds/dropbox/dropbox.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/webdav/next_cloud.h"
#include "clouds/webdav/nutstore.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "explorers/gdrive/google_drive_explorer.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/mind_map_importer.h"
#include "formats/ui/pdf_preview_manager.h"
#include "clouds/onedrive/onedrive.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/cleanup_local_images_process.h"
#include "store/cloud/cloud_network_status.h"
#include "store/document_panels.h"
#include "store/document_services.h"
#include "store/document_url_cache.h"
#include "store/getting_started_mind_map_creator.h"
#include "store/icloud_provider.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_import_target.h"
#include "store/network_controller.h"
#include "store/templates_manager.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "explorers/webdav/webdav_explorer.h"

namespace quorvix {

namespace {

// The Files provider's panels as the desktop's file dialogs.
class FileDialogPanels : public DocumentPanels {
public:
    QString chooseNewMapFile(const QString &title, const QString &directory,
                             const QString &proposedName) override {
        QFileDialog panel(QApplication::activeWindow(), title, directory, QStringLiteral("*.qvrx"));
        panel.setAcceptMode(QFileDialog::AcceptSave);
        // The panel adds the extension to a name typed without it before it
        // asks about replacing a file of that name.
        panel.setDefaultSuffix(QStringLiteral("qvrx"));
        panel.selectFile(proposedName);
        // An empty string means that no file was chosen.
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return QString();
        return panel.selectedFiles().first();
    }
    QString chooseFile(const QString &title, const QStringList &extensions) override {
        QStringList patterns;
        // The extensions "png" and "jpg" become the single filter "*.png *.jpg"; an empty list
        // gives an empty filter, which shows all files.
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(),
                                            patterns.join(QLatin1Char(' ')));
    }
};

// Asks before a cloud account is disconnected.
bool confirmDisconnection(const QString &message, const QString &informative, const QString &button) {
    QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setInformativeText(informative);
    // Plain text keeps characters such as "<" in a message visible instead of reading them as
    // markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *confirm = box.addButton(button, QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    // Cancel is the default, so pressing Enter without reading does not disconnect the account.
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // Escape and closing the window count as Cancel, so only a click on the named button answers
    // true.
    return box.clickedButton() == confirm;
}

// The question when an imported map's GUID is already in the store.
ImportConflictChoice askImportConflict(const QString &) {
    // The GUID is not shown to the user, which is why the parameter has no name.
    QMessageBox box(QMessageBox::Warning, QString(),
                    localizedString(QStringLiteral("import_resolution_dialog_title")), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("importConflictAlert"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(localizedString(QStringLiteral("import_resolution_dialog_message")));
    QPushButton *overwrite = box.addButton(
        localizedString(QStringLiteral("import_resolution_dialog_overwrite")), QMessageBox::AcceptRole);
    QPushButton *importNew = box.addButton(
        localizedString(QStringLiteral("import_resolution_dialog_importnew")), QMessageBox::ActionRole);
    ApplicationCommands::addCancelButton(box);
    box.setDefaultButton(overwrite);
    box.exec();
    if (box.clickedButton() == overwrite)
        return ImportConflictChoice::Overwrite;
    if (box.clickedButton() == importNew)
        return ImportConflictChoice::ImportNew;
    // Anything but the two buttons above counts as Cancel, including closing the box.
    return ImportConflictChoice::Cancel;
}

} // namespace

// The resolver is set on MindMapImporter as a whole, not for one import, so every conflict the
// importer asks about while this object lives comes here.
ApplicationServices::ApplicationServices() : m_panels(std::make_unique<FileDialogPanels>()) {
    MindMapImporter::setConflictResolver([this](const QString &guid) {
        const ImportConflictChoice choice = askImportConflict(guid);
        // Remembered because importDocument() sees only an empty GUID afterwards and needs this to
        // tell a cancelled question from a failed conversion.
        m_importCancelled = choice == ImportConflictChoice::Cancel;
        return choice;
    });
}

ApplicationServices::~ApplicationServices() {
    // The resolver captures this object, so it must be withdrawn before the object goes.
    MindMapImporter::setConflictResolver(nullptr);
    // The services hold a plain pointer to the panels. It is cleared here, while m_panels still
    // exists, since members are destroyed after this body. Asking for the existing instance avoids
    // making the services just to clear it.
    if (DocumentServices *services = DocumentServices::existingInstance())
        services->setPanels(nullptr);
}

QString ApplicationServices::dataRootDirectory() const {
    return AppPaths::instance().quorvixStoreRootPath();
}

QString ApplicationServices::localStoreDirectory() const {
    return AppPaths::instance().documentsDirectory();
}

void ApplicationServices::openLocalStore() {
    // The returned store is not needed here; the call is made so that the store exists from now
    // on.
    if (!dataRootDirectory().isEmpty())
        MindMapStore::mindMapStoreInstance();
}

void ApplicationServices::initializeClouds() {
    // The panels are only lent: m_panels keeps the ownership and the destructor takes the pointer
    // back.
    if (!dataRootDirectory().isEmpty())
        DocumentServices::instance().setPanels(m_panels.get());
    ICloudProvider::initializeProvider();
    // The cloud services hear the network status through the controller.
    CloudNetworkStatus::shared().setAvailabilityCheck([] { return NetworkController::networkAvailable(); });
    // Static, so the relay is connected once per process even when this method runs again or on
    // another instance; a second connection would report each change twice.
    static bool relayed = false;
    if (!relayed) {
        relayed = true;
        // Sender and context are both the controller, and the lambda captures nothing, so the
        // connection does not depend on this object's lifetime.
        QObject::connect(&NetworkController::instance(), &NetworkController::onlineStateChanged,
                         &NetworkController::instance(),
                         [](bool online) { CloudNetworkStatus::shared().notifyOnlineStateChanged(online); });
    }
    // The steps above also run without a data root; the accounts and explorers below need one.
    if (dataRootDirectory().isEmpty())
        return;
    // A finished sign-in brings the application's windows to the front.
    const auto activate = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // Dialogs, menus and hidden windows are top-level widgets too, so only visible main
            // windows are raised.
            if (window->isVisible() && qobject_cast<QMainWindow *>(window)) {
                window->raise();
                window->activateWindow();
            }
        }
    };
    Dropbox *dropbox = Dropbox::instance();
    // The handler captures nothing, so the same copyable lambda can serve several services and may
    // outlive this call.
    dropbox->setActivationHandler(activate);
    dropbox->setConfirmationHandler(&confirmDisconnection);
    Dropbox::setPdfLinkHandler([](const QString &link) { return PdfPreviewManager::openPdfLink(link); });
    // The folder preloader starts with the folders of the maps shown most recently.
    Dropbox::setRecentMapsSource([] {
        // Each pair holds the provider first and the map second, in the order in which the history
        // list returns its points.
        QList<std::pair<QString, QString>> maps;
        for (const HistoryPointPtr &point : RecentHistoryList::instance().validate(true))
            maps.append({point->provider(), point->mindMap()});
        return maps;
    });
    OneDrive *oneDrive = OneDrive::instance();
    oneDrive->setActivationHandler(activate);
    oneDrive->setConfirmationHandler(&confirmDisconnection);
    OneDrive::setPdfLinkHandler([](const QString &link) { return PdfPreviewManager::openPdfLink(link); });
    // The WebDAV services ask through the application's dialogs.
    static WebDAVDialogPrompt webDAVPrompt;
    // The prompt is passed by address, so it is static and still exists when a service asks long
    // after this method has returned.
    WebDAVCloud::setConnectPrompt(&webDAVPrompt);
    WebDAVCloud::setPdfLinkHandler([](const QString &link) { return PdfPreviewManager::openPdfLink(link); });
    NextCloud::instance()->setConfirmationHandler(&confirmDisconnection);
    Nutstore::instance()->setConfirmationHandler(&confirmDisconnection);
    // Their panes in the sidebar and the picker.
    ExplorerBrowserController::registerExplorerFactory(
        ProviderType::Nextcloud, [](int mode) -> MindMapExplorerBase * { return new NextCloudExplorer(mode); });
    ExplorerBrowserController::registerExplorerFactory(
        ProviderType::Nutstore, [](int mode) -> MindMapExplorerBase * { return new NutstoreExplorer(mode); });
    GDrive *gdrive = GDrive::instance();
    GDrive::setPdfLinkHandler([](const QString &link) { return PdfPreviewManager::openPdfLink(link); });
    ExplorerBrowserController::registerExplorerFactory(
        ProviderType::GoogleDrive, [](int mode) -> MindMapExplorerBase * { return new GoogleDriveExplorer(mode); });
    gdrive->authHelper()->setActivationHandler(activate);
    gdrive->setConfirmationHandler(&confirmDisconnection);
    // This alert only informs: it has a single button and passes no answer back to the sign-in.
    gdrive->authHelper()->setAlertHandler(
        [](const QString &message, const QString &informative, const QString &button) {
            QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::NoButton,
                            QApplication::activeWindow());
            box.setInformativeText(informative);
            box.setTextFormat(Qt::PlainText);
            box.addButton(button, QMessageBox::AcceptRole);
            box.exec();
        });
}

void ApplicationServices::initializeTemplates() {
    if (!dataRootDirectory().isEmpty())
        TemplatesManager::instance();
}

QString ApplicationServices::importGettingStartedMindMap() {
    if (dataRootDirectory().isEmpty())
        return QString();
    return GettingStartedMindMapCreator::importGettingStartedMindMap(MindMapStore::mindMapStoreInstance());
}

int ApplicationServices::localStoreMapCount() const {
    const MindMapStore *store = MindMapStore::sharedStore();
    // A store that is not open counts as having no maps; asking does not open it.
    return store ? int(store->mindMaps().size()) : 0;
}

bool ApplicationServices::localStoreKnowsGuid(const QString &guid) const {
    const MindMapStore *store = MindMapStore::sharedStore();
    return store && store->mindMapByGuid(guid) != nullptr;
}

QString ApplicationServices::openFileWithFilesProvider(const QString &path, QuorvixError *error) {
    // Files handed over while the application starts may come before the
    // providers are made: the services are made on first use.
    if (dataRootDirectory().isEmpty())
        return ShellServices::openFileWithFilesProvider(path, error);
    // fromLocalFile() treats the whole string as a path, so a name such as "a#b.qvrx" is not cut
    // at the "#" as it would be when parsed as a URL.
    return DocumentServices::instance().openURL(QUrl::fromLocalFile(path), error);
}

namespace {

// The bytes of a file to import, never more than the conversions take; null with the reason when it
// cannot be read or is too large.
QByteArray readFileToImport(const QString &path, QString *reason) {
    const ConversionLimits &limits = ConversionLimits::current();
    // One cap serves both kinds of file, so the larger limit applies: with limits of 50 MB and 200
    // MB, anything up to 200 MB is read here.
    const qint64 cap = std::max(limits.maximumDocumentSize, limits.maximumPdfSize);
    // Checked before opening, so an oversized file is refused without reading it. A missing file
    // has size 0, passes this test and fails at open() below. The message gives the cap in whole
    // megabytes: 209715200 bytes show as 200.
    if (QFileInfo(path).size() > cap) {
        *reason = localizedString(QStringLiteral("import_file_too_large_reason")).arg(cap / (1024 * 1024));
        return QByteArray();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = localizedString(QStringLiteral("filer_read_error")) + QStringLiteral(": ") + file.errorString();
        return QByteArray();
    }
    // The size may have changed since the check, so the read is bounded as well. One byte beyond
    // the cap is let through, which leaves data that is too long recognisable by its length.
    const QByteArray data = file.read(cap + 1);
    // An empty file is reported as a read error too, because callers take empty data as the sign
    // of failure.
    if (data.isEmpty())
        *reason = localizedString(QStringLiteral("filer_read_error"));
    return data;
}

} // namespace

QString ApplicationServices::importDocument(const QString &path, QuorvixError *error) {
    if (dataRootDirectory().isEmpty())
        return ShellServices::importDocument(path, error);
    QString unread;
    const QByteArray data = readFileToImport(path, &unread);
    if (data.isEmpty()) {
        // The message names the file without its folder and adds the reason found while reading.
        setLocalizedError(error, OpenFromDesktopError, "import_file_failed_error", QFileInfo(path).fileName(),
                          unread);
        return QString();
    }
    MindMapStoreImportTarget target(*MindMapStore::mindMapStoreInstance());
    QuorvixError reason;
    // The resolver runs only when there is a conflict, so a Cancel from an earlier import would
    // otherwise still be set and hide a real failure of this one.
    m_importCancelled = false;
    const QString guid = MindMapImporter::importMindMapFromData(data, path, QString(), &target, &reason);
    // Three outcomes meet here. A GUID means success; an empty GUID after Cancel, with no reason
    // set, returns quietly and leaves the caller's error alone; an empty GUID in any other case
    // goes on to report an error. A Cancel that also brings a reason is therefore reported.
    if (!guid.isEmpty() || (m_importCancelled && reason.isNull()))
        return guid;
    setError(error, importFailedError(path, reason));
    return QString();
}

bool ApplicationServices::readOutlineFile(const QString &path, OutlineFile *outline) const {
    // Only files whose extension names an outline format are looked at; the rest never is read here.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (dataRootDirectory().isEmpty() || (extension != u"mm" && extension != u"opml"))
        return false;
    QString unread;
    const QByteArray data = readFileToImport(path, &unread);
    // Unreadable or empty data gives format 0, the same as content that is not recognised. The
    // reason for the failed read is dropped, since the caller learns only yes or no.
    const int format = data.isEmpty() ? 0 : MindMapImporter::namedOutlineFormat(data, path);
    // On false the caller's outline is left untouched.
    if (!format)
        return false;
    *outline = OutlineFile{path, data, format};
    return true;
}

QString ApplicationServices::addMapForOutline() {
    if (dataRootDirectory().isEmpty())
        return QString();
    // The batch lives until the method returns, so the new map is created inside it.
    MindMapStore::UpdateBatch batch;
    const MindMapInfoItemPtr item =
        MindMapStore::mindMapStoreInstance()->createMindMapInfoItemAndAssignGuid(nullptr);
    return item ? item->guid() : QString();
}

void ApplicationServices::removeMapForOutline(const QString &guid) {
    MindMapStore *store = MindMapStore::sharedStore();
    // Does nothing when the store is not open or does not know the GUID, so it can be called for a
    // map that is already gone.
    if (const MindMapInfoItemPtr item = store ? store->mindMapByGuid(guid) : nullptr)
        store->deleteMindMap(item.get());
}

QStringList ApplicationServices::recentFiles() const {
    QStringList paths;
    // Before the document services are made the list is empty; asking for it does not make them.
    if (const DocumentServices *services = DocumentServices::existingInstance()) {
        // Paths follow the order of the cache. An entry whose URL is not a local file gives an
        // empty string.
        for (const DocumentURLCacheItemPtr &item : services->urlCache()->items())
            paths << item->url().toLocalFile();
    }
    return paths;
}

void ApplicationServices::forgetRecentFile(const QString &path) {
    DocumentServices *services = DocumentServices::existingInstance();
    if (!services)
        return;
    DocumentURLCache *cache = services->urlCache();
    for (const DocumentURLCacheItemPtr &item : cache->items()) {
        // Compared with the same conversion recentFiles() uses, so a path taken from that list
        // matches exactly, including upper and lower case.
        if (item->url().toLocalFile() == path) {
            // The entry is removed by its map id, and the loop ends at once so that it never goes
            // on over a list that has just changed. Only the first match is removed.
            cache->remove(item->mindMapId());
            return;
        }
    }
}

void ApplicationServices::systemDidWake() {
    NetworkController::networkAvailable();
}

std::shared_ptr<TerminationProcess> ApplicationServices::createCleanupLocalImagesProcess() {
    // Without an open store there is nothing to clean up, and null tells the caller that no
    // process has to run.
    if (!MindMapStore::sharedStore())
        return nullptr;
    return std::make_shared<CleanupLocalImagesProcess>();
}

bool ApplicationServices::keepLocalStoreFolders(QuorvixError *error) {
    MindMapStore *store = MindMapStore::sharedStore();
    // No store counts as success and leaves the error unset; only a failure of the store itself
    // answers false.
    return !store || store->keepFolderIndex(error);
}

void ApplicationServices::releaseLocalStore() {
    MindMapStore::releaseMindMapStoreInstance();
}

} // namespace quorvix
