/*
 * Sorts a file name extension, given without its dot, into one of the listing types; an empty or
 * unknown one is "other".
 */
#include "clouds/file_list_item_type.h"

#include <QImageReader>
#include <QSet>

namespace quorvix {

FileListItemType fileListItemTypeForExtension(const QString &extension) {
    const QString lower = extension.toLower();
    if (lower == QLatin1String("qvrx"))
        return FileListItemTypeMindMap;
    if (lower == QLatin1String("opml"))
        return FileListItemTypeOpml;
    if (lower == QLatin1String("mm"))
        return FileListItemTypeFreeMind;
    // The named formats are tested before the pictures, so "pdf" stays a PDF even where an image
    // plugin of Qt lists it as readable.
    if (lower == QLatin1String("pdf"))
        return FileListItemTypePdf;
    // The readable picture formats are asked once per process.
    static const QSet<QString> pictures = [] {
        QSet<QString> formats;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            formats.insert(QString::fromLatin1(format).toLower());
        return formats;
    }();
    if (!lower.isEmpty() && pictures.contains(lower))
        return FileListItemTypeImage;
    return FileListItemTypeOther;
}

} // namespace quorvix
