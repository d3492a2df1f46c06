#pragma once

#include <QString>
#include <QStringList>

namespace quorvix {

// The file panels the Files provider's commands show; the user interface
// installs its own (DocumentServices::setPanels). Without one every panel
// answers as if cancelled.
class DocumentPanels {
public:
    virtual ~DocumentPanels() = default;
    // A save panel for a new map: starts in `directory` (when given) with the
    // proposed file name; answers the chosen path or null when cancelled.
    virtual QString chooseNewMapFile(const QString &title, const QString &directory,
                                     const QString &proposedName) {
        (void)title;
        (void)directory;
        (void)proposedName;
        return QString();
    }
    // An open panel for one file with one of the extensions (any file when
    // empty); answers the chosen path or null when cancelled.
    virtual QString chooseFile(const QString &title, const QStringList &extensions) {
        (void)title;
        (void)extensions;
        return QString();
    }
};

} // namespace quorvix
