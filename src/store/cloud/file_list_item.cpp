/*
 * Sorts files into types by extension, then filters and orders the rows of a file list. Name
 * comparisons all go through one shared collator. Each row computes its trimmed name and its
 * collation key on first use and keeps them until the file name changes. Sorting by date falls
 * back to the same name order.
 */
#include "store/cloud/file_list_item.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace quorvix {

const QCollator &fileBrowserCollator() {
    // Built once, at the first call. Sort keys can only be compared when they come from the same
    // collator, so a later change of the default locale must not replace it.
    static const QCollator collator = [] {
        // The C locale (LANG=C or C.UTF-8) collates by code point: capitals
        // before small letters and "map 10" before "map 9". A file browser's
        // order needs a real collation there, so take English's.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

namespace {

// The extensions of the picture formats the program reads, asked for once:
// the suffixes of every readable MIME type, and the reader's format names.
const QSet<QString> &imageExtensions() {
    static const QSet<QString> extensions = [] {
        QSet<QString> result;
        const QMimeDatabase database;
        for (const QByteArray &name : QImageReader::supportedMimeTypes()) {
            const QMimeType type = database.mimeTypeForName(QString::fromLatin1(name));
            for (const QString &suffix : type.suffixes())
                result.insert(suffix.toLower());
        }
        // Format names are added as well, so a format whose MIME type the database does not know
        // is still found by its name.
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            result.insert(QString::fromLatin1(format).toLower());
        return result;
    }();
    return extensions;
}

int sign(int value) { return (value > 0) - (value < 0); }

} // namespace

FileListItemType extensionToItemType(const QString &extension) {
    const QString lower = extension.toLower();
    if (lower == QLatin1String("qvrx"))
        return FileListItemType::MindMap;
    if (lower == QLatin1String("opml"))
        return FileListItemType::Opml;
    if (lower == QLatin1String("mm"))
        return FileListItemType::FreeMind;
    if (lower == QLatin1String("pdf"))
        return FileListItemType::Pdf;
    if (!lower.isEmpty() && imageExtensions().contains(lower))
        return FileListItemType::Image;
    return FileListItemType::Other;
}

FileListItemType detectItemType(const QString &localPath) {
    const QFileInfo info(localPath);
    if (info.isDir())
        return FileListItemType::Folder;
    // The suffix is what follows the last dot: "plan.v2.pdf" gives "pdf" and so Pdf. A path where
    // nothing exists is also judged by its extension.
    return extensionToItemType(info.suffix());
}

int compareFileNames(const QString &a, const QString &b) { return sign(fileBrowserCollator().compare(a, b)); }

void FileListItem::setFileName(const QString &name) {
    if (name == m_fileName)
        return;
    m_fileName = name;
    // Both caches derive from the name; a stale key would leave the row sorted under its old name.
    m_justFileName.reset();
    m_sortKey.reset();
}

const QString &FileListItem::justFileName() const {
    if (!m_justFileName) {
        if (isDirectory()) {
            m_justFileName = m_fileName;
        } else {
            // Only a dot after the first character cuts the name: "a.b.pdf" becomes "a.b", while
            // ".hidden" (dot at 0) and "notes" (dot at -1) stay whole.
            const qsizetype dot = m_fileName.lastIndexOf(QLatin1Char('.'));
            m_justFileName = dot > 0 ? m_fileName.left(dot) : m_fileName;
        }
    }
    return *m_justFileName;
}

// Made from the name without its extension, so "b.pdf" and "b.opml" get equal keys. A copied row
// shares the key through the pointer, and renaming one of the two resets only its own pointer.
const QCollatorSortKey &FileListItem::sortKey() const {
    if (!m_sortKey)
        m_sortKey = std::make_shared<QCollatorSortKey>(fileBrowserCollator().sortKey(justFileName()));
    return *m_sortKey;
}

int FileListItem::compare(const FileListItem &other) const {
    if (isDirectory() == other.isDirectory())
        return sign(sortKey().compare(other.sortKey()));
    // Folder has the value 2, below the file types from MindMap (4) to Other (128), so a folder
    // against a map gives sign(2 - 4) = -1.
    return sign(qint32(m_type) - qint32(other.m_type));
}

int FileListItem::compareDate(const FileListItem &other) const {
    if (!isDirectory() && !other.isDirectory() && m_modified.isValid() && other.m_modified.isValid() &&
        m_modified != other.m_modified)
        return m_modified > other.m_modified ? -1 : 1;
    return compare(other);
}

FileListItems filterFileListItems(const FileListItems &items, quint32 typeMask) {
    FileListItems kept;
    kept.reserve(items.size());
    // With the mask 6 a map is kept (4 & 6 = 4) and a PDF dropped (64 & 6 = 0). Null entries are
    // dropped here too.
    for (const FileListItemPtr &item : items)
        if (item && (quint32(item->type()) & typeMask) != 0)
            kept.append(item);
    return kept;
}

// The list must hold no null entries, since the comparisons dereference both sides. Rows that
// compare equal keep their present order.
void sortFileListItems(FileListItems &items, bool sortOnDate) {
    if (sortOnDate)
        std::stable_sort(items.begin(), items.end(),
                         [](const FileListItemPtr &a, const FileListItemPtr &b) { return a->compareDate(*b) < 0; });
    else
        std::stable_sort(items.begin(), items.end(),
                         [](const FileListItemPtr &a, const FileListItemPtr &b) { return a->compare(*b) < 0; });
}

} // namespace quorvix
