#include "formats/conversions/conversion_errors.h"

#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

void setConversionError(QuorvixError *error, int code, const char *key, const QString &argument,
                        const QString &failureReason) {
    if (!error)
        return;
    QString text = localizedString(QString::fromLatin1(key));
    if (!argument.isNull())
        text = text.arg(argument);
    setError(error, QuorvixErrorWithDetails(code, text, failureReason));
}

} // namespace quorvix
