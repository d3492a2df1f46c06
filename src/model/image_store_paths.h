#pragma once

#include <QString>

namespace quorvix {

// Folders of the process-wide picture stores. The data root is
// $QUORVIX_DATA_ROOT when set (tests point it at a scratch folder), else the
// folder "Quorvix" in the user's data folder; null when there is none. Nothing
// is created here.
class ImageStorePaths {
public:
    static QString dataRoot();
    static QString localImagesDirectory();     // <root>/Mind Maps/Images
    static QString customIconsDirectory();     // <root>/Mind Maps/Custom Icons
    static QString clipboardImagesDirectory(); // <root>/Mind Maps/Clipboard
    static QString imageSourcesDirectory();    // <root>/Image Sources
};

} // namespace quorvix
