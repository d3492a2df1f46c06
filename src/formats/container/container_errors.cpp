/*
 * Reports container failures and writes the files of a working folder. Both writers follow one
 * pattern: an empty path or a failed step ends in the same "cannot write" error with the file's
 * name and the reason, and success returns early without touching *error.
 */
#include "formats/container/container_errors.h"

#include <QFileInfo>

#include "formats/document/qvrx_mind_map_writer.h"
#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

void setContainerError(QuorvixError *error, int code, const char *key, const QString &argument) {
    setLocalizedError(error, code, key, argument);
}

bool writeContainerFile(const QString &path, const QByteArray &data, QuorvixError *error,
                        bool flushedToDisk) {
    // Stays empty when the path is empty, since no write is tried then.
    QString reason;
    if (flushedToDisk) {
        if (!path.isEmpty() && writeFileAtomically(path, data, &reason))
            return true;
    } else if (!path.isEmpty()) {
        AtomicFile file(path);
        file.setFlushedToDisk(false);
        // A short write counts as a failure too: commit() is reached only when all bytes were
        // taken.
        if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
            return true;
        // Read before the writing is cancelled, so that it describes the step that failed.
        reason = file.errorString();
        file.cancelWriting();
    }
    setLocalizedError(error, ContainerErrorWriteFailed, "container_error_cannot_write",
                      QFileInfo(path).fileName(), reason);
    return false;
}

bool writeContainerMindMapFile(const QString &path, MindMap *mindMap, QByteArray *document, QuorvixError *error) {
    QByteArray bytes;
    QString reason;
    const bool ok = !path.isEmpty() && QvrxMindMapWriter::writeMindMapToFile(
                                           mindMap, path, &reason, nullptr,
                                           [&bytes](const QByteArray &piece) {
                                               // Collects the same pieces that go to the file,
                                               // which spares reading it back.
                                               bytes += piece;
                                               return true;
                                           },
                                           false);
    if (!ok) {
        // The pieces gathered so far are dropped here, so *document keeps its old value on
        // failure.
        setLocalizedError(error, ContainerErrorWriteFailed, "container_error_cannot_write",
                          QFileInfo(path).fileName(), reason);
        return false;
    }
    *document = std::move(bytes);
    return true;
}

} // namespace quorvix
