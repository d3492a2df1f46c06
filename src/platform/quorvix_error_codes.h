#pragma once

namespace quorvix {

// Every error code of the program ("QuorvixErrorDomain"), by name, in one list.
//
// Codes below 1000 are the small numbers some operations answer by contract
// (the clipboard paste, exports, the older map format, opening a file from
// the desktop); callers branch on them knowing which operation failed, so they
// repeat between operations on purpose. Every code from 1000 on names exactly
// one failure; tests/platform checks that none of them is used twice.
#define QUORVIX_ERROR_CODES(X)                                                                          \
    /* by contract, per operation */                                                                   \
    X(ExternalDocumentNoDataError, 0, true)     /* a document asked for bytes it does not hold */      \
    X(ExportFailedError, 1, true)               /* unsupported format, or a write failed silently */   \
    X(ExportNoDataError, 2, true)               /* the map gave no data for the format */              \
    X(ExportUnknownExtensionError, 3, true)     /* the chosen file's extension names no format */      \
    X(PasteNoParcelError, 1, true)              /* no map parcel, or no topic to paste into */         \
    X(PasteUnreadableError, 2, true)            /* the parcel does not parse as a map document */      \
    X(OpenFromDesktopError, 1, true)            /* a file handed over could not be opened */           \
    X(PropertyListMapUnreadableError, 10, true) /* the older map format: no property list */           \
    /* the program's own, unique */                                                                    \
    X(UndoStateUnreadableError, 1001, false)    /* an undo snapshot that no longer reads */            \
    X(MapDocumentUnreadableError, 1201, false)  /* no data, or not a map document (root, "mindmap") */ \
    X(MapTooDeeplyNestedError, 1202, false)     /* topics nested deeper than any map is shown */       \
    X(StyleKeyEmptyError, 1101, false)          /* a style sheet without a key */                      \
    X(StyleKeyInUseError, 1102, false)          /* a style-sheet key already registered */             \
    X(StyleKeyReservedError, 1103, false)       /* a key in the system sheets' namespace */            \
    X(StyleOrderWriteError, 1104, false)        /* the style-sheet order file was not written */       \
    X(StyleExportWriteError, 1105, false)       /* exporting the system sheets failed */               \
    X(XmlErrorParse, 3840, false)               /* not well-formed, empty, too deep or too large */    \
    X(XmlErrorXPath, 3841, false)               /* an XPath expression that does not evaluate */       \
    X(XmlErrorSerialise, 3842, false)           /* the document could not be written */                \
    X(PropertyListReadCorruptError, 3850, false)  /* data that is no property list */                  \
    X(PropertyListWriteInvalidError, 3852, false) /* a value a property list cannot hold */            \
    X(ArchiveErrorCannotOpen, 4160, false)      /* not created or not opened as a zip file */          \
    X(ArchiveErrorNotOpen, 4161, false)         /* no archive is open */                               \
    X(ArchiveErrorInvalidName, 4162, false)     /* an entry name that is not a safe relative path */   \
    X(ArchiveErrorTooLarge, 4163, false)        /* an entry or the archive above the allowed size */   \
    X(ArchiveErrorDamaged, 4164, false)         /* entry data that does not match its header */        \
    X(ArchiveErrorChecksum, 4165, false)        /* an entry whose CRC does not match its data */       \
    X(ArchiveErrorUnsupported, 4166, false)     /* encrypted entry or unknown compression */           \
    X(ArchiveErrorWriteFailed, 4167, false)     /* writing the archive or an extracted file failed */  \
    X(ArchiveErrorNotFound, 4168, false)        /* no entry of that name */                            \
    X(ArchiveErrorUnsafePath, 4169, false)      /* extraction would leave its folder or follow a link */ \
    X(ContainerErrorNoData, 4180, false)        /* no bytes were given */                              \
    X(ContainerErrorNoMapDocument, 4181, false) /* the container holds no map document */              \
    X(ContainerErrorBadPicture, 4182, false)    /* a picture not named by its contents, or no PNG */   \
    X(ContainerErrorWriteFailed, 4183, false)   /* a file of the working copy could not be written */  \
    X(ContainerErrorNotReadable, 4184, false)   /* neither a container nor a map document */           \
    X(ContainerErrorUnsafeFolder, 4185, false)  /* a working folder outside the cache root */

enum QuorvixErrorCode : int {
#define QUORVIX_ERROR_CODE_ENUM(name, code, perOperation) name = code,
    QUORVIX_ERROR_CODES(QUORVIX_ERROR_CODE_ENUM)
#undef QUORVIX_ERROR_CODE_ENUM
};

struct QuorvixErrorCodeInfo {
    const char *name;
    int code;
    bool perOperation; // a small code an operation answers by contract
};

// The list above as data (for the uniqueness check and diagnostics).
inline constexpr QuorvixErrorCodeInfo quorvixErrorCodes[] = {
#define QUORVIX_ERROR_CODE_INFO(name, code, perOperation) {#name, code, perOperation},
    QUORVIX_ERROR_CODES(QUORVIX_ERROR_CODE_INFO)
#undef QUORVIX_ERROR_CODE_INFO
};

} // namespace quorvix
