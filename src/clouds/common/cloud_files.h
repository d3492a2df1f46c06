#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QJsonValue;

namespace quorvix {

// Files of the clouds' local side: index files and cached copies.

// The most an index file of ours holds; anything far larger is not ours.
constexpr qint64 CloudIndexFileSizeLimit = 256 * 1024 * 1024;

// The whole content of an index file; null when it is missing, unreadable or
// larger than the limit.
QByteArray readCloudIndexFile(const QString &fileName, qint64 sizeLimit = CloudIndexFileSizeLimit);
// Writes a file whole and atomically (a temporary file renamed over
// it); false, with a diagnostic line naming `who`, when it could not.
bool writeCloudFileAtomically(const QString &fileName, const QByteArray &data, const char *who);

// A byte count in a service's JSON answer: a whole number from 0 to 2^53, as
// a number or (`textAllowed`, as Drive writes them) as decimal text; nullopt
// for anything else (negative, fractional, beyond 2^53, not finite, absent).
std::optional<qint64> cloudJsonByteCount(const QJsonValue &value, bool textAllowed);

} // namespace quorvix
