/*
 * Supplies the shell's default behaviour: it creates the working folders below the data root,
 * points the picture stores at them, passes cloud session calls on to the shared CloudServices
 * instance, and turns down file opening and import with a localized error. Folders travel as
 * strings, and a null string means there is no such folder. prepareSharedStores() has to run
 * before completeSharedStores(), which works on the custom icon store that the first one sets up.
 */
#include "app/shell_services.h"

#include <QDir>
#include <QFileInfo>

#include "model/custom_image_store.h"
#include "model/image_store_paths.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_services.h"
#include "store/termination_process.h"
#include "styles/custom_style_sheet.h"

namespace quorvix {

QString ShellServices::dataRootDirectory() const {
    // The same root the local store and the picture stores use.
    return ImageStorePaths::dataRoot();
}

namespace {

// Makes the folder on demand, parents included; one that already exists counts as success, so
// repeated calls are fine. Null means no root or a folder that could not be made.
QString subFolder(const QString &root, const QString &name) {
    // An empty QDir path means the current directory, so without this test the folder would appear
    // wherever the program was started.
    if (root.isEmpty())
        return QString();
    const QString path = QDir(root).filePath(name);
    return QDir().mkpath(path) ? path : QString();
}

} // namespace

QString ShellServices::appSupportDirectory() const {
    return subFolder(dataRootDirectory(), QStringLiteral("AppSupport"));
}

QString ShellServices::recoveryDirectory() const {
    return subFolder(dataRootDirectory(), QStringLiteral("Recovered Maps"));
}

void ShellServices::prepareSharedStores() {
    // The picture stores in the map library's folder, where the local store keeps them.
    const QString root = dataRootDirectory();
    // Tested here too: joined to an empty root, the library path would be relative but not empty,
    // and would pass the test in subFolder().
    if (root.isEmpty())
        return;
    const QString library = QDir(root).filePath(QStringLiteral("Mind Maps"));
    // The library folder needs no step of its own, as making "Images" creates it as the parent.
    CustomImageStore::initLocalImageStore(subFolder(library, QStringLiteral("Images")));
    CustomImageStore::initCustomIconStore(subFolder(library, QStringLiteral("Custom Icons")), false);
    CustomImageStore::initClipboardImageStore(subFolder(library, QStringLiteral("Clipboard")));
    // The user's own style sheets are files beside the maps; each run lists them again.
    CustomStyleSheet::loadCustomStylesFromDirectory(library);
}

void ShellServices::completeSharedStores() {
    if (!dataRootDirectory().isEmpty())
        if (const std::shared_ptr<CustomImageStore> icons = CustomImageStore::customIconStore())
            icons->checkDefaultCustomIcons();
}

void ShellServices::initiateCloudSessions() {
    CloudServices::instance().initiateSessions();
}

QList<std::shared_ptr<TerminationProcess>> ShellServices::startCloudTerminationProcesses() {
    return CloudServices::instance().startTerminationProcesses();
}

void ShellServices::terminateCloudSessions() {
    CloudServices::instance().terminateSessions();
}

QString ShellServices::openFileWithFilesProvider(const QString &path, QuorvixError *error) {
    setLocalizedError(error, FileOpeningUnavailableError, "open_file_unavailable_error", path,
                      localizedString(QStringLiteral("open_file_unavailable_reason")));
    return QString();
}

// A null reason gives the general conversion text. Otherwise the description is used, with the
// failure reason on a second line if there is one: "Bad file" and "No root" become "Bad file\nNo
// root". The message shows just the file name, "plan.mm" for "/tmp/plan.mm".
QuorvixError importFailedError(const QString &path, const QuorvixError &reason) {
    const QString because =
        reason.isNull() ? localizedString(QStringLiteral("error_unable_to_convert_to_native_mind_map"))
        : reason.failureReason.isEmpty() ? reason.description
                                         : reason.description + QLatin1Char('\n') + reason.failureReason;
    return localizedError(OpenFromDesktopError, "import_file_failed_error", QFileInfo(path).fileName(), because);
}

// Shares its error code and message with openFileWithFilesProvider(); the reason text is what
// tells the two apart.
QString ShellServices::importDocument(const QString &path, QuorvixError *error) {
    setLocalizedError(error, FileOpeningUnavailableError, "open_file_unavailable_error", path,
                      localizedString(QStringLiteral("import_file_unavailable_reason")));
    return QString();
}

} // namespace quorvix
