#pragma once

#include <QByteArray>
#include <QUrl>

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
    // The whole file, or null (the failure goes to the diagnostic log).
    static QByteArray readSourceData(const QUrl &url);
    // Saves the bytes over the file; false with the error when that fails
    // (the file is then as it was).
    bool saveToURL(const QUrl &url, QuorvixError *error = nullptr) const;

    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

private:
    QByteArray m_data;
};

} // namespace quorvix
