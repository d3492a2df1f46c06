#pragma once

#include <QByteArray>
#include <QString>

namespace quorvix {

// Finds the encoding of outside text and decodes it: a byte order mark decides first (UTF-8,
// UTF-16 or UTF-32, which must then decode without error); else UTF-8 when the bytes are valid
// UTF-8; else the legacy single-byte encoding windows-1252, which every byte decodes in. Data with
// NUL bytes and no byte order mark is not text.
class TextEncodingDetector {
public:
    // Answers false (leaving *text alone) when no encoding fits. *encoding gets the name used.
    static bool decode(const QByteArray &data, QString *text, QByteArray *encoding = nullptr);
};

} // namespace quorvix
