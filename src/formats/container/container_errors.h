#pragma once

#include "platform/quorvix_error_codes.h"

#include <QByteArray>
#include <QString>

namespace quorvix {

class MindMap;
struct QuorvixError;

// Fills *error (when asked for) with the code and the localized text of the
// key, where "%1" stands for the argument.
void setContainerError(QuorvixError *error, int code, const char *key, const QString &argument = QString());

// Writes a file of a working folder atomically; on failure *error says which
// file and the system's reason. A file that is only a cache of one kept
// elsewhere, and that no later run takes up after a crash, may skip the flush
// to the disk (it is still replaced in one step).
bool writeContainerFile(const QString &path, const QByteArray &data, QuorvixError *error,
                        bool flushedToDisk = true);

// Writes the map's document into a file of a working folder the same way,
// streamed into the file while it is being written, but not flushed to the
// disk (the folder is a scratch copy that no later run reads); *document gets
// the bytes.
bool writeContainerMindMapFile(const QString &path, MindMap *mindMap, QByteArray *document, QuorvixError *error);

} // namespace quorvix
