#pragma once

#include <QString>

namespace quorvix {

struct QuorvixError;

// Error codes of the importers and exporters of outside formats ("QuorvixErrorDomain").
enum ConversionErrorCode : int {
    ConversionErrorTooLarge = 4200,      // the file is larger than the importers accept
    ConversionErrorTooDeep = 4201,       // elements or outline levels nested deeper than accepted
    ConversionErrorValueTooLong = 4202,  // one text, attribute or string longer than accepted
    ConversionErrorNotRecognised = 4203, // not a document of the expected kind (wrong root, no body)
    ConversionErrorEntities = 4204,      // the document declares or uses entities
    ConversionErrorNotDecodable = 4205,  // text whose encoding cannot be recognised
    ConversionErrorPdfUnreadable = 4206, // the data cannot be opened as a PDF document
    ConversionErrorMapNotEmpty = 4207,   // an import into a map that already has topics
};

// The property-list reader's code for data that is no property list.
inline constexpr int QvrReaderErrorNotPropertyList = 10;

// Fills *error (when asked for) with the code, the localized text of the key as description (where
// "%1" stands for the argument) and the failure reason.
void setConversionError(QuorvixError *error, int code, const char *key, const QString &argument = QString(),
                        const QString &failureReason = QString());

} // namespace quorvix
