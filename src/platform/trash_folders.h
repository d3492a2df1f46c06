#pragma once

#include <QString>

#include "platform/quorvix_error.h"

namespace quorvix {

// The desktop's trash (the freedesktop.org trash specification, as Qt's
// QFile::moveToTrash follows it).
class TrashFolders {
public:
    // Whether the path lies inside a trash folder: the user's own
    // ($XDG_DATA_HOME/Trash) or a ".Trash-<uid>" / ".Trash/<uid>" folder at the
    // top of a mounted volume.
    static bool isInTrash(const QString &path);
    // Moves the file to the trash; false (with the system's reason in the
    // error's failure reason) when it cannot. `code` and `descriptionKey` make
    // the error's code and description (with the file name). `pathInTrash`
    // receives where the file went.
    static bool moveToTrash(const QString &path, int code, const char *descriptionKey, QuorvixError *error,
                            QString *pathInTrash = nullptr);
};

} // namespace quorvix
