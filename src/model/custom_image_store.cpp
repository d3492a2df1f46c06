/*
 * Keeps pictures as PNG files named by the SHA-1 of their bytes, with a cache of decoded images in
 * front. Storing and importing end in writePicture(), which replaces files atomically, and a new
 * file is announced by a notification. Lookups go through the cache first, then stock and built-in
 * icons, then the folder. The process-wide stores share one set of slots and have to be set up
 * before they are asked for. The local store alone also keeps reduced display copies and removes
 * unreferenced pictures, if wished on a worker thread that touches files only and leaves the cache
 * to the main thread.
 */
#include "model/custom_image_store.h"

#include "model/image_store_paths.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/null_image_store.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace quorvix {

namespace {

const QString kPictureExtension = QStringLiteral("png");
const QString kThumbnailExtension = QStringLiteral("tn-png");

struct Globals {
    std::shared_ptr<CustomImageStore> localStore;
    std::shared_ptr<CustomImageStore> customIconStore;
    std::shared_ptr<CustomImageStore> clipboardStore;
    std::shared_ptr<CustomImageStore> nullStore;
    CustomImageStore::StockIconResolver stockIconResolver;
    CustomImageStore::FeedbackReporter feedbackReporter;
};

Globals &globals() {
    static Globals g;
    return g;
}

// While a background clean-up runs, pictures that are stored again get a fresh
// modification time so that the clean-up leaves them alone.
std::atomic<int> s_pendingCleanups{0};

// A store already in the slot is kept and pointed at the new folder, so those who hold it follow
// along, and isLocalStore(), which compares addresses, stays true for it.
std::shared_ptr<CustomImageStore> initStore(std::shared_ptr<CustomImageStore> &slot,
                                            const QString &directory) {
    if (!slot)
        slot = std::make_shared<CustomImageStore>();
    slot->setImagesDirectory(directory);
    return slot;
}

// A process-wide store, with a warning when it is asked for before it was set up.
std::shared_ptr<CustomImageStore> initialisedStore(const std::shared_ptr<CustomImageStore> &slot,
                                                   const char *missing) {
    // Only warns: the caller still receives a null pointer and has to test for it.
    if (!slot)
        qWarning("Uninitialized %s", missing);
    return slot;
}

QString filePathIn(const QString &directory, const QString &stem, const QString &extension) {
    // QDir treats an empty path as the current directory, so without this test a store with no
    // folder would read and write there. Callers take the empty result to mean that there is no
    // such file.
    if (directory.isEmpty() || stem.isEmpty())
        return QString();
    return QDir(directory).filePath(stem + QLatin1Char('.') + extension);
}

QStringList listPictureFileNames(const QString &directory) {
    QStringList names;
    // Display copies end in ".tn-png" and so do not match ".png". The size test below drops a file
    // called just ".png", which would give an empty key.
    const QString suffix = QLatin1Char('.') + kPictureExtension;
    QDirIterator entries(directory, QDir::Files | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseSensitive))
            names.append(name);
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The picture files of a folder by name. Stores hold thousands of pictures
// and the icon pages ask on every opening: a listing is kept per folder and
// reused while the folder's modification time (changed by every file added,
// removed or renamed in it) stays the same.
QStringList pictureFileNames(const QString &directory) {
    if (directory.isEmpty())
        return QStringList();
    // One look at the folder, its time as the file system gives it (no
    // conversion to a time of day, which reads the time zone): a folder that
    // is missing has no time, and a file in its place lists no pictures.
    std::error_code error;
    const std::filesystem::path folder(QFile::encodeName(directory).toStdString());
    // Read before the folder is listed. If a file is added while the listing runs, the listing is
    // kept under the older time, and the next call sees a different time and lists again.
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(folder, error);
    if (error)
        return QStringList();
    struct Listing {
        std::filesystem::file_time_type modified;
        QStringList names;
    };
    static QMutex mutex;
    static QHash<QString, Listing> listings;
    {
        // The lock covers the table only, not the slow walk through the folder. Two threads may
        // list the same folder at once; the later insert then replaces the earlier one.
        QMutexLocker locker(&mutex);
        const auto found = listings.constFind(directory);
        if (found != listings.cend() && found->modified == modified)
            return found->names;
    }
    const QStringList names = listPictureFileNames(directory);
    // Within the file system's time resolution (up to two seconds) a change
    // could go unseen: listings of folders changed that recently are not kept.
    if (std::filesystem::file_time_type::clock::now() - modified > std::chrono::seconds(2)) {
        QMutexLocker locker(&mutex);
        listings.insert(directory, {modified, names});
    }
    return names;
}

// Deletes the unreferenced pictures of a folder and their display copies, and
// answers the keys deleted. Touches files only, so it may run on any thread.
QStringList deleteUnusedFiles(const QString &directory, const QSet<QString> &usedStems,
                              const QDateTime &writtenBefore) {
    // The names come as a separate list, so removing files during the loop does not disturb it.
    QStringList deleted;
    for (const QString &name : pictureFileNames(directory)) {
        const QString stem = name.chopped(kPictureExtension.size() + 1);
        // Files whose names are not content keys were not named by this store's own scheme and are
        // left alone, even when nothing refers to them.
        if (!isContentKey(stem) || usedStems.contains(stem))
            continue;
        const QString path = filePathIn(directory, stem, kPictureExtension);
        // An invalid time switches the age test off. With a valid one, a picture written at or
        // after that moment is kept, because the set of used stems was gathered earlier and cannot
        // know of it.
        if (writtenBefore.isValid() && QFileInfo(path).lastModified() >= writtenBefore)
            continue;
        // The display copy goes only after the picture itself is gone. If the picture cannot be
        // removed, both files stay and the stem is not reported as deleted.
        if (QFile::remove(path)) {
            QFile::remove(filePathIn(directory, stem, kThumbnailExtension));
            deleted.append(stem);
        }
    }
    return deleted;
}

// Files are named by stems, not by keys, so the keys in use are converted before they are compared
// with file names. Keys that give no stem have no file here and are left out.
QSet<QString> usedStemsOf(const QSet<QString> &keys) {
    QSet<QString> stems;
    for (const QString &key : keys) {
        const QString stem = safeImageFileStem(key);
        if (!stem.isEmpty())
            stems.insert(stem);
    }
    return stems;
}

// Drops the cached pictures whose files were deleted (named by their file stems).
void forgetDeletedImages(QHash<QString, QImage> &cache, const QStringList &deletedStems) {
    const QSet<QString> deleted(deletedStems.cbegin(), deletedStems.cend());
    for (auto it = cache.begin(); it != cache.end();) {
        if (deleted.contains(safeImageFileStem(it.key())))
            it = cache.erase(it);
        else
            ++it;
    }
}

bool acceptableCollection(const ReferencedImageKeys &inUse) {
    // An empty collection almost always means the maps could not be read; to
    // clear a store on purpose there is deleteAllImages.
    return inUse.complete && !inUse.keys.isEmpty();
}

QImage resourceImage(const QString &name) {
    return decodeImageFile(
        QDir(resourceDirectory()).filePath(QStringLiteral("images/") + name + QStringLiteral(".png")), "png");
}

// The name becomes part of a file path, so it is limited to 64 ASCII letters, digits, underscores
// and hyphens. With neither dots nor separators it stays a single file name inside the images
// folder.
bool isResourceImageName(const QString &name) {
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

CustomImageStore::CustomImageStore() = default;

CustomImageStore::CustomImageStore(const QString &directory) {
    setImagesDirectory(directory);
}

CustomImageStore::~CustomImageStore() = default;

// --- process-wide stores -----------------------------------------------------

std::shared_ptr<CustomImageStore> CustomImageStore::initLocalImageStore(const QString &directory) {
    return initStore(globals().localStore, directory);
}

std::shared_ptr<CustomImageStore> CustomImageStore::initCustomIconStore(const QString &directory,
                                                                        bool defaultIcons) {
    auto store = initStore(globals().customIconStore, directory);
    // Has to follow the call that sets the folder, since the check looks for pictures in it and
    // stores the default icons there.
    if (defaultIcons)
        store->checkDefaultCustomIcons();
    return store;
}

std::shared_ptr<CustomImageStore> CustomImageStore::initClipboardImageStore(const QString &directory) {
    return initStore(globals().clipboardStore, directory);
}

void CustomImageStore::initDefaultImageStores() {
    const QString local = ImageStorePaths::localImagesDirectory();
    const QString icons = ImageStorePaths::customIconsDirectory();
    const QString clipboard = ImageStorePaths::clipboardImagesDirectory();
    for (const QString &dir : {local, icons, clipboard})
        QDir().mkpath(dir);
    initLocalImageStore(local);
    initCustomIconStore(icons);
    initClipboardImageStore(clipboard);
}

// Lets a caller ask without triggering the warning that localImageStore() gives.
bool CustomImageStore::hasLocalImageStore() {
    return globals().localStore != nullptr;
}

std::shared_ptr<CustomImageStore> CustomImageStore::localImageStore() {
    return initialisedStore(globals().localStore, "Local Image Store");
}

std::shared_ptr<CustomImageStore> CustomImageStore::customIconStore() {
    return initialisedStore(globals().customIconStore, "Custom Icon Store");
}

std::shared_ptr<CustomImageStore> CustomImageStore::clipboardImageStore() {
    return initialisedStore(globals().clipboardStore, "Clipboard Image Store");
}

std::shared_ptr<CustomImageStore> CustomImageStore::nullImageStore() {
    if (!globals().nullStore)
        globals().nullStore = std::make_shared<NullImageStore>();
    return globals().nullStore;
}

bool CustomImageStore::isClipArtImageHash(const QString &key) {
    return key.startsWith(QLatin1Char('.'));
}

// Both sides have to reach the minimum. A refusal is shown to the user through the reporter when
// one is set; the answer is false either way.
bool CustomImageStore::checkMinimumImageSize(const QSizeF &size) {
    if (size.width() >= MinimumImageSize && size.height() >= MinimumImageSize)
        return true;
    if (globals().feedbackReporter) {
        globals().feedbackReporter(
            localizedString(QStringLiteral("image_picker_image_to_small_condensed")),
            localizedString(QStringLiteral("image_picker_image_minimum_dimensions")).arg(MinimumImageSize),
            2);
    }
    return false;
}

void CustomImageStore::setStockIconResolver(StockIconResolver resolver) {
    globals().stockIconResolver = std::move(resolver);
}

void CustomImageStore::setFeedbackReporter(FeedbackReporter reporter) {
    globals().feedbackReporter = std::move(reporter);
}

// --- files and lookups ---------------------------------------------------------

bool CustomImageStore::isLocalStore() const {
    // Decided by identity, not by folder: another store object opened on the same directory is not
    // the local one and neither uses display copies nor cleans up.
    return this == globals().localStore.get();
}

QString CustomImageStore::customImageFilePath(const QString &key) const {
    return filePathIn(m_imagesDirectory, safeImageFileStem(key), kPictureExtension);
}

QString CustomImageStore::thumbnailFilePath(const QString &key) const {
    return filePathIn(m_imagesDirectory, safeImageFileStem(key), kThumbnailExtension);
}

QStringList CustomImageStore::imageFiles() const {
    return pictureFileNames(m_imagesDirectory);
}

QStringList CustomImageStore::imageHashes() const {
    const QStringList files = imageFiles();
    // The folder's kept listing comes back as the same shared list while the
    // folder is unchanged: its keys are then the ones made last time.
    if (!files.isEmpty() && files.constData() == m_hashedFiles.constData() &&
        files.size() == m_hashedFiles.size())
        return m_fileHashes;
    QStringList hashes;
    hashes.reserve(files.size());
    for (const QString &name : files)
        hashes.append(name.chopped(kPictureExtension.size() + 1));
    m_hashedFiles = files;
    m_fileHashes = hashes;
    return hashes;
}

// The order matters: cached images answer at once, and stock icon keys go to the resolver before
// they could be taken for file names. What the resolver returns is not cached here. If the
// built-in icon cannot be loaded, the key is still tried as a file.
QImage CustomImageStore::customImageWithHash(const QString &key) {
    if (key.isEmpty())
        return QImage();
    const auto cached = m_customImageCache.constFind(key);
    if (cached != m_customImageCache.cend())
        return cached.value();
    if (key.startsWith(StockIconHashPrefix)) {
        const auto &resolver = globals().stockIconResolver;
        return resolver ? resolver(key.mid(StockIconHashPrefix.size())) : QImage();
    }
    if (key.compare(quorvixIconHash, Qt::CaseInsensitive) == 0) {
        const QImage icon = resourceImage(QStringLiteral("icon_transparent"));
        if (!icon.isNull()) {
            m_customImageCache.insert(key, icon);
            return icon;
        }
    }
    const QString stem = safeImageFileStem(key);
    if (stem.isEmpty())
        return QImage();
    return loadAndCache(key, stem);
}

QImage CustomImageStore::loadAndCache(const QString &key, const QString &stem) {
    const bool local = isLocalStore();
    QString path = filePathIn(m_imagesDirectory, stem, kPictureExtension);
    // Loading the reduced copy avoids decoding the full picture again. It is only ever a
    // replacement for display; customImageFilePath() still names the full picture.
    if (local) {
        const QString thumbnail = filePathIn(m_imagesDirectory, stem, kThumbnailExtension);
        if (QFileInfo::exists(thumbnail))
            path = thumbnail;
    }
    const QImage image = decodeImageFile(path, "png");
    const QSize pixels = getRepresentationSize(image);
    // Raised to 1 so that the divisions below are defined.
    const double w = std::max(1, pixels.width());
    const double h = std::max(1, pixels.height());
    if (w <= ThumbnailImageSizeLimit && h <= ThumbnailImageSizeLimit) {
        // A failed load is not cached, so a file that arrives later is found by the next request.
        if (image.isNull())
            return QImage();
        m_customImageCache.insert(key, image);
        return image;
    }
    // The smaller of the two ratios keeps the proportions and makes both sides fit. With a limit
    // of 640, a picture of 1280 x 320 gives min(0.5, 1) = 0.5 and becomes 640 x 160.
    const double factor = std::min(std::min<double>(ThumbnailImageSizeLimit, w) / w,
                                   std::min<double>(ThumbnailImageSizeLimit, h) / h);
    const QImage scaled = scaledImageCopy(image, int(std::lround(w * factor)), int(std::lround(h * factor)));
    if (scaled.isNull())
        return QImage();
    // The next load takes this copy instead of scaling again. The result of the write is ignored,
    // because the scaled image is already in hand and a missing copy only costs the same work once
    // more.
    if (local)
        writeFileAtomically(filePathIn(m_imagesDirectory, stem, kThumbnailExtension),
                            encodePngDeterministic(scaled));
    m_customImageCache.insert(key, scaled);
    return scaled;
}

// Removes an entry only if nobody else shares the image and its key is not referenced. Dropping a
// shared image would free no memory and would make the next request decode a second one.
void CustomImageStore::dropUnusedImages(const QSet<QString> &referencedKeys) {
    for (auto it = m_customImageCache.begin(); it != m_customImageCache.end();) {
        // A detached image is held by the cache alone.
        if (it.value().isDetached() && !referencedKeys.contains(it.key()))
            it = m_customImageCache.erase(it);
        else
            ++it;
    }
}

// The store is passed as the sender, and the operation travels as an int that receivers have to
// convert back.
void CustomImageStore::dispatchImageNotification(const QString &key, CustomImageOperation operation) {
    QVariantMap userInfo;
    userInfo.insert(customImageNotificationHashKey, key);
    userInfo.insert(customImageNotificationOperationKey, int(operation));
    NotificationCenter::defaultCenter().postNotification(customImagesChangedNotification, this, userInfo);
}

// --- deleting -------------------------------------------------------------------

void CustomImageStore::deleteCustomImage(const QString &key) {
    const QString stem = safeImageFileStem(key);
    if (stem.isEmpty())
        return;
    // File and cache entry go before the notification, so a listener that asks for the picture
    // again does not get the old one. The notification is sent whether or not there was a file.
    QFile::remove(filePathIn(m_imagesDirectory, stem, kPictureExtension));
    m_customImageCache.remove(key);
    if (isLocalStore())
        QFile::remove(filePathIn(m_imagesDirectory, stem, kThumbnailExtension));
    dispatchImageNotification(key, CustomImageOperation::Deleted);
}

void CustomImageStore::deleteAllImages() {
    // imageHashes() returns its own list, so the folder may change under the loop. Each picture is
    // announced separately.
    for (const QString &key : imageHashes())
        deleteCustomImage(key);
}

// Runs on the calling thread and, with an invalid time, without an age limit. It answers 0 both
// when it refuses the collection and when there was nothing to delete, and it sends no
// notifications.
int CustomImageStore::deleteUnusedImages(const ReferencedImageKeys &inUse) {
    if (!isLocalStore() || !acceptableCollection(inUse))
        return 0;
    const QStringList deleted = deleteUnusedFiles(m_imagesDirectory, usedStemsOf(inUse.keys), QDateTime());
    forgetDeletedImages(m_customImageCache, deleted);
    return int(deleted.size());
}

// Deletes files on a pool thread and finishes on the application's thread. Even a refusal reports
// its 0 through the event queue, so done does not run before this call returns; only without an
// application object is it called directly.
void CustomImageStore::deleteUnusedImagesInBackground(const ReferencedImageKeys &inUse,
                                                      std::function<void(int)> done) {
    QObject *mainContext = QCoreApplication::instance();
    if (!isLocalStore() || !acceptableCollection(inUse) || !mainContext) {
        if (done) {
            if (mainContext)
                QMetaObject::invokeMethod(
                    mainContext, [done] { done(0); }, Qt::QueuedConnection);
            else
                done(0);
        }
        return;
    }
    const QString directory = m_imagesDirectory;
    const QSet<QString> used = usedStemsOf(inUse.keys);
    // Taken before the work starts: pictures stored from now on are newer than this moment and
    // survive, although the used set does not contain them.
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    // A weak reference to the store's life token tells the final step whether the store still
    // exists. Until that has been checked, the captured this must not be used, and so the worker
    // uses only the copied values.
    const std::weak_ptr<int> alive = m_lifeToken;
    // Raised before the worker starts, so that there is no gap in which a picture is stored again
    // without its time being refreshed.
    ++s_pendingCleanups;
    QThreadPool::globalInstance()->start([this, directory, used, startedAt, alive, done, mainContext] {
        const QStringList deleted = deleteUnusedFiles(directory, used, startedAt);
        // Cache entries belong to the main thread: prune them there.
        QMetaObject::invokeMethod(
            mainContext,
            [this, deleted, alive, done] {
                // The counter belongs to the process, not to the store, so it is lowered even when
                // the store is gone. Otherwise later stores would go on refreshing file times.
                --s_pendingCleanups;
                if (!alive.expired())
                    forgetDeletedImages(m_customImageCache, deleted);
                if (done)
                    done(int(deleted.size()));
            },
            Qt::QueuedConnection);
    });
}

// --- copying and storing --------------------------------------------------------

bool CustomImageStore::copyImage(const QString &key, CustomImageStore *from) {
    if (!from || from == this)
        return false;
    const QString stem = safeImageFileStem(key);
    // Only pictures named by their hash can be copied, since the name is what the data is checked
    // against below.
    if (!isContentKey(stem))
        return false;
    const QString target = filePathIn(m_imagesDirectory, stem, kPictureExtension);
    if (target.isEmpty())
        return false;
    // Counts as success without reading the file or sending a notification.
    if (QFileInfo::exists(target))
        return true;
    QFile source(from->customImageFilePath(stem));
    if (source.fileName().isEmpty() || !source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = source.readAll();
    if (sha1Hex(data) != stem) // never spread a damaged or mislabelled picture
        return false;
    if (writePicture(stem, data).isEmpty())
        return false;
    dispatchImageNotification(key, CustomImageOperation::Stored);
    return true;
}

// Answers the keys of the pictures a map uses, without clip art, and copies those that live in
// another store into this one. A key whose copy failed is still in the answer, so the result says
// what the map needs, not what is present here.
QSet<QString> CustomImageStore::gatherImagesOf(const MindMap &map) {
    QSet<QString> hashes;
    for (const QString &key : map.collectReferencedImages())
        if (!key.isEmpty() && !isClipArtImageHash(key))
            hashes.insert(key);
    CustomImageStore *mapStore = map.imageStore().get();
    if (mapStore && mapStore != this)
        for (const QString &key : std::as_const(hashes))
            copyImage(key, mapStore);
    return hashes;
}

// Pictures that were already here count as copied too, because copyImage() answers true for them.
int CustomImageStore::copyImages(const QStringList &keys, CustomImageStore *from) {
    int copied = 0;
    for (const QString &key : keys)
        copied += copyImage(key, from) ? 1 : 0;
    return copied;
}

QString CustomImageStore::writePicture(const QString &stem, const QByteArray &png) {
    const QString path = filePathIn(m_imagesDirectory, stem, kPictureExtension);
    if (path.isEmpty())
        return QString();
    // The folder is created on the first write, so a store can be pointed at a directory that does
    // not exist yet.
    if (!QFileInfo(m_imagesDirectory).isDir())
        QDir().mkpath(m_imagesDirectory);
    return writeFileAtomically(path, png) ? path : QString();
}

QString CustomImageStore::storeImagePngData(const QByteArray &data) {
    if (data.isEmpty() || !isAcceptablePngData(data))
        return QString();
    // The key is the hash of the bytes, so storing the same data twice ends at the same file.
    const QString key = sha1Hex(data);
    const QString path = filePathIn(m_imagesDirectory, key, kPictureExtension);
    if (path.isEmpty())
        return QString();
    if (QFileInfo::exists(path)) {
        // An unreferenced picture from yesterday may be stored again while a clean-up is under
        // way. With its old time it would be deleted after its key had been handed out; the new
        // time puts it past the clean-up's start.
        if (s_pendingCleanups.load() > 0) {
            QFile file(path);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        }
        return key;
    }
    if (writePicture(key, data).isEmpty())
        return QString();
    dispatchImageNotification(key, CustomImageOperation::Stored);
    return key;
}

QString CustomImageStore::storeImageData(const QByteArray &data) {
    // The data may be in another format, so it is decoded and encoded anew. The key therefore
    // belongs to the PNG written here, not to the bytes passed in.
    const QImage image = decodeImageData(data);
    return image.isNull() ? QString() : storeImage(image);
}

QString CustomImageStore::storeImage(const QImage &image) {
    if (image.isNull())
        return QString();
    // The encoder has to give the same bytes for the same picture, or equal images would be stored
    // under different keys.
    return storeImagePngData(encodePngDeterministic(image));
}

QString CustomImageStore::importImageWithExternalHash(const QImage &image, const QString &key) {
    if (image.isNull())
        return QString();
    // The picture is encoded afresh, so this succeeds only if key is the hash of exactly those
    // bytes. When the original data is at hand, importImageDataWithExternalHash() is the one to
    // use.
    return importImageDataWithExternalHash(encodePngDeterministic(image), key);
}

QString CustomImageStore::importImageDataWithExternalHash(const QByteArray &pngData, const QString &key) {
    const QString stem = safeImageFileStem(key);
    // The key comes from elsewhere and is accepted only if the data really hashes to it. That
    // keeps the rule that a file's name describes its content.
    if (!isContentKey(stem) || pngData.isEmpty() || sha1Hex(pngData) != stem || !isAcceptablePngData(pngData))
        return QString();
    if (writePicture(stem, pngData).isEmpty())
        return QString();
    // An existing file is overwritten here, so images decoded from it are dropped. The cache is
    // keyed by whatever form of key the caller used, and several forms can share one stem, hence
    // the comparison of stems over the whole cache.
    for (auto it = m_customImageCache.begin(); it != m_customImageCache.end();) {
        if (safeImageFileStem(it.key()) == stem)
            it = m_customImageCache.erase(it);
        else
            ++it;
    }
    dispatchImageNotification(key, CustomImageOperation::Stored);
    return key;
}

QString CustomImageStore::importImage(const QImage &image, int sizeLimit) {
    if (image.isNull() || sizeLimit <= 0)
        return QString();
    const QSize pixels = getRepresentationSize(image);
    // Checked on the original size, before any reduction.
    if (!checkMinimumImageSize(QSizeF(pixels)))
        return QString();
    const double w = std::max(1, pixels.width());
    const double h = std::max(1, pixels.height());
    if (w <= sizeLimit && h <= sizeLimit)
        return storeImage(image);
    // Dividing by the longer side brings it to the limit and keeps the proportions: 2000 x 1000
    // with a limit of 500 gives 0.25 and a picture of 500 x 250.
    const double factor = double(sizeLimit) / std::max(w, h);
    return storeImagePngData(
        scaledImagePng(image, int(std::lround(w * factor)), int(std::lround(h * factor))));
}

QString CustomImageStore::importImageFromURL(const QUrl &url, int sizeLimit) {
    // Only local files: a picture on the network is fetched by its own component.
    if (!url.isValid() || !url.isLocalFile())
        return QString();
    return importImageFromFile(url.toLocalFile(), sizeLimit);
}

QString CustomImageStore::importImageFromFile(const QString &path, int sizeLimit) {
    if (path.isEmpty())
        return QString();
    return importImage(decodeImageFile(path), sizeLimit);
}

// Files that cannot be imported are skipped, so the answer may be shorter than the input and its
// positions need not match. The same picture given twice yields its key twice.
QStringList CustomImageStore::importImageUrls(const QList<QUrl> &urls, int sizeLimit) {
    QStringList keys;
    for (const QUrl &url : urls) {
        const QString key = importImageFromURL(url, sizeLimit);
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

// For a picture that was written into the folder by other code. Listeners are told only once the
// file is really there under a content key.
void CustomImageStore::imageExternallyImported(const QString &key) {
    const QString stem = safeImageFileStem(key);
    if (!isContentKey(stem) || !QFileInfo::exists(filePathIn(m_imagesDirectory, stem, kPictureExtension)))
        return;
    dispatchImageNotification(key, CustomImageOperation::Stored);
}

bool CustomImageStore::insertDefaultCustomIcon(const QString &resourceImageName) {
    if (!isResourceImageName(resourceImageName))
        return false;
    const QImage image = resourceImage(resourceImageName);
    return !image.isNull() && !storeImage(image).isEmpty();
}

void CustomImageStore::checkDefaultCustomIcons() {
    // The default icons go only into an empty store, so a user who has deleted some of them does
    // not get them back. A store emptied completely is filled again at the next check.
    if (!imageFiles().isEmpty())
        return;
    for (const char *name : {"ic8_48_black_hat", "ic8_48_blue_hat", "ic8_48_green_hat", "ic8_48_red_hat",
                             "ic8_48_white_hat", "ic8_48_yellow_hat"})
        insertDefaultCustomIcon(QString::fromLatin1(name));
}

} // namespace quorvix
