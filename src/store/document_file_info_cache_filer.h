#pragma once

#include <QByteArray>

namespace quorvix {

class DocumentURLCache;

// Reads and writes the recent list's "fileInfo.xml": the root "file-cache"
// with one "file" element per entry ("id": the path; "modified": seconds since
// 1 January 2001 UTC with six decimals).
class DocumentFileInfoCacheFiler {
public:
    explicit DocumentFileInfoCacheFiler(DocumentURLCache *cache) : m_cache(cache) {} // initWithCache

    // Fills the list with the entries whose files exist now; false for data
    // that is no such document.
    bool loadCacheFromData(const QByteArray &data);
    QByteArray buildDataFromCache() const;

    // Reads the list's file when it exists.
    static void loadCache(DocumentURLCache *cache);
    // Writes the list's file atomically; nothing when no bytes come out.
    static bool saveCache(DocumentURLCache *cache);

private:
    DocumentURLCache *m_cache;
};

} // namespace quorvix
