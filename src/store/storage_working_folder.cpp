#include "store/storage_working_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/data_helpers.h"
#include "formats/container/container_errors.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/qvrx_mind_map_writer.h"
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
    return !isOpen() || unpack();
}

bool WorkingFolderStorage::unpack() {
    m_openError = QuorvixError();
    return unpackFile(&m_openError);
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
    // A damaged picture costs the map that picture alone: the map opens without it and the user
    // is told, as for a map unpacked anywhere else.
    reader.importCustomImagesReportingSkipped(m_imageStore.get());
    if (!writeContainerFile(mindMapFileName(), xml, error, false))
        return false;
    if (!slides.isNull())
        return writeContainerFile(slidesFileName(), slides, error, false);
    QFile::remove(slidesFileName());
    return true;
}

namespace {

// A file of the working copy that could not be written (the disk under the working folder full
// or read-only) costs the save nothing: the container is made from the bytes all the same, and
// the older copy goes, so that nothing reads it as the map saved. A folder gone (and the pictures
// in it with it), or a copy that cannot be removed, fails the save with the write's reason.
bool dropUnwrittenCopy(const QString &folder, const QString &path, const QuorvixError &writeError,
                       QuorvixError *error) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && (!QFile::exists(path) || QFile::remove(path)))
        return true;
    setError(error, writeError);
    return false;
}

} // namespace

QByteArray StorageWorkingFolder::commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) {
    if (!mindMap) {
        setContainerError(error, ContainerErrorNoData, "container_error_no_data");
        return QByteArray();
    }
    mindMap->assertIdentity(mindMap->documentInformation().loadedGuid());
    // The working copy is written while the document is being made (without a
    // flush, as when unpacking); the container takes the bytes.
    QByteArray xml;
    QuorvixError copyError;
    if (!writeContainerMindMapFile(mindMapFileName(), mindMap, &xml, &copyError)) {
        // A map showing pictures of another store has them copied into the folder first, which
        // the same disk would refuse: the container would go without them.
        const bool picturesElsewhere = mindMap->imageStore().get() != m_imageStore.get();
        if (picturesElsewhere || !dropUnwrittenCopy(m_directory, mindMapFileName(), copyError, error)) {
            setError(error, copyError);
            return QByteArray();
        }
        xml.clear();
        const bool made = QvrxMindMapWriter::writeMindMap(mindMap, [&xml](const QByteArray &piece) {
            xml += piece;
            return true;
        });
        if (!made || xml.isEmpty()) {
            setError(error, copyError);
            return QByteArray();
        }
    }
    QByteArray slidesData;
    if (slides && slides->count() > 0) {
        slidesData = SlidesFiler::slidesDocumentData(slides);
        if (slidesData.isEmpty())
            return QByteArray();
        if (!writeContainerFile(slidesFileName(), slidesData, &copyError, false) &&
            !dropUnwrittenCopy(m_directory, slidesFileName(), copyError, error))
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
