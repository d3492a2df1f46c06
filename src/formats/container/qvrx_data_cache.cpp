/*
 * Moves a map document between its packed bytes and a working folder on disk. open() and
 * commitMindMap() write the files and record in _states which of them are valid; getQvrxData()
 * goes by those bits, so it needs an earlier call that set MapFileValid. Pictures pass through the
 * image store that the constructor sets up on the folder's picture subfolder. The cache root is
 * shared by the whole process behind a mutex and bounds which folders the destructor may delete.
 */
#include "formats/container/qvrx_data_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <mutex>

#include "base/data_helpers.h"
#include "formats/archive_base.h"
#include "formats/container/container_errors.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/slides_filer.h"
#include "model/custom_image_store.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"

namespace quorvix {

namespace {

const QString kMindMapFileName = QStringLiteral("mindmap.xml");
const QString kSlidesFileName = QStringLiteral("slides.xml");
const QString kImagesFolderName = QStringLiteral("images");

// A function-local static is built on first use, so a call made while other static objects are
// still being initialized finds a constructed mutex.
std::mutex &rootMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the shared string, so hold rootMutex() for as long as the reference is
// used.
QString &rootSetting() {
    static QString root;
    return root;
}

} // namespace

QString QvrxDataCache::cacheRootDirectory() {
    {
        std::lock_guard<std::mutex> guard(rootMutex());
        if (!rootSetting().isEmpty())
            return rootSetting();
    }
    // Reached only when no root was set. Without a cache location the answer is empty, and then
    // createCacheDirectory() makes nothing and isDeletableCacheDirectory() refuses.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Map Caches"));
}

void QvrxDataCache::setCacheRootDirectory(const QString &directory) {
    std::lock_guard<std::mutex> guard(rootMutex());
    // Stored absolute and cleaned, so a later change of the working directory does not move the
    // root: "a/../caches" set in /home/u becomes "/home/u/caches". An empty argument brings the
    // default location back.
    rootSetting() = directory.isEmpty() ? QString() : QDir::cleanPath(QDir(directory).absolutePath());
}

QString QvrxDataCache::createCacheDirectory() {
    const QString root = cacheRootDirectory();
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    QTemporaryDir folder(QDir(root).filePath(QStringLiteral("qvrx-XXXXXX")));
    if (!folder.isValid())
        return QString();
    folder.setAutoRemove(false); // the cache that gets the folder removes it
    return folder.path();
}

bool QvrxDataCache::isDeletableCacheDirectory(const QString &directory) {
    if (directory.isEmpty())
        return false;
    const QFileInfo info(directory);
    if (!info.isAbsolute() || info.isSymLink() || !info.isDir())
        return false;
    // Both paths have their links resolved before they are compared. canonicalFilePath() is empty
    // for a path that does not exist, so a missing root refuses the deletion.
    const QString root = QFileInfo(cacheRootDirectory()).canonicalFilePath();
    const QString folder = info.canonicalFilePath();
    if (root.isEmpty() || folder.isEmpty())
        return false;
    // The path as given must be the folder itself: no link anywhere above it
    // may lead from the root to somewhere else.
    if (QDir::cleanPath(info.absoluteFilePath()) != folder)
        return false;
    // The added slash keeps siblings out: with the root "/c/Map Caches", the folder "/c/Map
    // Caches2/x" does not match, nor does the root itself.
    return folder.startsWith(root + QLatin1Char('/')) && folder.size() > root.size() + 1;
}

QvrxDataCache::QvrxDataCache(const QString &cacheDirectory) : _cacheDirectory(cacheDirectory) {
    const QString images = QDir(cacheDirectory).filePath(kImagesFolderName);
    // mkpath() makes the missing parents too, so this also creates the working folder. An empty
    // path creates nothing on disk.
    if (!cacheDirectory.isEmpty())
        QDir().mkpath(images);
    _imageStore = std::make_shared<CustomImageStore>(images);
}

QvrxDataCache::~QvrxDataCache() {
    // Tested at release, against the folder and the root as they are set then; a folder that fails
    // the test stays on disk.
    if (isDeletableCacheDirectory(_cacheDirectory))
        QDir(_cacheDirectory).removeRecursively(); // removes links, never descends into them
}

QString QvrxDataCache::cacheMindMapFileName() const {
    // An empty answer keeps a cache without a folder from naming a "mindmap.xml" relative to the
    // current directory.
    return _cacheDirectory.isEmpty() ? QString() : QDir(_cacheDirectory).filePath(kMindMapFileName);
}

QString QvrxDataCache::cacheSlidesFileName() const {
    return _cacheDirectory.isEmpty() ? QString() : QDir(_cacheDirectory).filePath(kSlidesFileName);
}

QUrl QvrxDataCache::mindMapFileUrl() const {
    const QString path = cacheMindMapFileName();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QUrl QvrxDataCache::getSlidesFileUrl() const {
    const QString path = cacheSlidesFileName();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

bool QvrxDataCache::open(const QByteArray &data, QuorvixError *error) {
    if (data.isEmpty()) {
        setContainerError(error, ContainerErrorNoData, "container_error_no_data");
        return false;
    }
    if (hasPKZIPSignature(data))
        return openZipDocument(data, error);
    _states = 0;
    // Bare data is stored without being parsed, so MapFileValid says that the bytes were written,
    // not that they are well-formed XML.
    if (!writeContainerFile(cacheMindMapFileName(), data, error))
        return false;
    _states |= MapFileValid;
    return true;
}

bool QvrxDataCache::openZipDocument(const QByteArray &data, QuorvixError *error) {
    _states = 0;
    QvrxArchiveReader reader(data, error);
    if (!reader.isValid())
        return false;

    // Everything is checked before the map file is written, so a damaged or
    // crafted container leaves no map behind.
    QuorvixError entryError;
    const QByteArray xml = reader.extractMindMapDocument(&entryError);
    // A missing entry is allowed; any other error ends the unpacking. The test is for null, so an
    // empty but non-null result counts as present.
    if (xml.isNull() && entryError.code != ArchiveErrorNotFound) {
        setError(error, entryError);
        return false;
    }
    // Cleared so that an error left by the map entry cannot decide the outcome for the slides.
    entryError = QuorvixError();
    const QByteArray slides = reader.extractSlidesDocument(&entryError);
    if (slides.isNull() && entryError.code != ArchiveErrorNotFound) {
        setError(error, entryError);
        return false;
    }
    // A picture that is damaged or not named by its contents is left out, as the
    // map's own import does; the map opens and the user is told.
    reader.importCustomImagesReportingSkipped(_imageStore.get());

    if (!xml.isNull()) {
        if (!writeContainerFile(cacheMindMapFileName(), xml, error))
            return false;
        _states |= MapFileValid;
    }
    if (!slides.isNull()) {
        if (!writeContainerFile(cacheSlidesFileName(), slides, error))
            return false;
        _states |= SlidesFileValid;
    }
    // Set even when neither document was found: such a container ends with states 4, one with a
    // map and slides with 1 + 2 + 4 = 7.
    _states |= ImagesInPlace;
    return true;
}

bool QvrxDataCache::commitMindMap(MindMap *map, MapSlides *slides, QuorvixError *error) {
    if (!map) {
        setContainerError(error, ContainerErrorNoData, "container_error_no_data");
        return false;
    }
    map->assertIdentity(map->documentInformation().guid());
    // Cleared first, so the bits describe this commit alone. When a map no longer has slides,
    // SlidesFileValid stays off and an older slides file in the folder is not packed.
    _states = 0;
    const QByteArray xml = map->dataOfType(MindMapFormatXml, error);
    if (xml.isEmpty())
        return false;
    if (!writeContainerFile(cacheMindMapFileName(), xml, error))
        return false;
    _states |= MapFileValid;

    if (slides && slides->count() > 0) {
        if (!SlidesFiler::saveSlides(slides, getSlidesFileUrl())) {
            setContainerError(error, ContainerErrorWriteFailed, "container_error_cannot_write",
                              kSlidesFileName);
            return false;
        }
        _states |= SlidesFileValid;
    }

    // From here on getQvrxData() packs this set instead of everything the store lists.
    _imageHashes = _imageStore->gatherImagesOf(*map);
    _states |= ImagesInPlace;
    return true;
}

QByteArray QvrxDataCache::getQvrxData(QuorvixError *error) {
    if (!(_states & MapFileValid)) {
        setContainerError(error, ContainerErrorNoMapDocument, "container_error_no_map_document");
        return QByteArray();
    }
    QvrxArchiveWriter writer;
    if (_maximumArchiveSize)
        writer.setMaximumArchiveSize(_maximumArchiveSize);
    writer.addMindMapDocument(cacheMindMapFileName());
    if (_states & SlidesFileValid)
        writer.addSlidesDocument(cacheSlidesFileName());
    // A set that holds no hashes packs no pictures, whereas an unset one packs them all; the two
    // must not be merged into one case.
    if (_imageHashes)
        writer.addCustomImages(*_imageHashes, _imageStore.get());
    else
        writer.addCustomImages(_imageStore->imageHashes(), _imageStore.get());
    return writer.getArchiveData(error);
}

QByteArray QvrxDataCache::getMindMapXMLData() const {
    QFile file(cacheMindMapFileName());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray data = file.readAll();
    // A file that exists but is empty answers empty and non-null, which leaves null to mean that
    // it could not be opened.
    if (data.isNull())
        data = QByteArray("", 0);
    return data;
}

} // namespace quorvix
