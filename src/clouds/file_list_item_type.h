#pragma once

#include <QString>

namespace quorvix {

// What a file or folder of a cloud listing is, as bits (the explorers filter by them).
enum FileListItemType : qint32 {
    FileListItemTypeFolder = 2,
    FileListItemTypeMindMap = 4, // "qvrx"
    FileListItemTypeOpml = 8,
    FileListItemTypeFreeMind = 16, // "mm"
    FileListItemTypeImage = 32,    // a picture format this program reads
    FileListItemTypePdf = 64,
    FileListItemTypeOther = 128,
};

// The type of a file name extension, compared ignoring case: "qvrx", "opml",
// "mm", "pdf", then the picture formats Qt reads; anything else is "other".
FileListItemType fileListItemTypeForExtension(const QString &extension);

} // namespace quorvix
