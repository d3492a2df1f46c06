/*
 * Stands in for the app's map stores, window host and shell services with versions that keep maps
 * as plain XML files in a folder a test chooses. A storage holds no document of its own: it asks
 * its provider for the file of its id and reads or writes that file on each call. What tests
 * inspect or steer, such as retitled names, commit logs and forced failures, is held in memory on
 * the provider, host or services object. The services create their providers on first need and
 * register them ahead of others with the same id.
 */
#include "app_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "formats/container/qvrx_archive_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/document/slides_filer.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/notification_center.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_providers.h"
#include "store/termination_process.h"

namespace quorvix::test {

// Builds the map with the real model and serialises it, so the bytes have the form that
// commitMindMap writes and themeTextOf can read back. Each child text becomes a direct child of
// the central theme, in list order.
QByteArray mapDocumentWithTexts(const QString &themeText, const QStringList &childTexts) {
    MindMap map;
    map.setEnabled(true);
    MindMapNode *theme = map.internalAddCentralTheme(themeText);
    for (const QString &text : childTexts)
        map.internalAddChildNode(theme)->setText(text, TextFormatPlain);
    return map.dataOfType(MindMapFormatXml);
}

namespace {

// QSaveFile writes to a temporary file that replaces the target only on commit. A failed open or a
// short write returns before that, leaving an earlier map under this path intact.
bool saveWhole(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// An empty result can mean an unreadable document, a map without a central theme or a theme with
// no text; callers cannot tell these apart.
QString themeTextOf(const QByteArray &xml) {
    MindMap map;
    if (!map.readFromData(xml, QString(), MindMapFormatXml))
        return QString();
    MindMapNode *theme = map.mainCentralTheme();
    return theme ? theme->text() : QString();
}

} // namespace

// ---- storage ---------------------------------------------------------------

FileTestStorage::FileTestStorage(FileTestProvider *provider, const QString &id)
    : MindMapStorage(provider, id) {}

// The constructor takes only a FileTestProvider, which makes the static cast valid. A null
// provider stays null through the cast, so callers check the result.
FileTestProvider *FileTestStorage::fileProvider() const {
    return static_cast<FileTestProvider *>(provider());
}

// Falls back in steps: a title noted by centralThemeChanged, then the theme text in the file, then
// the id. A map "new-1" whose theme is still empty is therefore titled "new-1".
QString FileTestStorage::title() const {
    if (!fileProvider())
        return id();
    if (fileProvider()->retitled.contains(id()))
        return fileProvider()->retitled.value(id());
    QFile file(fileProvider()->filePath(id()));
    if (!file.open(QIODevice::ReadOnly))
        return id();
    const QString text = themeTextOf(file.readAll());
    return text.isEmpty() ? id() : text;
}

QUrl FileTestStorage::mindMapFileUrl() const {
    return fileProvider() ? QUrl::fromLocalFile(fileProvider()->filePath(id())) : QUrl();
}

QUrl FileTestStorage::getSlidesFileUrl() const {
    return fileProvider() ? QUrl::fromLocalFile(QDir(fileProvider()->folder).filePath(id() + ".slides.xml"))
                          : QUrl();
}

// Without a provider the URL is empty, the open fails on an empty file name and the result is an
// empty array, the same as for a missing file.
QByteArray FileTestStorage::getMindMapExportData() const {
    QFile file(mindMapFileUrl().toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool FileTestStorage::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    FileTestProvider *provider = fileProvider();
    // The forced failure comes before anything is written, so the file and commitLog stay as they
    // were and a test can compare them afterwards.
    if (!provider || provider->failCommits) {
        setError(error, QuorvixErrorWithDetails(9999, QStringLiteral("The test disk is full"),
                                                QStringLiteral("No space left")));
        return false;
    }
    const QByteArray xml = mindMap->dataOfType(MindMapFormatXml, error);
    // An empty serialisation counts as a failure, which keeps it from replacing the stored map.
    if (xml.isEmpty() || !saveWhole(provider->filePath(id()), xml))
        return false;
    if (slides)
        SlidesFiler::saveSlides(slides, getSlidesFileUrl());
    // Logged only once the map file is in place, so the log lists successful commits in order,
    // with an id repeated for each one.
    provider->commitLog << id();
    return true;
}

// Changes only the title shown, not the file: storedThemeText still returns the old text until a
// commit.
void FileTestStorage::centralThemeChanged(const QString &title) {
    if (fileProvider())
        fileProvider()->retitled.insert(id(), title);
}

// ---- provider -------------------------------------------------------------

FileTestProvider::FileTestProvider(ProviderType type, const QString &folder)
    : MindMapProvider(type), folder(folder) {
    QDir().mkpath(folder);
}

MindMapStoragePtr FileTestProvider::createStorage(const QString &storageId) {
    return MindMapStorage::make<FileTestStorage>(this, storageId);
}

QUrl FileTestProvider::getSourceFileURL(const QString &storageId) const {
    return storageId.isEmpty() ? QUrl() : QUrl::fromLocalFile(filePath(storageId));
}

// The empty id is ruled out first, since filePath would still make some path of it.
// getSourceFileURL, by contrast, gives a URL for a map that does not exist.
bool FileTestProvider::isValidMapId(const QString &storageId) const {
    return !storageId.isEmpty() && QFileInfo::exists(filePath(storageId));
}

std::shared_ptr<MindMapListInfo> FileTestProvider::getMindMapListInfo(const QString &storageId) {
    if (!isValidMapId(storageId))
        return nullptr;
    QFile file(filePath(storageId));
    file.open(QIODevice::ReadOnly);
    return MindMapListInfo::infoWithTitle(themeTextOf(file.readAll()), folder);
}

QString FileTestProvider::createNewMindMapWithReference(MindMapStorage *, const QString &, const QString &) {
    // As the stores make them: an empty document that asks for a first theme.
    for (int n = 1;; ++n) {
        // Takes the lowest free number: with new-1 and new-2 on disk the result is new-3. Writing
        // the file at once is what reserves the id for the next call.
        const QString id = QStringLiteral("new-%1").arg(n);
        if (!QFileInfo::exists(filePath(id))) {
            saveWhole(filePath(id), QvrxMindMapWriter::getEmptyMindMapData(QString(), QString()));
            return id;
        }
    }
}

QString FileTestProvider::addMap(const QString &id, const QString &themeText, const QStringList &childTexts) {
    saveWhole(filePath(id), mapDocumentWithTexts(themeText, childTexts));
    return id;
}

// Makes no second map; it records the bytes on disk at the time of the call. An unreadable file
// adds an empty entry, so the list size still equals the number of calls.
void FileTestProvider::duplicateMindMap(MindMapStorage *storage, const QString &) {
    QFile file(filePath(storage->id()));
    duplicated << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

// Reads the file directly and ignores retitled, so a test can tell what was saved from what
// title() shows.
QString FileTestProvider::storedThemeText(const QString &id) const {
    QFile file(filePath(id));
    return file.open(QIODevice::ReadOnly) ? themeTextOf(file.readAll()) : QString();
}

void FileTestProvider::finishInitialization() {
    // Set before the notification goes out, so an observer that checks the flag finds it true.
    initialized = true;
    NotificationCenter::defaultCenter().postNotification(MindMapProviderInitializedNotification, this);
}

// ---- registry -------------------------------------------------------------

void registerTestProvider(const std::shared_ptr<MindMapProvider> &provider) {
    // The providers the process registered once (the first window registers the clouds' and the
    // Files provider) stay, behind the test's own of the same id, which is found first.
    MindMapProviders &providers = MindMapProviders::instance();
    // Holds shared pointers, which keep these providers alive between being unregistered and
    // registered again. They are collected first so that the registry is not changed while it is
    // being walked.
    QList<std::shared_ptr<MindMapProvider>> behind;
    for (const auto &registered : providers.providers())
        if (registered != provider && registered->id() == provider->id())
            behind << registered;
    for (const auto &registered : std::as_const(behind))
        providers.unregisterProvider(registered.get());
    providers.registerProvider(provider);
    // Put back in their earlier order: with A and B registered under the id of a new T, the order
    // of registration becomes T, A, B.
    for (const auto &registered : std::as_const(behind))
        providers.registerProvider(registered);
}

ScopedProvider::ScopedProvider(std::shared_ptr<MindMapProvider> provider) : m_provider(std::move(provider)) {
    // Uses the member because the parameter has been moved from and is null by now.
    registerTestProvider(m_provider);
}

ScopedProvider::~ScopedProvider() {
    // Removes only the test's own provider; one of the same id that was put behind it is found
    // again from here on.
    MindMapProviders::instance().unregisterProvider(m_provider.get());
}

// ---- window ----------------------------------------------------------------

void RecordingWindowHost::dispose() {
    // The flag lives outside the host, so a test can read it after the deletion. The host must
    // come from new, and nothing may touch it once dispose returns.
    if (disposedFlag)
        *disposedFlag = true;
    delete this;
}

void RecordingWindowHost::showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) {
    notifications << item->title() + QLatin1Char('|') + item->message();
}

// ---- services -------------------------------------------------------------

TestShellServices::TestShellServices(const QString &dataRoot) : m_dataRoot(dataRoot) {}

QString TestShellServices::localStoreDirectory() const {
    return QDir(m_dataRoot).filePath(QStringLiteral("Mind Maps"));
}

void TestShellServices::openLocalStore() {
    // Later calls keep the first provider and its maps, and do not register it again.
    if (!local) {
        local = std::make_shared<FileTestProvider>(ProviderType::Local, localStoreDirectory());
        registerTestProvider(local);
    }
}

int TestShellServices::localStoreMapCount() const {
    return local ? int(QDir(local->folder).entryList({QStringLiteral("*.xml")}, QDir::Files).size()) : 0;
}

bool TestShellServices::localStoreKnowsGuid(const QString &guid) const {
    return local && local->isValidMapId(guid);
}

QString TestShellServices::importGettingStartedMindMap() {
    if (!local || !provideGettingStarted)
        return QString();
    return local->addMap(QStringLiteral("getting-started"), gettingStartedTitle, {QStringLiteral("Topics")});
}

QString TestShellServices::openFileWithFilesProvider(const QString &path, QuorvixError *error) {
    // The test's Files provider keeps a plain copy of the map file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QuorvixErrorWithDetails(9998, QStringLiteral("unreadable"), path));
        return QString();
    }
    QByteArray data = file.readAll();
    // "PK" opens a ZIP archive, from which the map document is taken out; other data is stored as
    // it is, without a check that it is a map.
    if (data.startsWith("PK")) {
        QvrxArchiveReader reader(data);
        data = reader.extractMindMapDocument();
    }
    // Reached only after the file was read, so a failed open leaves no Files provider registered.
    if (!files) {
        files = std::make_shared<FileTestProvider>(ProviderType::Files, QDir(m_dataRoot).filePath("Files"));
        files->caseSensitiveIds = true;
        registerTestProvider(files);
    }
    // Only the last suffix is dropped and the folder is not part of the id: /maps/plan.v2.qvrx
    // becomes "plan.v2".
    const QString id = QFileInfo(path).completeBaseName();
    saveWhole(files->filePath(id), data);
    return id;
}

QString TestShellServices::importDocument(const QString &path, QuorvixError *error) {
    // Recorded before the store check, so refused imports count too: one refusal followed by a
    // success gives the id imported-2. The file itself is not read; its name, suffix included,
    // becomes the theme text.
    imported << path;
    if (!local) {
        setError(error, QuorvixErrorWithDetails(9997, QStringLiteral("no store")));
        return QString();
    }
    return local->addMap(QStringLiteral("imported-%1").arg(imported.size()), QFileInfo(path).fileName());
}

std::shared_ptr<TerminationProcess> TestShellServices::createCleanupLocalImagesProcess() {
    ++cleanupProcessRequests;
    return cleanupProcess;
}

QList<std::shared_ptr<TerminationProcess>> TestShellServices::startCloudTerminationProcesses() {
    // The test's own processes, then those of the registered cloud services.
    return cloudProcesses + ShellServices::startCloudTerminationProcesses();
}

} // namespace quorvix::test
