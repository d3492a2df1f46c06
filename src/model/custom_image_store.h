#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace quorvix {

class MindMap;

enum class CustomImageOperation : int {
    Stored = 0,  // a picture was stored, imported or copied in
    Deleted = 1, // a picture was deleted
};

inline const QString customImagesChangedNotification = QStringLiteral("CustomImagesChangedNotification");
inline const QString customImageNotificationHashKey = QStringLiteral("imageHash");
inline const QString customImageNotificationOperationKey = QStringLiteral("operation");

// Reference keys name no file: a stock icon, or the application's icon.
inline const QString StockIconHashPrefix = QStringLiteral(".icon:");
inline const QString quorvixIconHash = QStringLiteral(".quorvix-icon");

// The keys that the maps of a store reference, as collected by the caller.
// `complete` must only be set when every map was read successfully; the
// clean-up does nothing for an incomplete collection.
struct ReferencedImageKeys {
    QSet<QString> keys;
    bool complete = false;
};

// A content-addressed picture store: one PNG file per key in one folder, named
// by the SHA-1 of its bytes, with an in-memory cache of at most 640-pixel copies.
// Main thread only, except the file part of the background clean-up.
class CustomImageStore {
public:
    CustomImageStore();
    explicit CustomImageStore(const QString &directory); // initInDirectory
    virtual ~CustomImageStore();

    CustomImageStore(const CustomImageStore &) = delete;
    CustomImageStore &operator=(const CustomImageStore &) = delete;

    // Process-wide stores: created on the first call and pointed at the folder.
    static std::shared_ptr<CustomImageStore> initLocalImageStore(const QString &directory);
    // With `defaultIcons` an empty store gets the default custom icons at once;
    // without, the caller asks for them later (checkDefaultCustomIcons).
    static std::shared_ptr<CustomImageStore> initCustomIconStore(const QString &directory,
                                                                 bool defaultIcons = true);
    static std::shared_ptr<CustomImageStore> initClipboardImageStore(const QString &directory);
    // Creates the three folders under the data root and initialises the stores with them.
    static void initDefaultImageStores();
    static std::shared_ptr<CustomImageStore> localImageStore();
    // Whether the process's local image store was set up (asks without a warning).
    static bool hasLocalImageStore();
    static std::shared_ptr<CustomImageStore> customIconStore();
    static std::shared_ptr<CustomImageStore> clipboardImageStore();
    static std::shared_ptr<CustomImageStore> nullImageStore();

    static bool isClipArtImageHash(const QString &key);
    static bool checkMinimumImageSize(const QSizeF &size);

    // Stock icons come from the icon registry, which registers itself here.
    using StockIconResolver = std::function<QImage(const QString &iconName)>;
    static void setStockIconResolver(StockIconResolver resolver);
    // Where refusals for the user go (the feedback centre): title, message, state.
    using FeedbackReporter = std::function<void(const QString &title, const QString &message, int state)>;
    static void setFeedbackReporter(FeedbackReporter reporter);

    bool isLocalStore() const;
    QString imagesDirectory() const { return m_imagesDirectory; }
    void setImagesDirectory(const QString &directory) { m_imagesDirectory = directory; }

    // Null for a key that is neither 40 hex digits nor "." followed by them.
    virtual QString customImageFilePath(const QString &key) const;
    QString thumbnailFilePath(const QString &key) const;

    virtual QStringList imageFiles() const;
    virtual QStringList imageHashes() const;

    virtual QImage customImageWithHash(const QString &key);

    // Drops every cached image that nothing outside the cache holds and whose
    // key is not among the referenced keys. Files are not touched.
    virtual void dropUnusedImages(const QSet<QString> &referencedKeys = QSet<QString>());
    int cachedImageCount() const { return int(m_customImageCache.size()); }

    void dispatchImageNotification(const QString &key, CustomImageOperation operation);

    virtual void deleteCustomImage(const QString &key);
    virtual void deleteAllImages();

    // Local store only: deletes the pictures (and display copies) whose keys the
    // maps no longer reference, without notifications, and answers their number.
    // An incomplete or empty collection deletes nothing.
    virtual int deleteUnusedImages(const ReferencedImageKeys &inUse);
    // The same, with the files deleted on a worker thread; the cache entries of
    // the deleted pictures are dropped afterwards on the main thread, where
    // `done` is then called with the number deleted. Pictures written after the
    // call are never deleted by it.
    virtual void deleteUnusedImagesInBackground(const ReferencedImageKeys &inUse,
                                                std::function<void(int)> done);

    // Copies the other store's picture into this folder. Answers whether the
    // picture is now here; announces operation 0 only when a copy was made.
    virtual bool copyImage(const QString &key, CustomImageStore *from);
    virtual int copyImages(const QStringList &keys, CustomImageStore *from);
    // The keys of the pictures the map shows (clip art aside), those of the map's own store copied
    // here when that store is another one, so that this folder carries them all.
    QSet<QString> gatherImagesOf(const MindMap &map);

    virtual QString storeImagePngData(const QByteArray &data);
    virtual QString storeImageData(const QByteArray &data);
    QString storeImage(const QImage &image);

    // Stores a picture under a key fixed elsewhere: only when the SHA-1 of the
    // PNG bytes equals the key.
    virtual QString importImageWithExternalHash(const QImage &image, const QString &key);
    virtual QString importImageDataWithExternalHash(const QByteArray &pngData, const QString &key);

    virtual QString importImage(const QImage &image, int sizeLimit);
    virtual QString importImageFromURL(const QUrl &url, int sizeLimit);
    virtual QString importImageFromFile(const QString &path, int sizeLimit);
    virtual QStringList importImageUrls(const QList<QUrl> &urls, int sizeLimit);
    virtual void imageExternallyImported(const QString &key);

    bool insertDefaultCustomIcon(const QString &resourceImageName);
    void checkDefaultCustomIcons();

private:
    QString writePicture(const QString &stem, const QByteArray &png);
    QImage loadAndCache(const QString &key, const QString &stem);

    QHash<QString, QImage> m_customImageCache;
    QString m_imagesDirectory;
    // The last listing imageHashes() answered for, and its keys.
    mutable QStringList m_hashedFiles;
    mutable QStringList m_fileHashes;
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};

} // namespace quorvix
