#include "formats/container/container_errors.h"

#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

void setContainerError(QuorvixError *error, int code, const char *key, const QString &argument) {
    setLocalizedError(error, code, key, argument);
}

} // namespace quorvix
