#pragma once

#include <QByteArray>
#include <QUrl>

#include "platform/atomic_file.h"
#include "platform/quorvix_error.h"

namespace quorvix {

// The bytes of one map file on disk, read whole and saved whole. A save puts
// the new bytes in place with one atomic rename (through a temporary file
// beside the target), so other programs and a crash mid-save only ever see
// the old file or the new one.
class ExternalDocument {
public:
    ExternalDocument() = default;
    explicit ExternalDocument(const QByteArray &data) : m_data(data) {} // initWithData

    // The bytes; without any, an error (code 0, "ExternalDocument read-error").
    QByteArray dataOfType(QuorvixError *error = nullptr) const;
    // Keeps the bytes; false (with the same error) when none came.
    bool readFromData(const QByteArray &data, QuorvixError *error = nullptr);
    // The whole file, or null (the failure goes to the diagnostic log); the
    // stamp of the very file that was read, when asked for.
    static QByteArray readSourceData(const QUrl &url, FileStamp *stamp = nullptr);
    // Saves the bytes over the file; false with the error (and the system's
    // reason) when that fails: the file is then as it was. On success *written
    // gets the new file's stamp.
    bool saveToURL(const QUrl &url, QuorvixError *error = nullptr, FileStamp *written = nullptr) const;

    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

private:
    QByteArray m_data;
};

} // namespace quorvix
