#pragma once

#include <QString>

namespace quorvix {

// Working folders for maps read from bytes (the thumbnail maker): below the
// cache root, "storages" holds one "qvrx_N" folder per map being read. Not a
// MindMapProvider. The "storages" folder is emptied once per process, when the
// first provider is made.
class DataMindMapProvider {
public:
    explicit DataMindMapProvider(const QString &cacheRootDirectory); // initWithCacheRootDirectory
    ~DataMindMapProvider() = default;
    DataMindMapProvider(const DataMindMapProvider &) = delete;
    DataMindMapProvider &operator=(const DataMindMapProvider &) = delete;

    // Makes the process-wide provider on the first call only.
    static void initDataMindMapProvider(const QString &cacheRootDirectory);
    // The process-wide provider, or null before initDataMindMapProvider().
    static DataMindMapProvider *instance();

    // The root followed by "storages"; null without a root.
    QString providerCacheRootDirectory() const;
    void cleanupProvidersDirectory();
    // The path "storages/qvrx_N" for the smallest N whose path does not exist
    // yet (the "storages" folder is made when missing); the working folder
    // itself is not made. Null without a root.
    QString claimCacheDirectory() const;
    // Claims a working folder and makes it in one step, so two claims made at
    // the same time (by several providers or threads) never share a folder.
    // Null without a root or when no folder can be made.
    QString createCacheDirectory() const;

    QString cacheRootDirectory() const { return m_cacheRootDirectory; }
    void setCacheRootDirectory(const QString &directory) { m_cacheRootDirectory = directory; }

    // Whether a folder path has the form of a working folder this provider hands out.
    static bool isWorkingFolderPath(const QString &path);

private:
    QString m_cacheRootDirectory;
};

} // namespace quorvix
