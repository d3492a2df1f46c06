#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/quorvix_error.h"

namespace quorvix {

// The small files of the user's choices (icon order, emoji list, icon history).

// The strings of a property-list file holding one array; nullopt when the file
// is missing, unreadable or holds anything else. Entries that are not strings
// are skipped.
std::optional<QStringList> readStringArrayFile(const QString &path);

// Writes the bytes atomically (the folder is made when missing). A failure is
// logged, reported through the feedback centre as an error naming the file,
// and answered as `code` with the text of `messageKey` ("%1" the file's path).
bool writeUserFile(const QString &path, const QByteArray &data, int code, const char *messageKey,
                   QuorvixError *error = nullptr);

// The strings as an XML property list holding one array, written as above.
bool writeStringArrayFile(const QString &path, const QStringList &strings, int code, const char *messageKey,
                          QuorvixError *error = nullptr);

} // namespace quorvix
