/*
 * Unpacks a zip of maps, slides, style sheets and pictures into the local store and gives the new
 * maps their folders. importStore opens the archive, then extractFiles walks its directory twice:
 * a checking walk over all entries, followed by the folder index check, and only then a walk that
 * writes files. New maps are registered in the holding folder, from where mergeFolderIndex moves
 * them to the folders the index names. What the index does not place goes to the root through
 * removeImportFolder. The walks share the archive's current-entry cursor, and m_refused tells
 * importStore whether the index may still be merged.
 */
#include "store/store_archive_importer.h"

#include <QDir>
#include <QFileInfo>

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/data_helpers.h"
#include "base/string_helpers.h"
#include "base/value_set_strings.h"
#include "model/custom_image_store.h"
#include "platform/atomic_file.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"
#include "store/mind_map_store.h"
#include "store/store_files.h"
#include "styles/custom_style_sheet.h"

namespace quorvix {

namespace {

const QString mapExtension = QStringLiteral("qvrx");
const QString slidesExtension = QStringLiteral("qvwx");
const QString styleExtension = QStringLiteral("qvrstyle");
const QString pictureExtension = QStringLiteral("png");
const QString picturesFolder = QStringLiteral("images");

unzFile handle(void *file) {
    return static_cast<unzFile>(file);
}

// What the walk over the directory needs besides the name.
struct EntryDetails {
    QString name; // backslashes already turned into "/"
    QDateTime date;
    bool isLink = false;
    bool encrypted = false;
    quint64 uncompressedSize = 0;
    // What reading the entry needs.
    QString storedName;
    quint64 compressedSize = 0;
    quint32 crc = 0;
    int method = 0;
};

// One read of the current entry's directory record (a second one only for a
// name longer than the buffer).
bool readEntryDetails(void *zip, EntryDetails &details) {
    unz_file_info64 raw;
    char buffer[1024];
    if (unzGetCurrentFileInfo64(handle(zip), &raw, buffer, sizeof buffer, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray name;
    // A name of 1023 bytes still fits with its terminator. One of 1024 bytes takes the second
    // read, into 1025 bytes, and the spare byte is cut off afterwards.
    if (raw.size_filename < sizeof buffer) {
        name = QByteArray(buffer, qsizetype(raw.size_filename));
    } else {
        name = QByteArray(qsizetype(raw.size_filename) + 1, '\0');
        if (unzGetCurrentFileInfo64(handle(zip), &raw, name.data(), uLong(name.size()), nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return false;
        name.truncate(qsizetype(raw.size_filename));
    }
    // Names are decoded as UTF-8 whatever the entry's flags say; invalid bytes become replacement
    // characters.
    const QString stored = QString::fromUtf8(name);
    details.name = stored;
    details.name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const tm_unz &t = raw.tmu_date;
    // minizip gives the full year but counts months from 0, so March arrives as 2 and becomes 3.
    const QDate day(int(t.tm_year), int(t.tm_mon) + 1, int(t.tm_mday));
    const QTime time(int(t.tm_hour), int(t.tm_min), int(t.tm_sec));
    // An impossible date, such as the all-zero DOS date with month 0 and day 0, gives a null date
    // and does not fail the entry.
    details.date = day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime();
    // Links are only recorded by Unix zip programs, in the high half of the attributes.
    const bool unixAttributes = (raw.version >> 8) == 3;
    // The upper 16 bits hold the Unix file mode. A link with mode 0120777 masked by S_IFMT leaves
    // 0120000, which is S_IFLNK.
    details.isLink = unixAttributes && ((raw.external_fa >> 16) & S_IFMT) == S_IFLNK;
    // Bit 0 of a zip entry's flags marks it as encrypted.
    details.encrypted = (raw.flag & 1) != 0;
    details.uncompressedSize = raw.uncompressed_size;
    details.storedName = stored;
    details.compressedSize = raw.compressed_size;
    details.crc = quint32(raw.crc);
    details.method = int(raw.compression_method);
    return true;
}

// A name that stays inside any folder it is unpacked into, once backslashes
// are separators: relative, no "..", no drive letter, no NUL.
bool isContainedName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    // Refuses "C:maps/a.qvrx" as well as "C:/a.qvrx", since either form names a drive.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return false;
    for (const QStringView part : QStringView(name).split(QLatin1Char('/'))) {
        // Whole parts are compared, so "maps/../a" is refused while "a..b/c" passes.
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Zip directories have no separate folder type in the name record; a trailing "/" is the
// convention for one.
bool isFolderEntry(const QString &name) {
    return name.endsWith(QLatin1Char('/'));
}

// The text after the last ".", or "" when the name has none.
QString extensionOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not count: ".png" has no extension, "a.b.png" has "png".
    return dot <= 0 ? QString() : fileName.mid(dot + 1);
}

// A SHA-1 digest has 20 bytes, hence 40 hex digits. Upper-case digits are refused, in line with
// the lower-cased digest that extractFiles compares the name with.
bool isPictureKey(const QString &key) {
    if (key.size() != 40)
        return false;
    for (const QChar c : key) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// Whether the store would ever make a file of this name: maps and slides are
// named by a GUID, a style sheet by a plain file name.
bool isAcceptableStoreName(const QString &fileName, const QString &extension) {
    // Takes off the extension and its dot: "abc.qvrstyle" has 12 characters, and 12 - 8 - 1 leaves
    // "abc". The extension must be the one extensionOf found in this name.
    const QString base = fileName.left(fileName.size() - extension.size() - 1);
    if (extension == styleExtension) {
        // The name has to come through the cleaning unchanged. A name that would need repair is
        // refused, not renamed.
        return !base.isEmpty() && !base.startsWith(QLatin1Char('.')) &&
               stringByRemovingInvalidFileNameCharsAllowSpaces(base, true) == base;
    }
    return isValidGuidString(base);
}

} // namespace

StoreArchiveImporter::StoreArchiveImporter(MindMapStore *store)
    : m_store(store),
      m_importFolder(MindMapStoreFolder::create(nullptr, QStringLiteral("Imported"), QString())) {}

StoreArchiveImporter::~StoreArchiveImporter() {
    removeImportFolder();
}

void StoreArchiveImporter::removeImportFolder() {
    // Already done when importStore ran to its end, so the destructor's call then finds nothing to
    // do.
    if (!m_importFolder)
        return;
    const MindMapStoreFolderPtr root = m_store ? m_store->rootFolder() : nullptr;
    // The list holds references to the maps while they belong to no folder. Without a root they
    // are not placed anywhere and the list just lets go of them.
    const QList<MindMapStoreItemPtr> waiting = m_importFolder->takeAllChildren();
    if (root) {
        MindMapStore::UpdateBatch batch;
        for (const MindMapStoreItemPtr &item : waiting)
            item->setParent(root.get());
    }
    // importStore makes a new holding folder when it finds none, so the importer can be used
    // again.
    m_importFolder.reset();
}

// An existing file wins whatever the dates are. Only a taken path adds to the skipped count; an
// entry of another kind returns false uncounted.
bool StoreArchiveImporter::shouldExtractFile(const QString &targetPath, const QString &extension,
                                             const QDateTime &zippedFileDate, bool isCustomImage) {
    (void)zippedFileDate;
    if (!isCustomImage && extension != mapExtension && extension != slidesExtension &&
        extension != styleExtension)
        return false;
    // Looking first saves unpacking an entry that would not be written. The exclusive creation in
    // createNewStoreFile still has the last word.
    if (storePathIsTaken(targetPath)) {
        ++m_skippedFiles;
        return false;
    }
    return true;
}

// The floor holds up to 2048 maps: 100 maps allow 4096 folders, 5000 maps allow 10000.
qint64 StoreArchiveImporter::maximumFolders(qint64 mapEntries) {
    return std::max<qint64>(4096, 2 * mapEntries);
}

bool StoreArchiveImporter::checkEntries(QuorvixError *error) {
    if (unzGoToFirstFile(handle(_unzFile)) != UNZ_OK) {
        fail(error, StoreArchiveExtractFailedError, "zip_error_no_entries");
        return false;
    }
    // checkFolderIndex derives its limit from this count, so this walk has to come before it.
    m_mapEntries = 0;
    quint64 total = 0;
    int result = UNZ_OK;
    do {
        EntryDetails details;
        if (!readEntryDetails(_unzFile, details)) {
            fail(error, StoreArchiveExtractFailedError, "zip_error_damaged");
            return false;
        }
        if (details.isLink) {
            fail(error, StoreArchiveRefusedError, "zip_error_link_entry", details.name);
            return false;
        }
        if (!isContainedName(details.name)) {
            fail(error, StoreArchiveRefusedError, "zip_error_unsafe_path", details.name);
            return false;
        }
        if (details.encrypted) {
            fail(error, StoreArchiveRefusedError, "zip_error_unsupported_entry", details.name);
            return false;
        }
        // Counts maps in any folder of the archive, including those that extraction later skips or
        // refuses by name.
        if (!isFolderEntry(details.name) &&
            extensionOf(details.name.section(QLatin1Char('/'), -1)) == mapExtension)
            ++m_mapEntries;
        // These are the sizes the directory declares, summed over all entries, including kinds
        // that are not extracted.
        total += details.uncompressedSize;
        if (details.uncompressedSize > maximumEntrySize() || total > maximumTotalSize()) {
            fail(error, StoreArchiveRefusedError, "zip_error_entry_too_large", details.name);
            return false;
        }
        result = unzGoToNextFile(handle(_unzFile));
    } while (result == UNZ_OK);
    // Only the end-of-list result proves that the whole directory was seen. Any other one means
    // the walk broke off at some record.
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        fail(error, StoreArchiveExtractFailedError, "zip_error_damaged");
        return false;
    }
    return true;
}

namespace {

// The first "folder" of a folder index ("diagram-index"), or null.
XmlElement rootFolderElement(const XmlDocument &document) {
    // An unparsable document, another root element and a missing "folder" all end in a null
    // element, which the callers treat as an archive without an index.
    const XmlElement root = document.isNull() ? XmlElement() : document.rootElement();
    if (root.isNull() || !root.hasName("diagram-index"))
        return XmlElement();
    for (const XmlElement child : root.children()) {
        if (child.hasName("folder"))
            return child;
    }
    return XmlElement();
}

// The "folder" elements below a folder element, at any depth (libxml2 bounds the nesting).
qint64 countFolderElements(const XmlElement &element) {
    // The given element itself is not counted: a folder holding A and C, with B inside A, gives 3.
    qint64 count = 0;
    for (const XmlElement child : element.children()) {
        if (child.hasName("folder"))
            count += 1 + countFolderElements(child);
    }
    return count;
}

} // namespace

bool StoreArchiveImporter::checkFolderIndex(QuorvixError *error) {
    const QByteArray data = readFolderIndexData();
    // An archive without an index is accepted; its new maps end up in the root.
    if (data.isEmpty())
        return true;
    const XmlDocument document = XmlDocument::fromData(data);
    const XmlElement first = rootFolderElement(document);
    const qint64 limit = maximumFolders(m_mapEntries);
    // An index that cannot be used passes here too, because mergeFolderIndex ignores it and makes
    // no folders from it.
    if (first.isNull() || countFolderElements(first) <= limit)
        return true;
    fail(error, StoreArchiveRefusedError, "store_archive_too_many_folders", QString::number(limit));
    return false;
}

bool StoreArchiveImporter::extractFiles(QuorvixError *error) {
    if (!checkEntries(error) || !checkFolderIndex(error)) {
        // Set for a failure of either check, a damaged directory included. At this point no file
        // has been written.
        m_refused = true;
        return false;
    }
    const QString storeFolder = m_store->storeFolder();
    // Without a local image store the folder stays empty, and each picture entry is then counted
    // as refused.
    const std::shared_ptr<CustomImageStore> images =
        CustomImageStore::hasLocalImageStore() ? CustomImageStore::localImageStore() : nullptr;
    const QString imagesFolder = images ? images->imagesDirectory() : QString();

    // The checks have moved the cursor, so the second walk has to start again at the first entry.
    int result = unzGoToFirstFile(handle(_unzFile));
    while (result == UNZ_OK) {
        EntryDetails details;
        EntryInfo info;
        if (!readEntryDetails(_unzFile, details)) {
            fail(error, StoreArchiveExtractFailedError, "zip_error_damaged");
            return false;
        }
        // The entry is read under the name the archive stores, backslashes included. The converted
        // name only serves to build the target path.
        info.name = details.storedName;
        info.compressedSize = details.compressedSize;
        info.uncompressedSize = details.uncompressedSize;
        info.crc = details.crc;
        info.method = details.method;
        info.encrypted = details.encrypted;
        if (!isFolderEntry(details.name)) {
            const qsizetype slash = details.name.lastIndexOf(QLatin1Char('/'));
            const QString folderPart = slash < 0 ? QString() : details.name.left(slash);
            // Decomposes accented letters, so that "é" written as one code point or as "e" plus an
            // accent leads to the same file name.
            const QString fileName = details.name.mid(slash + 1).normalized(QString::NormalizationForm_D);
            const QString extension = extensionOf(fileName);
            // Pictures count only directly in "images"; a png elsewhere is passed over without
            // being counted.
            const bool isPicture = folderPart == picturesFolder && extension == pictureExtension;
            const bool isStoreKind =
                extension == mapExtension || extension == slidesExtension || extension == styleExtension;
            bool acceptedName = isPicture || isStoreKind;
            // Without its ".png" the name must be exactly the picture key. A name of 44 characters
            // leaves the 40 that isPictureKey asks for.
            if (isPicture && (imagesFolder.isEmpty() || !isPictureKey(fileName.chopped(4))))
                acceptedName = false;
            else if (isStoreKind && !isAcceptableStoreName(fileName, extension))
                acceptedName = false;
            // Entries of other kinds, the folder index among them, are ignored and do not count as
            // refused.
            if ((isPicture || isStoreKind) && !acceptedName)
                ++m_refusedFiles;
            // Only the file name is kept: "a/b/x.qvrx" goes straight into the store folder. The
            // tree is built from the index, not from the archive's paths.
            const QString target = QDir(isPicture ? imagesFolder : storeFolder).filePath(fileName);
            if (acceptedName && shouldExtractFile(target, extension, details.date, isPicture)) {
                QuorvixError readError;
                const QByteArray data = readCurrentEntry(info, &readError);
                // Null means failure here and ends the walk, while data that is empty but not null
                // goes on to be written. Files created before the failure stay.
                if (data.isNull()) {
                    if (error)
                        *error = readError;
                    return false;
                }
                if (isPicture && stringByHexEncoding(SHA1(data)).toLower() != fileName.chopped(4)) {
                    // A picture's name is the SHA-1 of its bytes; anything else would
                    // show another picture wherever a map uses that name.
                    ++m_refusedFiles;
                } else {
                    // Each file's bytes are on the disk before it gets its name; the names are
                    // flushed folder by folder once the archive is merged.
                    switch (createNewStoreFile(target, data, details.date, error, FolderSync::Later)) {
                    case NewStoreFileResult::Failed:
                        return false;
                    // The name was free when shouldExtractFile looked but is taken now; it counts
                    // like any other skipped file.
                    case NewStoreFileResult::Exists:
                        ++m_skippedFiles;
                        break;
                    case NewStoreFileResult::Created:
                        // Slides pass through this chain without being registered or counted.
                        if (isPicture) {
                            ++m_customImages;
                        } else if (extension == mapExtension) {
                            // The holding folder as parent marks the map as new, which is how
                            // mergeFolderElement tells it from the user's own maps.
                            m_store->mindmapFileImported(target, m_importFolder.get(), data);
                            ++m_mindMaps;
                        } else if (extension == styleExtension) {
                            if (CustomStyleSheet::customStyleImported(target))
                                ++m_customStyles;
                        }
                        break;
                    }
                }
            }
        }
        result = unzGoToNextFile(handle(_unzFile));
    }
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        fail(error, StoreArchiveExtractFailedError, "zip_error_damaged");
        return false;
    }
    return true;
}

QByteArray StoreArchiveImporter::readFolderIndexData() {
    if (!m_store)
        return QByteArray();
    // Only the last part of the store's index path is searched for, since the archive does not
    // hold the store's own folders.
    const QString name = QFileInfo(m_store->folderIndexFileName()).fileName();
    return name.isEmpty() ? QByteArray() : extractFileData(name);
}

// Has to run while the archive is open, because it reads the index from it again.
void StoreArchiveImporter::mergeFolderIndex() {
    const QByteArray data = readFolderIndexData();
    if (data.isEmpty())
        return;
    const XmlDocument doc = XmlDocument::fromData(data);
    const XmlElement first = rootFolderElement(doc);
    if (first.isNull())
        return;
    MindMapStore::UpdateBatch batch;
    MindMapStoreFolder *root = m_store->rootFolder().get();
    QList<std::shared_ptr<MindMapStoreFolder>> folders;
    root->getContainedFolders(folders);
    m_foldersById.clear();
    m_subfoldersByTitle.clear();
    // In the order the tree is searched, so the first folder of an id wins.
    const auto enter = [this](MindMapStoreFolder *folder) {
        // Ids are compared ignoring case, so both filling and look-up use lower case.
        const QString key = folder->guid().toLower();
        if (!key.isEmpty() && !m_foldersById.contains(key))
            m_foldersById.insert(key, folder);
    };
    enter(root);
    for (const std::shared_ptr<MindMapStoreFolder> &folder : std::as_const(folders))
        enter(folder.get());
    // The first folder element stands for the root itself: its own id and name are not read, only
    // its content is merged.
    mergeFolderElement(first, root);
    // The tables hold plain pointers into the tree, so they are not kept beyond the merge.
    m_foldersById.clear();
    m_subfoldersByTitle.clear();
    m_store->fixupSystemFolders();
}

MindMapStoreFolder *StoreArchiveImporter::mergeTarget(MindMapStoreFolder *parent, const QString &id,
                                                      const QString &name) {
    if (!id.isEmpty()) {
        // A match by id counts wherever the folder now sits and whatever it is called. The user's
        // folder is neither moved nor renamed.
        if (MindMapStoreFolder *byId = m_foldersById.value(id.toLower()))
            return byId;
    }
    auto titles = m_subfoldersByTitle.find(parent);
    // The children of a parent are scanned once, on the first request for it. Scanning for each
    // archive folder would make a wide folder take quadratic time.
    if (titles == m_subfoldersByTitle.end()) {
        QHash<QString, MindMapStoreFolder *> byTitle;
        for (const MindMapStoreItemPtr &child : parent->children()) {
            if (child->isFolder() && !byTitle.contains(child->title()))
                byTitle.insert(child->title(), static_cast<MindMapStoreFolder *>(child.get()));
        }
        titles = m_subfoldersByTitle.insert(parent, byTitle);
    }
    // The title decides even if the ids differ: an archive folder "Work" with an unknown id merges
    // into the local "Work", which keeps its own id.
    if (MindMapStoreFolder *byTitle = titles->value(name))
        return byTitle;
    // Folder ids never name files, but a malformed one would make the
    // store's look-ups ambiguous: such a folder gets a new id.
    const bool usableId = id == QLatin1String("/.recycler") ||
                          (id.startsWith(QLatin1Char('/')) && isValidGuidString(id.mid(1)));
    MindMapStoreFolder *made = m_store->addFolder(parent, name, usableId ? id : QString(), false).get();
    // Both tables must learn of the new folder, or a later element with the same name or id would
    // make a second one.
    titles->insert(name, made);
    if (!m_foldersById.contains(made->guid().toLower()))
        m_foldersById.insert(made->guid().toLower(), made);
    return made;
}

void StoreArchiveImporter::mergeFolderElement(const XmlElement &element, MindMapStoreFolder *folder) {
    for (const XmlElement child : element.children()) {
        if (child.hasName("folder")) {
            const QString id = child.attribute("id");
            const QString rawName = child.attribute("name");
            // A missing name becomes an empty title that is not null, so nameless folders under
            // one parent merge into one.
            const QString name = rawName.isNull() ? QStringLiteral("") : restoreLineBreaks(rawName);
            MindMapStoreFolder *target = mergeTarget(folder, id, name);
            // With A inside B inside A, the inner A resolves to the outer one, and B lies inside
            // it. The element is skipped with all it holds; its maps stay in the holding folder
            // and reach the root.
            if (target == folder || folder->isInside(target))
                continue; // an index that nests a folder inside itself
            mergeFolderElement(child, target);
        } else if (child.hasName("diagram")) {
            const QString id = child.attribute("id");
            if (id.isEmpty())
                continue;
            const MindMapInfoItemPtr map = m_store->mindMapByGuid(id);
            // Only maps still in the holding folder move. A map the user already had stays put,
            // and one listed twice keeps its first place.
            if (map && map->parent() == m_importFolder.get())
                map->setParent(folder);
        }
    }
}

std::optional<MindMapStoreImportResult> StoreArchiveImporter::importStore(const QString &archivePath,
                                                                          QuorvixError *error) {
    // Error state and counts start afresh, since one importer may run several imports.
    m_error = false;
    m_mindMaps = m_customStyles = m_customImages = m_skippedFiles = m_refusedFiles = 0;
    if (!m_store || m_store->storeFolder().isEmpty()) {
        fail(error, StoreArchiveNoStoreError, "store_archive_no_store");
        return std::nullopt;
    }
    if (!m_importFolder)
        m_importFolder = MindMapStoreFolder::create(nullptr, QStringLiteral("Imported"), QString());
    if (!UnzipOpenFile(archivePath))
        return MindMapStoreImportResult();
    QuorvixError extractError;
    m_refused = false;
    if (!extractFiles(&extractError)) {
        m_error = true;
        if (error)
            *error = extractError;
    }
    // Runs after a failed extraction too: the files created before it stay, and their names were
    // left unflushed by FolderSync::Later.
    syncFolder(m_store->storeFolder());
    if (CustomImageStore::hasLocalImageStore())
        syncFolder(CustomImageStore::localImageStore()->imagesDirectory());
    // A refused archive brought nothing in, so its folders are not taken either.
    if (!m_refused)
        mergeFolderIndex();
    // Closed only now because the merge still reads the index. A close failure is reported only if
    // there is no earlier error, so that it cannot hide the first cause.
    if (!UnzipCloseFile() && !m_error) {
        m_error = true;
        fail(error, StoreArchiveExtractFailedError, "zip_error_damaged");
    }
    removeImportFolder();
    if (m_error)
        return std::nullopt;
    return MindMapStoreImportResult(m_mindMaps, m_customStyles, m_customImages, m_skippedFiles,
                                    m_refusedFiles);
}

} // namespace quorvix
