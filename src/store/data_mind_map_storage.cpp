/*
 * Turns a map held in memory into ordinary files inside a working folder of its own. The
 * constructor obtains the folder, prepares the picture store and passes the bytes to open(), which
 * writes them directly or sends them through a container reader when they carry a zip signature.
 * The two factories are shared by all instances under one mutex and are looked up at the moment of
 * use, so they have to be installed before that.
 */
#include "store/data_mind_map_storage.h"

#include <QDir>

#include <mutex>

#include "base/data_helpers.h"
#include "platform/atomic_file.h"
#include "store/data_mind_map_provider.h"

namespace quorvix {

namespace {

// Installed once at start-up and read from the preview threads afterwards;
// the mutex keeps a late installation safe as well.
std::mutex hooksMutex;
DataMindMapStorage::ImageStoreFactory imageStoreFactory;
MapContainerReaderFactory containerReaderFactory;

} // namespace

void DataMindMapStorage::setImageStoreFactory(ImageStoreFactory factory) {
    std::lock_guard<std::mutex> guard(hooksMutex);
    imageStoreFactory = std::move(factory);
}

void DataMindMapStorage::setContainerReaderFactory(MapContainerReaderFactory factory) {
    std::lock_guard<std::mutex> guard(hooksMutex);
    containerReaderFactory = std::move(factory);
}

DataMindMapStorage::DataMindMapStorage(const QByteArray &data, DataMindMapProvider *provider) {
    if (!provider)
        provider = DataMindMapProvider::instance();
    if (provider)
        m_cacheDirectory = provider->createCacheDirectory();
    if (!m_cacheDirectory.isEmpty()) {
        const QString images = QDir(m_cacheDirectory).filePath(QStringLiteral("images"));
        if (QDir().mkpath(images)) {
            // The factory is copied under the lock and called after its release, so a slow
            // factory, or one that installs hooks itself, does not block or deadlock on the mutex.
            ImageStoreFactory factory;
            {
                std::lock_guard<std::mutex> guard(hooksMutex);
                factory = imageStoreFactory;
            }
            if (factory)
                m_imageStore = factory(images);
        }
    }
    open(data);
}

DataMindMapStorage::~DataMindMapStorage() {
    close();
    m_cacheDirectory.clear();
}

QString DataMindMapStorage::cacheMindMapFileName() const {
    if (m_cacheDirectory.isEmpty())
        return QString();
    return QDir(m_cacheDirectory).filePath(QStringLiteral("mindmap.xml"));
}

QUrl DataMindMapStorage::mindMapFileUrl() const {
    const QString path = cacheMindMapFileName();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

bool DataMindMapStorage::open(const QByteArray &data) {
    // Cleared first, so a failed second open does not leave the success of an earlier one
    // standing.
    m_isOpen = false;
    if (m_cacheDirectory.isEmpty())
        return false;
    if (!hasPKZIPSignature(data))
        m_isOpen = writeMindMapFile(data);
    else
        m_isOpen = openZipDocument(data);
    return m_isOpen;
}

bool DataMindMapStorage::openZipDocument(const QByteArray &data) {
    if (m_cacheDirectory.isEmpty())
        return false;
    MapContainerReaderFactory factory;
    {
        std::lock_guard<std::mutex> guard(hooksMutex);
        factory = containerReaderFactory;
    }
    if (!factory)
        return false;
    const std::unique_ptr<MapContainerReader> reader = factory(data);
    if (!reader)
        return false;
    const QByteArray xml = reader->extractMindMapDocument();
    // A container without a map document leaves no map file.
    if (xml.isNull() || !writeMindMapFile(xml))
        return false;
    // Pictures follow once the map file is written; without a picture store they are skipped and
    // the open still succeeds.
    if (m_imageStore)
        reader->importCustomImages(m_imageStore.get());
    return true;
}

// The folder path stays set after this call; the destructor clears it separately.
void DataMindMapStorage::close() {
    m_isOpen = false;
    // Only a folder of the form handed out by the provider is removed, so a
    // path set from outside can never take anything else with it.
    if (!m_cacheDirectory.isEmpty() && DataMindMapProvider::isWorkingFolderPath(m_cacheDirectory))
        QDir(m_cacheDirectory).removeRecursively();
}

bool DataMindMapStorage::writeMindMapFile(const QByteArray &xml) {
    return writeFileAtomically(cacheMindMapFileName(), xml);
}

} // namespace quorvix
