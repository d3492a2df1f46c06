#pragma once

#include <QByteArray>
#include <QString>

namespace quorvix {

// Files of the clouds' local side: index files and cached copies.

// The whole content of an index file; null when it is missing, unreadable or
// larger than any index of ours (256 MB).
QByteArray readCloudIndexFile(const QString &fileName);
// Writes a file whole and atomically (a temporary file renamed over
// it); false, with a diagnostic line naming `who`, when it could not.
bool writeCloudFileAtomically(const QString &fileName, const QByteArray &data, const char *who);

} // namespace quorvix
