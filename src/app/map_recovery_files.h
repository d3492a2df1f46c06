#pragma once

#include <QString>
#include <QStringList>

#include "platform/quorvix_error.h"

namespace quorvix {

class MapSlides;
class MindMap;

// Copies of maps whose changes could not be written to their own storage (a
// failed save at quit, a map changed outside while it had edits, a storage
// that went away under edits), and of versions another program wrote that
// could not be read before a save replaced them. Each copy is a complete ".qvrx" container in
// the folder "Recovered Maps" of the data root, written atomically; the paths
// of the copies written at quit are kept in the user defaults until the next
// start reports them.
class MapRecoveryFiles {
public:
    static const QString PendingFilesKey; // "recovery.pendingFiles"

    // Writes the map, its slides and its pictures to a new file in the folder,
    // named by the map's title and the time; answers its path, or null with
    // the error filled.
    static QString writeRecoveryFile(MindMap *map, MapSlides *slides, const QString &directory,
                                     QuorvixError *error = nullptr);
    // Keeps the bytes of a map file another program wrote, as they are, in a new
    // file of the folder named like the copies of edits after the title given
    // (a bare map document goes into a container of its own); answers its path,
    // or null with the error filled.
    static QString keepFileData(const QByteArray &data, const QString &title, const QString &directory,
                                QuorvixError *error = nullptr);
    // Notes a copy for the report at the next start.
    static void addPendingRecoveryFile(const QString &path);
    // The copies noted since the last report; the list is emptied.
    static QStringList takePendingRecoveryFiles();
};

} // namespace quorvix
