#pragma once

#include <QByteArray>
#include <QString>

namespace quorvix {

struct QuorvixError;

// Error codes of the local store ("QuorvixErrorDomain").
enum StoreErrorCode : int {
    StoreErrorWriteFailed = 4200, // a map, slides or index file could not be written
    StoreErrorMapMissing = 4201,  // the map is no longer in the store
};

// Replaces the file at the path with the data in one step (write to a
// temporary file beside it, then rename): on any failure the previous file
// stays as it was and *error (when asked for) says why.
bool writeStoreFileAtomically(const QString &path, const QByteArray &data, QuorvixError *error = nullptr);

// The whole file, or a null QByteArray when it cannot be read.
QByteArray readStoreFile(const QString &path);

} // namespace quorvix
