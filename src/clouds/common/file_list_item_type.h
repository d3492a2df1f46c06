#pragma once

#include <QString>

namespace quorvix {

// The kind of a file or folder in a cloud listing, as bits, so that a filter
// is a mask of them.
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

// The type of a file-name extension, compared ignoring case: "qvrx", "opml",
// "mm" and "pdf" have their own; an extension of a picture format the
// program can read is an image; anything else (an empty one too) is Other.
FileListItemType extensionToItemType(const QString &extension);

} // namespace quorvix
