/*
 * Converts the recent list to and from its XML file. Loading checks the file's size, parses it and
 * hands over the entries whose files still exist through itemLoaded(); saving builds the whole
 * document in memory before the file is replaced. The static functions handle the file, the member
 * functions the bytes.
 */
#include "store/document_file_info_cache_filer.h"

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"
#include "store/document_url_cache.h"

namespace quorvix {

namespace {

// The list file is small; anything much larger is not ours.
constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

} // namespace

bool DocumentFileInfoCacheFiler::loadCacheFromData(const QByteArray &data) {
    if (data.isEmpty() || !m_cache)
        return false;
    const XmlDocument document = XmlDocument::fromData(data);
    if (document.isNull())
        return false;
    const XmlElement root = document.rootElement();
    // The root name is checked before the cache is touched, so foreign XML adds no entries.
    if (root.isNull() || root.name() != QLatin1String("file-cache"))
        return false;
    for (const XmlElement file : root.children("file")) {
        const QString id = file.attribute("id");
        if (id.isEmpty())
            continue;
        const QUrl url = DocumentURLCache::restoreURLForId(id);
        // Files that vanished while the program was closed drop out here.
        if (url.isEmpty() || !QFileInfo::exists(url.toLocalFile()))
            continue;
        auto item = std::make_shared<DocumentURLCacheItem>(id, url);
        bool ok = false;
        const double seconds = file.attribute("modified").toDouble(&ok);
        // A missing or unreadable number keeps the entry, with the timestamp its constructor gave
        // it.
        if (ok)
            item->setTimestamp(Timestamp::fromSecondsSinceReferenceDate(seconds));
        m_cache->itemLoaded(item);
    }
    // True means the document was recognised, even if no entry survived the checks above.
    return true;
}

QByteArray DocumentFileInfoCacheFiler::buildDataFromCache() const {
    if (!m_cache)
        return QByteArray();
    XmlDocument document("file-cache");
    XmlElement root = document.rootElement();
    for (const DocumentURLCacheItemPtr &item : m_cache->items()) {
        XmlElement file = root.addChild("file");
        if (!item->mindMapId().isEmpty())
            file.setAttribute("id", item->mindMapId());
        if (!item->timestamp().isNull())
            file.setAttribute("modified",
                              QString::asprintf("%f", item->timestamp().secondsSinceReferenceDate()));
    }
    return document.toData();
}

void DocumentFileInfoCacheFiler::loadCache(DocumentURLCache *cache) {
    if (!cache)
        return;
    QFile file(cache->fileName());
    // The size is checked before opening, so an oversized file is never read into memory.
    if (cache->fileName().isEmpty() || !file.exists() || file.size() > maximumFileSize ||
        !file.open(QIODevice::ReadOnly))
        return;
    DocumentFileInfoCacheFiler(cache).loadCacheFromData(file.readAll());
}

bool DocumentFileInfoCacheFiler::saveCache(DocumentURLCache *cache) {
    if (!cache)
        return false;
    const QByteArray data = DocumentFileInfoCacheFiler(cache).buildDataFromCache();
    if (data.isEmpty() || cache->fileName().isEmpty())
        return false;
    return writeFileAtomically(cache->fileName(), data);
}

} // namespace quorvix
