#pragma once

#include <QString>

namespace quorvix {

// User-visible texts by their snake_case keys. The English table is read from
// the resources folder ("strings/en/*.strings"); a missing key answers the key.
QString localizedString(const QString &key);
// The same for a key written as a literal in the code.
inline QString text(const char *key) {
    return localizedString(QString::fromLatin1(key));
}
// Starts reading the table on a thread of its own, so that the first lookup
// finds it read; a lookup before it is done waits for it. Once the
// application object exists (the resources folder may be found beside it).
void preloadLocalizedStrings();

// The folder of the program's resources: $QUORVIX_RESOURCES, the installed
// share folder beside the executable, or the source tree's resources.
QString resourceDirectory();

} // namespace quorvix
