/*
 * Ties one map entry of the local store to its files on disk. Paths are built on demand from the
 * store's folders, and an empty path means the item has no place there. Saves run through
 * commitMindMap(), which writes the document and then takes title, SHA-1 and picture flag from it.
 * Bytes that come from elsewhere run through synchronizeWithFileData(), which scans them and turns
 * to commitMindMap() when the file has to be rewritten. The SHA-1 and file stamp these leave
 * behind are what checkForOutsideChange() later compares the disk with.
 */
#include "store/mind_map_info_item.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "base/data_helpers.h"
#include "base/file_helpers.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/container/qvrx_data_extractor.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "layout/mind_map_painter.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/resource_images.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/editor_interfaces.h"
#include "store/local_provider.h"
#include "store/mind_map_store.h"
#include "store/mind_map_store_folder.h"
#include "store/open_map_thumbnails.h"
#include "store/store_files.h"

namespace quorvix {

namespace {

// The version of the map document that the store keeps its files in.
constexpr qint64 currentDocumentVersion = 3;

// Without a shared store the application's documents directory stands in, so an item can still
// build its paths.
QString storeFolder() {
    if (const MindMapStore *store = MindMapStore::sharedStore())
        return store->storeFolder();
    return AppPaths::instance().documentsDirectory();
}

QString cachesFolder() {
    if (const MindMapStore *store = MindMapStore::sharedStore())
        return store->cachesFolder();
    return AppPaths::instance().cachesDirectory();
}

// The name without what follows its last dot (a leading dot starts no extension).
QString withoutExtension(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "a.b.qvrx" has its last dot at index 3 and gives "a.b"; ".qvrx" has it at 0 and a name
    // without a dot gives -1, so both come back whole.
    return dot > 0 ? fileName.left(dot) : fileName;
}

// A missing part gives a null path, which callers test for. Without this, an empty folder would
// mean the working directory and an empty name the folder itself.
QString joined(const QString &folder, const QString &name) {
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return QDir(folder).filePath(name);
}

// Sets the store's failure `code` with its message `key`; answers false.
bool storeFailure(QuorvixError *error, int code, const char *key) {
    setError(error, QuorvixErrorWithDetails(code, localizedString(QString::fromLatin1(key))));
    return false;
}

} // namespace

// The base class gets the name without its extension, while m_mindMapFile keeps the full name,
// from which the map file's path is built.
MindMapInfoItem::MindMapInfoItem(const QString &fileName)
    : MindMapStoreItem(withoutExtension(fileName)), m_mindMapFile(fileName) {}

std::shared_ptr<MindMapInfoItem> MindMapInfoItem::create(MindMapStoreFolder *parent,
                                                         const QString &fileName) {
    // The name is kept as the folder listing gives it: Linux file systems
    // compare names byte for byte, so another Unicode form would name no file.
    std::shared_ptr<MindMapInfoItem> item(new MindMapInfoItem(fileName));
    item->setParent(parent);
    return item;
}

// The local image store is set up on first use and shared from then on. Without an images
// directory the null store is returned but not registered, so a later call looks for the directory
// again.
std::shared_ptr<CustomImageStore> MindMapInfoItem::storeImageStore() {
    if (!CustomImageStore::hasLocalImageStore()) {
        const QString images = AppPaths::instance().localImagesDirectory();
        if (images.isEmpty())
            return CustomImageStore::nullImageStore();
        CustomImageStore::initLocalImageStore(images);
    }
    return CustomImageStore::localImageStore();
}

QString MindMapInfoItem::mindMapFilePath() const {
    return joined(storeFolder(), m_mindMapFile);
}

QUrl MindMapInfoItem::mindMapFileUrl() const {
    const QString path = mindMapFilePath();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QString MindMapInfoItem::associatedFilePath(const QString &extension) const {
    // Without an id the name would be the extension alone, such as ".qvwx", and items without an
    // id would all share that one file.
    if (guid().isEmpty())
        return QString();
    return joined(storeFolder(), guid() + QLatin1Char('.') + extension);
}

QString MindMapInfoItem::slidesFilePath() const {
    return associatedFilePath(QStringLiteral("qvwx"));
}

QUrl MindMapInfoItem::slidesFileUrl() const {
    const QString path = slidesFilePath();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QString MindMapInfoItem::thumbnailFilePath() const {
    if (guid().isEmpty())
        return QString();
    return joined(cachesFolder(), guid() + QStringLiteral("-tn.png"));
}

QByteArray MindMapInfoItem::getMindMapData() const {
    const QString path = mindMapFilePath();
    return path.isEmpty() ? QByteArray() : readStoreFile(path);
}

QByteArray MindMapInfoItem::getMindMapExportData() const {
    const QString path = mindMapFilePath();
    if (path.isEmpty())
        return QByteArray();
    QvrxArchiveWriter writer;
    writer.addMindMapDocument(path);
    writer.addSlidesDocument(slidesFilePath());
    if (m_containsImages) {
        QSet<QString> images;
        collectReferencedImages(images);
        // Clip-art keys are left out, so the archive carries only pictures looked up in the image
        // store, and a map that uses nothing but clip art adds none.
        QSet<QString> stored;
        for (const QString &key : std::as_const(images)) {
            if (!CustomImageStore::isClipArtImageHash(key))
                stored.insert(key);
        }
        if (!stored.isEmpty())
            writer.addCustomImages(stored, storeImageStore().get());
    }
    return writer.getArchiveData();
}

QString MindMapInfoItem::title() const {
    const QString stored = MindMapStoreItem::title();
    return stored.isEmpty() ? localizedString(QStringLiteral("mindmap_unnamed_map")) : stored;
}

bool MindMapInfoItem::setCustomTitle(const QString &title, QuorvixError *error) {
    // title() answers the localized unnamed-map text for a map without a title, so entering
    // exactly that text counts as no change and nothing is written.
    if (title == this->title())
        return true;
    // What an editor holds of this map is saved before the file is read. Edits that cannot be
    // saved (their editor shows why) stop the rename: the file is older than what the editor shows,
    // and the editor's next save would find it changed under it.
    MindMapStore *store = MindMapStore::sharedStore();
    if (!EditorInterfaces::commitAllEditorsSavingMaps(store ? store->localProvider().get() : nullptr, {guid()}))
        return storeFailure(error, StoreErrorWriteFailed, "store_error_edits_not_saved");
    const QByteArray data = getMindMapData();
    if (data.isNull())
        return storeFailure(error, StoreErrorMapMissing, "store_error_map_missing");
    // The title is changed in a freshly loaded map, and the commit then brings SHA-1, thumbnail
    // and cached date into line with the new file.
    MindMap map(nullptr, storeImageStore());
    if (!map.readFromData(data, guid(), MindMapFormatXml, error))
        return false;
    map.setCustomTitle(title);
    if (commitMindMap(&map, error))
        return true;
    // Named by the title the map keeps: the caller says it could not be renamed.
    nameMapInWriteError(error);
    return false;
}

void MindMapInfoItem::nameMapInWriteError(QuorvixError *error, const QString &title) const {
    if (!error || error->code != StoreErrorWriteFailed)
        return;
    // simplified() turns line breaks and runs of spaces into single spaces, so the title fits into
    // a message. A title of white space alone becomes empty and gives way to the item's own; if
    // that is empty too, the description stays as it was.
    QString name = title.simplified();
    if (name.isEmpty())
        name = singleLineTitle();
    if (!name.isEmpty())
        error->description = localizedString(QStringLiteral("store_error_cannot_write")).arg(name);
}

int MindMapInfoItem::compareDate(const MindMapStoreItem &other) const {
    // This test has to come before the cast below, which is valid only for an item that is not a
    // folder.
    if (other.isFolder())
        return compare(other);
    const QDateTime mine = lastModified();
    const QDateTime theirs = static_cast<const MindMapInfoItem &>(other).lastModified();
    // The later date sorts first: 5 May against 3 May gives -1. Equal dates, or one that is
    // unknown, leave the order to compare().
    if (mine.isValid() && theirs.isValid() && mine != theirs)
        return mine > theirs ? -1 : 1;
    return compare(other);
}

void MindMapInfoItem::setSha1(const QString &sha1) {
    // Setting the same value again does not report a change to the store.
    if (sha1 == m_sha1)
        return;
    m_sha1 = sha1;
    tellStoreChanged(false);
}

void MindMapInfoItem::updateSha1(const QByteArray &data) {
    setSha1(stringByHexEncoding(SHA1(data)));
}

QDateTime MindMapInfoItem::lastModified() const {
    // The flag, not the validity of the date, says that the cache is filled. The invalid date of a
    // missing file is therefore kept too, and the disk is not asked again until dropCachedDate().
    if (!m_lastModifiedKnown) {
        const QString path = mindMapFilePath();
        m_lastModified = path.isEmpty() ? QDateTime() : getDateOfItemAtPath(path);
        m_lastModifiedKnown = true;
    }
    return m_lastModified;
}

bool MindMapInfoItem::commitMindMap(MindMap *mindMap, QuorvixError *error, bool flushedToDisk) {
    if (!mindMap)
        return false;
    const QString path = mindMapFilePath();
    if (path.isEmpty())
        return storeFailure(error, StoreErrorMapMissing, "store_error_map_missing");
    // Lives until the function returns, so the changes reported by setSha1() and
    // tellStoreChanged() fall within one batch.
    MindMapStore::UpdateBatch batch;
    // Has to precede the write: the document must carry this item's id, which
    // synchronizeWithFileData() compares with guid() when it meets the file again.
    mindMap->assertIdentity(guid());
    // Written to a temporary file and renamed over the old one, so a failed or
    // interrupted save leaves the previous map whole.
    QByteArray sha1;
    if (!writeStoreMapDocument(path, mindMap, error, &m_fileStamp, &sha1, flushedToDisk))
        return false;
    // Reached only once the file is written, so after a failed save the title, SHA-1 and picture
    // flag still describe the previous map.
    setSha1(stringByHexEncoding(sha1));
    setTitle(mindMap->title());
    setContainsImages(!mindMap->collectReferencedImages().isEmpty());
    // The stored picture shows the earlier content; with it gone, thumbnail() draws a new one when
    // next asked.
    deleteThumbnail();
    dropCachedDate();
    tellStoreChanged(false);
    return true;
}

void MindMapInfoItem::noteFileStamp() {
    m_fileStamp = storeFileStamp(mindMapFilePath());
}

bool MindMapInfoItem::checkForOutsideChange() {
    const QString path = mindMapFilePath();
    const StoreFileStamp now = storeFileStamp(path);
    // A negative size means there is no file to compare. This test costs no read of the file, so
    // the check stays cheap while nothing has moved.
    if (now.size < 0 || now == m_fileStamp)
        return false;
    // The stamp kept is the one that comes with the bytes, not `now`: the file may be replaced
    // between the two calls, and the stamp has to belong to the data that was read.
    StoreFileStamp read;
    const QByteArray data = readStoreFile(path, &read);
    if (data.isNull())
        return false;
    // Remembered even when the bytes prove unchanged, so a file that was merely touched is read
    // and hashed once and not at each later check.
    m_fileStamp = read;
    dropCachedDate();
    if (stringByHexEncoding(SHA1(data)) == m_sha1)
        return false;
    synchronizeWithFileData(data);
    return true;
}

bool MindMapInfoItem::synchronizeWithFileData(const QByteArray &data) {
    if (data.isNull())
        return false;
    const bool zipped = hasPKZIPSignature(data);
    QByteArray xml = data;
    std::unique_ptr<QvrxArchiveReader> reader;
    if (zipped) {
        reader = std::make_unique<QvrxArchiveReader>(data);
        // From here on `xml` is the map document itself, whether it was given plain or taken out
        // of the container. A container that yields none returns before anything in the item has
        // changed.
        xml = reader->isValid() ? reader->extractMindMapDocument() : QByteArray();
        if (xml.isNull())
            return false;
    }
    MindMapStore::UpdateBatch batch;
    // Kept because updateSha1() overwrites it, and the thumbnail decision below needs the old
    // value.
    const QString previousSha1 = m_sha1;
    // For a container this is the hash of the extracted document, not of the zipped bytes.
    updateSha1(xml);
    dropCachedDate();

    // The scan decides whether a plain XML file may stay. With the current version at 3, a file of
    // version 4 stays whatever its id, one of version 3 stays if its id equals this item's in any
    // letter case, and one of version 2 goes on to be rewritten.
    QvrxDataExtractor scan;
    const bool scanned = scan.readFromData(xml);
    // Data that cannot be scanned leaves the title and picture flag as they were, although the
    // SHA-1 is already that of the new data.
    if (scanned) {
        setTitle(scan.title());
        setContainsImages(scan.containsImages());
    }
    // A map a later version of the program wrote stays as it is: written
    // back in this version's form it would lose what that version added.
    if (scanned && !zipped && scan.format() == MindMapFormatXml &&
        (scan.loadedVersion() > currentDocumentVersion ||
         (scan.loadedGuid().compare(guid(), Qt::CaseInsensitive) == 0 &&
          scan.loadedVersion() == currentDocumentVersion))) {
        // An empty previous SHA-1 means the content was not known before, which does not prove the
        // thumbnail outdated. Only a known hash that differs removes it.
        if (!previousSha1.isEmpty() && previousSha1 != m_sha1)
            deleteThumbnail();
        return true;
    }
    // Zipped, of another map or of an older version: rewritten as plain XML of
    // the current version that carries this id. A file that cannot be read as
    // a map at all stays as it is, and so does a container whose slides find
    // no place: the plain file would have lost them.
    if (reader && !takeContainerExtras(*reader))
        return true;
    MindMap map(nullptr, storeImageStore());
    // The commit replaces the SHA-1 set above with that of the rewritten document. The true
    // returned below says that the data was taken in, not that the file was rewritten.
    if (map.readFromData(xml, guid(), MindMapFormatXml))
        commitMindMap(&map);
    return true;
}

// A map file that cannot be read gives null data, which is answered with false.
bool MindMapInfoItem::synchronize() {
    return synchronizeWithFileData(getMindMapData());
}

bool MindMapInfoItem::commitQvrxXmlData(const QByteArray &xml) {
    const QString path = mindMapFilePath();
    if (xml.isNull() || path.isEmpty())
        return false;
    MindMapStore::UpdateBatch batch;
    if (!writeStoreFileAtomically(path, xml, nullptr, &m_fileStamp))
        return false;
    // Runs after the write because it may replace the file with its current form; in the opposite
    // order the raw XML would overwrite that result.
    if (!synchronizeWithFileData(xml))
        return false;
    // Announced once the item has its new title and SHA-1, so whoever looks at it in response
    // finds the values of the new file.
    if (MindMapStore *store = MindMapStore::sharedStore())
        store->mindMapExternalCommitted(this);
    tellStoreChanged(false);
    return true;
}

bool MindMapInfoItem::takeContainerExtras(QvrxArchiveReader &reader) const {
    reader.importCustomImages(storeImageStore().get(), nullptr);
    // A container without slides counts as success and leaves a slides file that is already there
    // untouched.
    const QByteArray slides = reader.extractSlidesDocument();
    return slides.isNull() || writeStoreFileAtomically(slidesFilePath(), slides);
}

bool MindMapInfoItem::commitExternalData(const QByteArray &data) {
    if (!hasPKZIPSignature(data))
        return commitQvrxXmlData(data);
    QvrxArchiveReader reader(data);
    const QByteArray xml = reader.isValid() ? reader.extractMindMapDocument() : QByteArray();
    if (xml.isNull())
        return false;
    // The pictures go in before the map is committed, so they are in the image store when the map
    // is read and announced.
    reader.importCustomImages(storeImageStore().get(), nullptr);
    const bool committed = commitQvrxXmlData(xml);
    const QByteArray slides = reader.extractSlidesDocument();
    const QString slidesPath = slidesFilePath();
    // Slides that are not written fail the commit as the map document would.
    if (!slides.isNull())
        return writeStoreFileAtomically(slidesPath, slides) && committed;
    if (!slidesPath.isEmpty())
        QFile::remove(slidesPath);
    return committed;
}

bool MindMapInfoItem::saveDefaultData(const QString &themeText, QuorvixError *error) {
    const QString path = mindMapFilePath();
    if (path.isEmpty())
        return false;
    const QByteArray xml = QvrxMindMapWriter::getEmptyMindMapData(
        guid(), themeText.isEmpty() ? localizedString(QStringLiteral("mindmap_default_central_theme_text"))
                                    : themeText);
    if (!writeStoreFileAtomically(path, xml, error, &m_fileStamp))
        return false;
    // This write bypasses commitMindMap(), so the hash and date are refreshed here; otherwise
    // lastModified() could go on answering what it cached before the file existed.
    updateSha1(xml);
    dropCachedDate();
    return true;
}

bool MindMapInfoItem::deleteAssociatedFiles(QString *reason) {
    const QString path = mindMapFilePath();
    // A map file that is already gone does not stop the deletion, and one with another extension
    // is left in place; in both cases the other files are still removed.
    if (!path.isEmpty() && m_mindMapFile.endsWith(QLatin1String(".qvrx")) && QFile::exists(path)) {
        QFile file(path);
        // The map file goes first because its failure is the one that is reported: returning here
        // leaves the slides and thumbnail beside it. The removal goes through a QFile object since
        // the static QFile::remove() keeps no error text.
        if (!file.remove()) {
            if (reason)
                *reason = file.errorString();
            return false;
        }
    }
    const QString slides = slidesFilePath();
    if (!slides.isEmpty())
        QFile::remove(slides);
    const QString older = associatedFilePath(QStringLiteral("qvr-doc"));
    if (!older.isEmpty())
        QFile::remove(older);
    deleteThumbnail();
    dropCachedDate();
    return true;
}

QImage MindMapInfoItem::thumbnail() {
    return thumbnail(nullptr, nullptr);
}

QImage MindMapInfoItem::thumbnail(QObject *receiver, std::function<void(const QImage &)> done) {
    const QString path = thumbnailFilePath();
    if (!path.isEmpty()) {
        // A missing or damaged file gives a null image and falls through to drawing. A stored
        // picture is returned at once, and `done` is not called for it.
        const QImage stored(path);
        if (!stored.isNull())
            return stored;
    }
    if (MindMap *shown = OpenMapThumbnails::shownLocalStoreMindMap(guid())) {
        // Without anyone to hand a later picture to, it is painted now.
        if (!receiver)
            return OpenMapThumbnails::drawAtOnce(shown);
        return OpenMapThumbnails::draw(shown, path, receiver, std::move(done));
    }
    OpenMapThumbnails::noteMapFileReadForThumbnail();
    const QByteArray data = getMindMapData();
    MindMap map(nullptr, storeImageStore());
    // The empty picture for an unreadable map is not stored, so the next request tries the file
    // again.
    if (data.isNull() || !map.readFromData(data, guid(), MindMapFormatXml))
        return MindMapPainter::emptyMindMapThumbnail();
    const QImage image = OpenMapThumbnails::drawAtOnce(&map);
    if (!path.isEmpty()) {
        // The PNG is encoded in memory first, so that only complete bytes reach the atomic write.
        // If storing fails, the drawn image is still returned and the next request draws it again.
        QByteArray png;
        QBuffer buffer(&png);
        if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
            writeStoreFileAtomically(path, png);
    }
    return image;
}

QImage MindMapInfoItem::defaultThumbnail() {
    // Loaded on the first call and then shared by all items.
    static const QImage icon = ResourceImages::readFile(resourceDirectory() + QStringLiteral("/images/qv-icon-16x16.png"));
    return icon;
}

void MindMapInfoItem::deleteThumbnail() {
    const QString path = thumbnailFilePath();
    if (!path.isEmpty())
        QFile::remove(path);
}

bool MindMapInfoItem::collectReferencedImages(QSet<QString> &images) const {
    if (!m_containsImages)
        return true;
    const QByteArray data = getMindMapData();
    QvrxDataExtractor scan;
    if (data.isNull() || !scan.readFromData(data, QvrxDataExtractorOption::CollectImages))
        return false;
    // Adds to what the set already holds, so one set can be passed through several maps and a
    // picture they share appears in it once.
    images.unite(scan.images());
    return true;
}

} // namespace quorvix
