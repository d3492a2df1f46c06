#pragma once

#include <QString>
#include <QUrl>

#include <memory>

#include "platform/timestamp.h"

namespace quorvix {

// One map file of the Files provider's recent list: its id (the absolute
// path), its URL, the SHA-1 of the id (the key of its thumbnail) and the
// file's modification date when the list last looked.
class DocumentURLCacheItem {
public:
    DocumentURLCacheItem(const QString &mindMapId, const QUrl &url); // initWithId:url:

    QString mindMapId() const { return m_mindMapId; }
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    // 40 lower-case hexadecimal digits.
    QString hashValue() const { return m_hashValue; }
    Timestamp timestamp() const { return m_timestamp; }
    void setTimestamp(const Timestamp &timestamp) { m_timestamp = timestamp; }

    // The SHA-1 of the id's UTF-8 bytes in lower-case hexadecimal.
    static QString hashForId(const QString &mindMapId);

private:
    const QString m_mindMapId;
    QUrl m_url;
    const QString m_hashValue;
    Timestamp m_timestamp;
};

using DocumentURLCacheItemPtr = std::shared_ptr<DocumentURLCacheItem>;

} // namespace quorvix
