#include "store/data_mind_map_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <mutex>
#include <optional>

namespace quorvix {

namespace {

const QString storagesFolderName = QStringLiteral("storages");
// No map needs more working folders at once than this; the cap ends the search
// when the folders cannot be made at all.
constexpr long maximumWorkingFolders = 100000;

std::mutex &claimMutex() {
    static std::mutex mutex;
    return mutex;
}

std::atomic_bool cleanedUpOnce{false};
// The process-wide provider; made once and kept until the process ends.
std::atomic<DataMindMapProvider *> sharedProvider{nullptr};

QString workingFolderName(long n) {
    return QStringLiteral("qvrx_%1").arg(n);
}

// Offers the working folder names in turn, under the claim lock and with the
// providers' folder made, until take(folder, name) answers a path (an empty one
// ends the search with nothing); null when no name is taken.
template <typename Take> QString takeWorkingFolder(const QString &storages, Take take) {
    if (storages.isEmpty())
        return QString();
    std::lock_guard<std::mutex> guard(claimMutex());
    if (!QDir().mkpath(storages))
        return QString();
    const QDir dir(storages);
    for (long n = 0; n < maximumWorkingFolders; ++n)
        if (const std::optional<QString> path = take(dir, workingFolderName(n)))
            return *path;
    return QString();
}

} // namespace

DataMindMapProvider::DataMindMapProvider(const QString &cacheRootDirectory)
    : m_cacheRootDirectory(cacheRootDirectory) {
    if (!cleanedUpOnce.exchange(true))
        cleanupProvidersDirectory();
}

void DataMindMapProvider::initDataMindMapProvider(const QString &cacheRootDirectory) {
    static std::once_flag once;
    std::call_once(once, [&] { sharedProvider.store(new DataMindMapProvider(cacheRootDirectory)); });
}

DataMindMapProvider *DataMindMapProvider::instance() {
    return sharedProvider.load();
}

QString DataMindMapProvider::providerCacheRootDirectory() const {
    if (m_cacheRootDirectory.isEmpty())
        return QString();
    return QDir(m_cacheRootDirectory).filePath(storagesFolderName);
}

void DataMindMapProvider::cleanupProvidersDirectory() {
    const QString storages = providerCacheRootDirectory();
    if (!storages.isEmpty())
        QDir(storages).removeRecursively();
}

QString DataMindMapProvider::claimCacheDirectory() const {
    return takeWorkingFolder(providerCacheRootDirectory(),
                             [](const QDir &dir, const QString &name) -> std::optional<QString> {
                                 const QString path = dir.filePath(name);
                                 if (!QFileInfo::exists(path))
                                     return path;
                                 return std::nullopt;
                             });
}

QString DataMindMapProvider::createCacheDirectory() const {
    return takeWorkingFolder(providerCacheRootDirectory(),
                             [](const QDir &dir, const QString &name) -> std::optional<QString> {
                                 if (dir.exists(name))
                                     return std::nullopt;
                                 // mkdir fails when another process made the folder meanwhile: try the next.
                                 if (dir.mkdir(name))
                                     return dir.filePath(name);
                                 if (!dir.exists(name))
                                     return QString(); // the folder cannot be made at all
                                 return std::nullopt;
                             });
}

bool DataMindMapProvider::isWorkingFolderPath(const QString &path) {
    static const QRegularExpression pattern(QStringLiteral("^qvrx_[0-9]+$"));
    const QFileInfo info(path);
    return info.isAbsolute() && pattern.match(info.fileName()).hasMatch() &&
           info.dir().dirName() == storagesFolderName;
}

} // namespace quorvix
