#include "store/storage_working_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "formats/container/container_errors.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/slides_filer.h"
#include "model/custom_image_store.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "store/external_provider.h"

namespace quorvix {

StorageWorkingFolder::StorageWorkingFolder(const QString &directory) : m_directory(directory) {
    const QString images = QDir(directory).filePath(QStringLiteral("images"));
    if (!directory.isEmpty())
        QDir().mkpath(images);
    m_imageStore = std::make_shared<CustomImageStore>(images);
}

StorageWorkingFolder::~StorageWorkingFolder() = default;

WorkingFolderStorage::WorkingFolderStorage(MindMapProvider *provider, const QString &storageId,
                                           const QString &cacheDirectory)
    : MindMapStorage(provider, storageId), m_cacheDirectory(cacheDirectory),
      m_cache(std::make_unique<StorageWorkingFolder>(cacheDirectory)) {}

WorkingFolderStorage::~WorkingFolderStorage() = default;

bool WorkingFolderStorage::reopen() {
    return !isOpen() || unpackFile();
}

bool WorkingFolderStorage::unpackData(const QByteArray &data) {
    m_openFailure = QuorvixError();
    return m_cache->open(data, &m_openFailure);
}

void WorkingFolderStorage::close() {
    const bool wasOpen = isOpen();
    MindMapStorage::close();
    if (wasOpen && ExternalProvider::isWorkingFolderPath(m_cacheDirectory))
        QDir(m_cacheDirectory).removeRecursively();
}

QString StorageWorkingFolder::mindMapFileName() const {
    return m_directory.isEmpty() ? QString() : QDir(m_directory).filePath(QStringLiteral("mindmap.xml"));
}

QString StorageWorkingFolder::slidesFileName() const {
    return m_directory.isEmpty() ? QString() : QDir(m_directory).filePath(QStringLiteral("slides.xml"));
}

bool StorageWorkingFolder::open(const QByteArray &data, QuorvixError *error) {
    if (data.isEmpty()) {
        setContainerError(error, ContainerErrorNoData, "container_error_no_data");
        return false;
    }
    // The files unpacked here copy the map's own file, and a new run empties
    // the working folders before it uses any: they need not reach the disk.
    if (!hasPKZIPSignature(data))
        return writeContainerFile(mindMapFileName(), data, error, false);

    // Everything is checked before a file is written, so a damaged or crafted
    // container leaves no map behind.
    QvrxArchiveReader reader(data, error);
    if (!reader.isValid())
        return false;
    const QByteArray xml = reader.extractMindMapDocument(error);
    if (xml.isNull())
        return false;
    QuorvixError slidesError;
    const QByteArray slides = reader.extractSlidesDocument(&slidesError);
    if (slides.isNull() && slidesError.code != ArchiveErrorNotFound) {
        setError(error, slidesError);
        return false;
    }
    QuorvixError pictureError;
    reader.importCustomImages(m_imageStore.get(), &pictureError);
    if (!pictureError.isNull()) {
        setError(error, pictureError);
        return false;
    }
    if (!writeContainerFile(mindMapFileName(), xml, error, false))
        return false;
    if (!slides.isNull())
        return writeContainerFile(slidesFileName(), slides, error, false);
    QFile::remove(slidesFileName());
    return true;
}

QByteArray StorageWorkingFolder::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    if (!mindMap) {
        setContainerError(error, ContainerErrorNoData, "container_error_no_data");
        return QByteArray();
    }
    mindMap->assertIdentity(mindMap->documentInformation().loadedGuid());
    // The working copy is written while the document is being made (without a
    // flush, as when unpacking); the container takes the bytes.
    QByteArray xml;
    if (!writeContainerMindMapFile(mindMapFileName(), mindMap, &xml, error))
        return QByteArray();
    QByteArray slidesData;
    if (slides && slides->count() > 0) {
        slidesData = SlidesFiler::slidesDocumentData(slides);
        if (slidesData.isEmpty() || !writeContainerFile(slidesFileName(), slidesData, error, false))
            return QByteArray();
    } else {
        QFile::remove(slidesFileName());
    }

    // Pictures the map shows from another store are brought into the folder first.
    const QSet<QString> hashes = m_imageStore->gatherImagesOf(*mindMap);

    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(xml);
    if (!slidesData.isEmpty())
        writer.addSlidesDocumentData(slidesData);
    writer.addCustomImages(hashes, m_imageStore.get());
    return writer.getArchiveData(error);
}

} // namespace quorvix
