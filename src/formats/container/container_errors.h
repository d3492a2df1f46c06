#pragma once

#include <QString>

namespace quorvix {

struct QuorvixError;

// Error codes of the map container, its working copy and its scanner
// ("QuorvixErrorDomain"); the zip archive classes use 4160 to 4169.
enum ContainerErrorCode : int {
    ContainerErrorNoData = 4180,        // no bytes were given
    ContainerErrorNoMapDocument = 4181, // the container holds no map document
    ContainerErrorBadPicture = 4182,    // a picture entry not named by its contents, or no PNG
    ContainerErrorWriteFailed = 4183,   // a file of the working copy could not be written
    ContainerErrorNotReadable = 4184,   // the data is neither a container nor a map document
    ContainerErrorUnsafeFolder = 4185,  // a working folder outside the cache root
};

// Fills *error (when asked for) with the code and the localized text of the
// key, where "%1" stands for the argument.
void setContainerError(QuorvixError *error, int code, const char *key, const QString &argument = QString());

} // namespace quorvix
