#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QCollator;
class QCollatorSortKey;

namespace quorvix {

// The kind of a file or folder in a flat file list, as bits, so that a
// listing filter is a mask of them.
enum class FileListItemType : qint32 {
    None = 0,
    Folder = 2,
    MindMap = 4,
    Opml = 8,
    FreeMind = 16,
    Image = 32,
    Pdf = 64,
    Other = 128,
};

// Listing masks in use.
inline constexpr quint32 FileListAllTypesMask = 254;      // every kind
inline constexpr quint32 FileListFoldersAndMapsMask = 6;  // folders and maps
inline constexpr quint32 FileListAllButMapsMask = 250;    // everything but maps

inline constexpr quint32 fileListTypeBit(FileListItemType type) { return quint32(type); }

// The type of a file-name extension, compared ignoring case: "qvrx", "opml",
// "mm" and "pdf" have their own; an extension of a picture format the
// program can read is an image; anything else (an empty one too) is Other.
FileListItemType extensionToItemType(const QString &extension);

// Folder when a directory exists at the local path, else the type of its extension.
FileListItemType detectItemType(const QString &localPath);

// The order a file browser uses: letter case ignored, digit runs by value,
// in the user's locale. Shared with the local store's items. Main thread only.
const QCollator &fileBrowserCollator();
int compareFileNames(const QString &a, const QString &b);

// One row of a flat file list: a file or folder of a cloud service or of the
// maps on disk, as a lister found it. The type is fixed at creation.
class FileListItem {
public:
    explicit FileListItem(FileListItemType type) : m_type(type) {}

    // The shown name without its extension (folders keep theirs whole).
    const QString &justFileName() const;

    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    // The item's id in its provider: a path (Dropbox, WebDAV, Files) or an
    // item id (Google Drive, OneDrive).
    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    FileListItemType type() const { return m_type; }
    bool isDirectory() const { return m_type == FileListItemType::Folder; }
    bool isQvrxMindMap() const { return m_type == FileListItemType::MindMap; }
    const QDateTime &modified() const { return m_modified; }
    void setModified(const QDateTime &date) { m_modified = date; }
    bool offlineAvailable() const { return m_offlineAvailable; }
    void setOfflineAvailable(bool available) { m_offlineAvailable = available; }
    const QImage &thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage &image) { m_thumbnail = image; }
    bool thumbnailUnavailable() const { return m_thumbnailUnavailable; }
    void setThumbnailUnavailable(bool unavailable) { m_thumbnailUnavailable = unavailable; }
    quint64 size() const { return m_size; }
    void setSize(quint64 size) { m_size = size; }

    // Name order: of two folders or two files their names without extension
    // in the file-browser order; otherwise folders first. Answers <0, 0 or >0.
    int compare(const FileListItem &other) const;
    // Date order: of two files with dates the later first, then name order.
    int compareDate(const FileListItem &other) const;

private:
    QString m_fileName;
    mutable std::optional<QString> m_justFileName;
    QString m_path;
    FileListItemType m_type;
    QDateTime m_modified;
    bool m_offlineAvailable = false;
    QImage m_thumbnail;
    bool m_thumbnailUnavailable = false;
    quint64 m_size = 0;
    mutable std::shared_ptr<QCollatorSortKey> m_sortKey;

    const QCollatorSortKey &sortKey() const;
};

using FileListItemPtr = std::shared_ptr<FileListItem>;
using FileListItems = QList<FileListItemPtr>;

// Keeps the items whose type has a bit in the mask.
FileListItems filterFileListItems(const FileListItems &items, quint32 typeMask);
// Sorts in the date order when asked, else in the name order.
void sortFileListItems(FileListItems &items, bool sortOnDate);

} // namespace quorvix
