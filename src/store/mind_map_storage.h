#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

#include "platform/quorvix_error.h"

namespace quorvix {

class CustomImageStore;
class MapSlides;
class MindMap;
class MindMapProvider;
class MindMapStorageDelegate;

// One opened map of one provider. The provider's list of open storages holds
// the storage from its creation until dispose(); the storage refers back to its
// provider and to its delegate without owning either.
//
// Calling order: the provider's createStorage(), setDelegate(), open(), read
// mindMapFileUrl() and getSlidesFileUrl(), any number of commitMindMap(),
// reopen() after outside changes, then setDelegate(nullptr), close(), dispose().
class MindMapStorage : public std::enable_shared_from_this<MindMapStorage> {
public:
    virtual ~MindMapStorage();
    MindMapStorage(const MindMapStorage &) = delete;
    MindMapStorage &operator=(const MindMapStorage &) = delete;

    // Makes a storage of a concrete class and enters it in its provider's list.
    // Concrete storages are made only through this (or an equivalent that calls
    // registerWithProvider() once the shared pointer exists).
    template <class T, class... Args> static std::shared_ptr<T> make(Args &&...args) {
        std::shared_ptr<T> storage(new T(std::forward<Args>(args)...));
        storage->registerWithProvider();
        return storage;
    }

    virtual QString guid() const { return QString(); }
    virtual QString title() const { return QString(); }
    // The provider's id, or "" once the storage has no provider.
    QString providerId() const;
    // True only for the very provider object and an equal (exact) non-null id.
    bool isEqual(const MindMapProvider *provider, const QString &id) const;
    virtual std::shared_ptr<CustomImageStore> imageStore() const { return nullptr; }

    // The map got a new name or moved at its provider; open editors hear of a
    // change from one id to another.
    void changeId(const QString &newId);
    void setInRecycler(bool inRecycler);

    virtual void open();
    virtual void close();
    // Drops the delegate, closes and leaves the provider; a second call does nothing.
    void dispose();
    // Reads the map's file again when open; false when it could not be read
    // (the storage then keeps what it read before).
    virtual bool reopen();
    // Why the last open() left the storage closed, when its file was read but is
    // no map that can be unpacked; null otherwise.
    virtual QuorvixError openFailure() const { return QuorvixError(); }
    void dropReferences();
    void externallyChanged();
    bool isLocalMindMap() const;
    virtual void centralThemeChanged(const QString &title) { (void)title; }

    // Writes the map (and its slides, which may be null); the base writes nothing.
    virtual bool commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error = nullptr);
    virtual QUrl mindMapFileUrl() const { return QUrl(); }
    virtual QUrl getSlidesFileUrl() const { return QUrl(); }
    virtual QByteArray getMindMapExportData() const { return QByteArray(); }

    // Links in a map of this storage and paths in the provider's namespace.
    QString expandCloudLink(const QString &link) const;
    QString makeCloudLinkRelative(const QString &path) const;
    static QString makeCloudLinkRelative(const QString &path, const QString &cloudDirectory,
                                         const MindMapProvider *provider);

    MindMapProvider *provider() const { return m_provider; }
    QString id() const { return m_id; }
    bool inRecycler() const { return m_inRecycler; }
    bool isOpen() const { return m_isOpen; }
    MindMapStorageDelegate *delegate() const { return m_delegate; }
    void setDelegate(MindMapStorageDelegate *delegate) { m_delegate = delegate; }

protected:
    MindMapStorage(MindMapProvider *provider, const QString &id);
    void registerWithProvider();
    // Runs the call from the event loop once the current work is done, unless
    // the storage is gone by then.
    void runLater(std::function<void()> call);
    // Tells the user that the map kept another program's version and that the
    // editor's went into the conflict copy: the message of the key names both.
    static void announceConflictCopy(const char *messageKey, const QString &kept, const QString &copy);

private:
    // The map's own path in the provider (the provider's path for the storage id).
    QString ownPath() const;

    MindMapProvider *m_provider = nullptr;
    QString m_id;
    bool m_isOpen = false;
    bool m_inRecycler = false;
    MindMapStorageDelegate *m_delegate = nullptr;
};

using MindMapStoragePtr = std::shared_ptr<MindMapStorage>;

} // namespace quorvix
