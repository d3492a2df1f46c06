#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include "clouds/kit/cloud_provider_base.h"

namespace quorvix {

class Dropbox;
class DropboxStorage;
class MindMapSearchCache;

// The provider of Dropbox (type 1, id "Dropbox"). Its maps are cached in
// "dropbox-cache", a mirror of the Dropbox folders in lower case and
// decomposed form; storage ids are Dropbox paths, compared ignoring case.
class DropboxProvider : public CloudPathProvider<Dropbox, DropboxStorage> {
public:
    DropboxProvider(Dropbox *service, const QString &rootDirectory);

    // A path the service reported may name a local file only when it begins
    // with "/" and none of its parts is empty, "." or ".." and it holds no NUL
    // ("\" counts as "/"); the root "/" is one.
    static bool isSafeServicePath(const QString &path);

    // nil, "" and "/" give the root; otherwise "\" becomes "/", the leading
    // "/" goes, the rest is lower-cased and decomposed below the root. Null
    // for a path that could lead outside the root.
    QString cacheFilePathForFileId(const QString &fileId) const override;
    bool isValidMapId(const QString &storageId) const override;
    // Open storages follow a rename made at the service (and tell the
    // editors); answers whether any storage was open on the old path.
    bool fileRenamedFrom(const QString &oldPath, const QString &newPath);

    // Writes the data as a new file of a unique name in the folder, records it
    // as never uploaded and starts its upload; the new path or null.
    QString createNewFile(const QString &fileName, const QString &folder, const QByteArray &data) override;
    std::shared_ptr<MindMapSearchCache> buildSearchCache() override;

protected:
    QString parentFolderOf(const QString &path) const override;
};

// One opened Dropbox map: its source file is the cached copy.
class DropboxStorage : public CloudPathStorage {
public:
    using CloudPathStorage::CloudPathStorage;
};

} // namespace quorvix
