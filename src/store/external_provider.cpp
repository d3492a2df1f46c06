/*
 * Turns file ids into paths below a provider's cache root and hands out numbered working folders
 * below a second root that all providers share. The lookups by id go through
 * cacheFilePathForFileId(), which answers null for an id that leaves the cache. The working-folder
 * functions are static and share an override path, a mutex and a once-per-run flag: constructing a
 * provider or asking for a folder first empties the shared root if this run has not done so yet.
 */
#include "store/external_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <mutex>

#include "base/data_helpers.h"
#include "base/file_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "store/app_paths.h"
#include "store/external_mind_map_storage.h"

namespace quorvix {

namespace {

// No map needs more working folders at once than this; the cap ends the
// search when folders cannot be made at all.
constexpr long maximumWorkingFolders = 100000;

// Guards the override path and, in createCacheDirectory(), the search for a free folder. It is not
// recursive, so providerCacheRootDirectory(), which locks it too, must be called before it is
// held.
std::mutex &rootMutex() {
    static std::mutex mutex;
    return mutex;
}

QString &rootOverride() {
    static QString root;
    return root;
}

std::atomic_bool cleanedUpThisRun{false};

QString workingFolderName(long n) {
    return QStringLiteral("qvrx_%1").arg(n);
}

// An empty path stays empty. With a separator added it would become "/", the root of the file
// system, and cacheFilePathForFileId() could no longer tell that there is no cache root.
QString withTrailingSeparator(const QString &path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

// The path with every link resolved as far as it exists: the canonical form of
// its deepest existing ancestor followed by the parts that do not exist yet.
QString resolvedPath(const QString &path) {
    // Example: for "/cache/a/new/x.qvrx", where "a" links to "/data" and "new" does not exist, the
    // loop moves "x.qvrx" and then "new" into `missing`, stops at "/cache/a", and the result is
    // "/data/new/x.qvrx". canonicalFilePath() answers an empty string for a path that does not
    // exist, hence the walk upwards.
    QString existing = QDir::cleanPath(path);
    QStringList missing;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // No existing ancestor was found below the top, or a relative path ran out of separators;
        // the cleaned path is then used without resolving links.
        if (slash <= 0)
            return QDir::cleanPath(path);
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return QDir::cleanPath(path);
    return missing.isEmpty() ? canonical : canonical + QLatin1Char('/') + missing.join(QLatin1Char('/'));
}

bool isInsideFolder(const QString &path, const QString &folder) {
    const QString root = resolvedPath(folder);
    const QString resolved = resolvedPath(path);
    // The separator keeps a sibling with the same beginning out: "/cache/ab" starts with
    // "/cache/a" but not with "/cache/a/".
    return resolved == root || resolved.startsWith(withTrailingSeparator(root));
}

void ensureCleanedUp() {
    if (!cleanedUpThisRun.load())
        ExternalProvider::cleanupProvidersDirectory();
}

} // namespace

ExternalProvider::ExternalProvider(ProviderType type, const QString &rootDirectory)
    : MindMapProvider(type), m_rootDirectory(withTrailingSeparator(rootDirectory)) {
    ensureCleanedUp();
}

ExternalProvider::~ExternalProvider() {
    // The storages close while the provider is still whole.
    disposeAllStorages();
}

void ExternalProvider::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    enabledChanged();
}

ProviderCapabilities ExternalProvider::capabilities() const {
    return ProviderCapability::ExportIntoProvider | ProviderCapability::ReceivesCopies |
           ProviderCapability::MapLinks | ProviderCapability::DocumentLinks | ProviderCapability::Pictures;
}

QString ExternalProvider::cacheFilePathForFileId(const QString &fileId) const {
    if (fileId.isEmpty())
        return m_rootDirectory;
    QString id = fileId;
    // Separators are unified before the checks below, so that "a\..\b" is split into the same
    // segments as "a/../b" and is refused like it.
    id.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (id == QLatin1String("/"))
        return m_rootDirectory;
    if (id.contains(QChar(0)) || m_rootDirectory.isEmpty())
        return QString();
    if (id.startsWith(QLatin1Char('/')))
        id.remove(0, 1);
    const QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return m_rootDirectory;
    // Whole segments are compared, so a name such as "..notes" is still allowed. Empty segments
    // are already gone: "a//b.qvrx" gives the same path as "a/b.qvrx".
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
    }
    // The file system compares names in decomposed form.
    const QString path =
        m_rootDirectory + parts.join(QLatin1Char('/')).normalized(QString::NormalizationForm_D);
    // The segment check cannot see links. This one resolves the part of the path that exists, so
    // an id that passes through a link to a folder elsewhere gets null.
    if (!isInsideFolder(path, m_rootDirectory))
        return QString();
    return path;
}

std::shared_ptr<MindMapListInfo> ExternalProvider::getMindMapListInfo(const QString &fileId) {
    QString folder;
    // "work/plan.qvrx" gives the title "plan" and the folder "work"; an id without a slash gives a
    // null folder.
    const qsizetype slash = fileId.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        folder = fileId.left(slash);
    return MindMapListInfo::infoWithTitle(QFileInfo(fileId).completeBaseName(), folder);
}

bool ExternalProvider::isValidMapId(const QString &fileId) const {
    return !fileId.isEmpty();
}

QList<std::shared_ptr<ExternalMindMapStorage>> ExternalProvider::externalStorages() const {
    return storagesOf<ExternalMindMapStorage>();
}

void ExternalProvider::validateOpenStorages() {
    // The list holds shared pointers of its own, so a storage disposed of in the loop stays alive
    // until the function returns, and the indexes stay valid.
    const QList<std::shared_ptr<ExternalMindMapStorage>> open = externalStorages();
    for (qsizetype i = open.size() - 1; i >= 0; --i) {
        if (!QFileInfo::exists(open.at(i)->fileName()))
            open.at(i)->dispose();
    }
}

void ExternalProvider::dropStorages() {
    disposeAllStorages();
}

void ExternalProvider::fileExternallyChanged(const QString &path) {
    for (const auto &storage : externalStorages())
        storage->fileExternallyChanged(path);
}

QUrl ExternalProvider::getSourceFileURL(const QString &fileId) const {
    const QString path = cacheFilePathForFileId(fileId);
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

MindMapStoragePtr ExternalProvider::createTempStorage(const QString &fileId) {
    (void)fileId;
    return nullptr;
}

QString ExternalProvider::createNewMindMapInFolder(const QString &folderId, const QString &templateFile,
                                                   const QString &title) {
    const std::optional<QByteArray> data = newMindMapData(templateFile, title);
    // A missing or empty template result ends here, so the overload that stores the data is never
    // called from here with nothing to store.
    if (!data || data->isEmpty())
        return QString();
    return createNewMindMapInFolder(folderId, title, *data);
}

QString ExternalProvider::createNewMindMapInFolder(const QString &folderId, const QString &title,
                                                   const QByteArray &data) {
    (void)folderId;
    (void)title;
    (void)data;
    // A provider that can create maps overrides this overload; the template version above reaches
    // it through the virtual call.
    return QString();
}

QByteArray ExternalProvider::getMindMapXmlScanData(const QString &fileId) {
    const QString path = cacheFilePathForFileId(fileId);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray data = file.readAll();
    // Bytes without the ZIP signature are taken as a bare map document and returned unchanged;
    // only a container goes through the archive reader.
    if (!hasPKZIPSignature(data))
        return data;
    QvrxArchiveReader reader(data);
    return reader.extractMindMapDocument();
}

// ---- working folders ------------------------------------------------------

QString ExternalProvider::providerCacheRootDirectory() {
    QString root;
    {
        // The lock covers just the copy of the override and is released before the path lookup and
        // mkpath() below.
        std::lock_guard<std::mutex> guard(rootMutex());
        root = rootOverride();
    }
    if (root.isEmpty()) {
        const QString providers = AppPaths::instance().quorvixStoreSubDirPath(QStringLiteral("providers"));
        if (providers.isEmpty())
            return QString();
        root = QDir(providers).filePath(QStringLiteral("storages"));
    }
    // mkpath() also succeeds when the folder already exists, so a null answer means that the root
    // could not be made.
    return QDir().mkpath(root) ? root : QString();
}

void ExternalProvider::setProviderCacheRootDirectory(const QString &directory) {
    std::lock_guard<std::mutex> guard(rootMutex());
    // The path is stored absolute, so a later change of the current directory does not move the
    // root. An empty argument brings back the default below the data root.
    rootOverride() = directory.isEmpty() ? QString() : QDir::cleanPath(QDir(directory).absolutePath());
}

void ExternalProvider::cleanupProvidersDirectory() {
    // The flag is set before the root is looked up, so a run without a root counts as done too:
    // ensureCleanedUp() will not empty a root that turns up later, when working folders may be in
    // use.
    cleanedUpThisRun.store(true);
    const QString root = providerCacheRootDirectory();
    if (root.isEmpty())
        return;
    // The folder itself stays; everything in it goes (links are removed, never followed).
    const QDir dir(root);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // isDir() also answers true for a link to a folder, so links are sorted out first;
        // otherwise removeRecursively() would be called on the link's path.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

// Nothing is reserved here: two calls with no folder made in between answer the same path.
// createCacheDirectory() searches and makes the folder under one lock.
QString ExternalProvider::claimCacheDirectory() {
    ensureCleanedUp();
    const QString root = providerCacheRootDirectory();
    if (root.isEmpty())
        return QString();
    const QDir dir(root);
    for (long n = 0; n < maximumWorkingFolders; ++n) {
        const QString path = dir.filePath(workingFolderName(n));
        if (!somethingExistsAt(path))
            return path;
    }
    return QString();
}

QString ExternalProvider::createCacheDirectory() {
    ensureCleanedUp();
    const QString root = providerCacheRootDirectory();
    if (root.isEmpty())
        return QString();
    // Taken only after providerCacheRootDirectory() has returned, since that function locks the
    // same mutex. Within this process it keeps two callers from trying the same name at once.
    std::lock_guard<std::mutex> guard(rootMutex());
    const QDir dir(root);
    // The lowest free number wins: with "qvrx_0" and "qvrx_2" present, "qvrx_1" is made. Numbers
    // of deleted folders are therefore used again.
    for (long n = 0; n < maximumWorkingFolders; ++n) {
        const QString name = workingFolderName(n);
        if (somethingExistsAt(dir.filePath(name)))
            continue;
        // mkdir fails when someone made the folder meanwhile: try the next.
        if (dir.mkdir(name))
            return dir.filePath(name);
        // mkdir() failed and the folder is still not there, so no one else made it: the root does
        // not accept new folders, and trying the remaining numbers would be pointless.
        if (!dir.exists(name))
            return QString();
    }
    return QString();
}

bool ExternalProvider::isWorkingFolderPath(const QString &path) {
    static const QRegularExpression pattern(QStringLiteral("^qvrx_[0-9]+$"));
    const QFileInfo info(path);
    // The whole last name must fit: "qvrx_12" passes, "qvrx_" and "qvrx_1a" do not. A link is
    // refused even when its name fits, because its contents lie elsewhere.
    if (!info.isAbsolute() || info.isSymLink() || !pattern.match(info.fileName()).hasMatch())
        return false;
    const QString root = providerCacheRootDirectory();
    if (root.isEmpty())
        return false;
    // Both sides are canonical, so a root reached through a link still compares equal. Only direct
    // children pass: the parent of "qvrx_1/qvrx_2" is "qvrx_1", not the root. The empty check
    // stops two paths that do not exist from matching as equal empty strings.
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QFileInfo(root).canonicalFilePath();
}

} // namespace quorvix
