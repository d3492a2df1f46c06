/*
 * Maps a file extension, given without its dot and in any case, to a list item type, trying the
 * fixed formats before Qt's readable picture formats.
 */
#include "clouds/common/file_list_item_type.h"

#include <QImageReader>
#include <QSet>

namespace quorvix {

FileListItemType extensionToItemType(const QString &extension) {
    const QString lower = extension.toLower();
    if (lower == QLatin1String("qvrx"))
        return FileListItemType::MindMap;
    if (lower == QLatin1String("opml"))
        return FileListItemType::Opml;
    if (lower == QLatin1String("mm"))
        return FileListItemType::FreeMind;
    // Tested before the pictures, so a PDF stays Pdf even if an image plugin lists that format.
    if (lower == QLatin1String("pdf"))
        return FileListItemType::Pdf;
    // The picture formats are asked for once per process.
    static const QSet<QString> images = [] {
        QSet<QString> formats;
        // Lowercased like the extension, so "PNG" matches.
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            formats.insert(QString::fromLatin1(format).toLower());
        return formats;
    }();
    if (!lower.isEmpty() && images.contains(lower))
        return FileListItemType::Image;
    return FileListItemType::Other;
}

} // namespace quorvix
