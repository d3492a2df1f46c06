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
    X(PrintFailedError, 1, true)                /* a print or its preview could not be made */         \
    X(ExportUnknownExtensionError, 3, true)     /* the chosen file's extension names no format */      \
    X(PasteNoParcelError, 1, true)              /* no map parcel, or no topic to paste into */         \
    X(PasteUnreadableError, 2, true)            /* the parcel does not parse as a map document */      \
    X(OpenFromDesktopError, 1, true)            /* a file handed over could not be opened */           \
    X(QvrReaderErrorNotPropertyList, 10, true)  /* the older map format: no property list */           \
    /* the program's own, unique */                                                                    \
    X(UndoStateUnreadableError, 1001, false)    /* an undo snapshot that no longer reads */            \
    X(MapDocumentUnreadableError, 1201, false)  /* no data, or not a map document (root, "mindmap") */ \
    X(MapTooDeeplyNestedError, 1202, false)     /* topics nested deeper than any map is shown */       \
    X(StyleKeyEmptyError, 1101, false)          /* a style sheet without a key */                      \
    X(StyleKeyInUseError, 1102, false)          /* a style-sheet key already registered */             \
    X(StyleKeyReservedError, 1103, false)       /* a key in the system sheets' namespace */            \
    X(StyleOrderWriteError, 1104, false)        /* the style-sheet order file was not written */       \
    X(StyleExportWriteError, 1105, false)       /* exporting the system sheets failed */               \
    X(StyleSheetFileWriteError, 1170, false)    /* a custom style-sheet file was not written */        \
    X(StylePresetsWriteError, 1171, false)      /* a style preset list file was not written */         \
    X(RecoveryFileWriteError, 1501, false)     /* a recovery copy of a map could not be written */   \
    X(MapFileUnreadableError, 1502, false)     /* an editor could not read its storage's map file */ \
    X(FileOpeningUnavailableError, 1503, false) /* no provider opens map files from disk yet */      \
    X(NewMindMapFailedError, 1504, false)      /* the provider made no new map */                    \
    X(LinkInvalidError, 1601, false)           /* a link that is no usable address */                 \
    X(LinkSchemeRefusedError, 1602, false)     /* a link scheme the program does not follow */        \
    X(LinkExecutableRefusedError, 1603, false) /* a link to a program, script or installer */         \
    X(LinkFileMissingError, 1604, false)       /* a link to a local file that does not exist */       \
    X(LinkNotConfirmedError, 1605, false)      /* a local file the user did not (or could not) confirm */ \
    X(LinkOpenFailedError, 1606, false)        /* the desktop or the map handler did not open it */   \
    X(LinkNoMapHandlerError, 1607, false)      /* a map link with no editor to open it */             \
    X(StockIconOrderWriteError, 1611, false)   /* "stock-icons.plist" was not written */              \
    X(EmojiListWriteError, 1612, false)        /* "emoji-icons.plist" was not written */              \
    X(IconHistoryWriteError, 1613, false)      /* "icon-history.xml" was not written */               \
    X(XmlErrorParse, 3840, false)               /* not well-formed, empty, too deep or too large */    \
    X(XmlErrorXPath, 3841, false)               /* an XPath expression that does not evaluate */       \
    X(XmlErrorSerialise, 3842, false)           /* the document could not be written */                \
    X(PropertyListReadCorruptError, 3850, false)  /* data that is no property list */                  \
    X(PropertyListTooLargeError, 3851, false)     /* shared objects that expand beyond the budget */   \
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
    X(ContainerErrorUnsafeFolder, 4185, false)  /* a working folder outside the cache root */ \
    X(ConversionErrorTooLarge, 4200, false)      /* a file larger than the importers accept */         \
    X(ConversionErrorTooDeep, 4201, false)       /* elements or outline levels nested too deep */      \
    X(ConversionErrorValueTooLong, 4202, false)  /* one text, attribute or string too long */          \
    X(ConversionErrorNotRecognised, 4203, false) /* not a document of the expected kind */             \
    X(ConversionErrorEntities, 4204, false)      /* the document declares or uses entities */          \
    X(ConversionErrorNotDecodable, 4205, false)  /* text whose encoding cannot be recognised */        \
    X(ConversionErrorPdfUnreadable, 4206, false) /* the data cannot be opened as a PDF document */     \
    X(ConversionErrorMapNotEmpty, 4207, false)   /* an import into a map that already has topics */    \
    X(StoreErrorWriteFailed, 4250, false)        /* a map, slides or index file could not be written */ \
    X(StoreErrorMapMissing, 4251, false)         /* the map is no longer in the store */               \
    X(FilesErrorWriteFailed, 4260, false)        /* a map file on disk could not be saved */           \
    X(FilesErrorNotReadable, 4261, false)        /* a map file on disk could not be read */            \
    X(FilesErrorInvalidName, 4262, false)        /* a typed file name a file may not have */           \
    X(FilesErrorTrashFailed, 4263, false)        /* a map file could not be moved to the trash */      \
    X(FilesErrorRenameFailed, 4264, false)       /* a map file could not be renamed */                 \
    X(CachedFileErrorPackFailed, 4270, false)    /* a cached map file could not be repacked */         \
    X(CloudSyncQueueWriteError, 4280, false)     /* a cloud's sync queue file was not written */      \
    X(ContentLineErrorTooLarge, 4300, false)    /* a calendar or card file above the size or count limits */ \
    X(ContentLineErrorMalformed, 4301, false)   /* unbalanced BEGIN/END, nesting too deep, no text */  \
    X(ContentLineErrorReadFailed, 4302, false)  /* the file could not be opened or read */             \
    X(CalendarStoreErrorNoCalendar, 4310, false)    /* the item's calendar is unknown or unsaved */    \
    X(CalendarStoreErrorInvalidItem, 4311, false)   /* an event without start, or ending before it */  \
    X(CalendarStoreErrorWriteFailed, 4312, false)   /* a folder or item file could not be written */   \
    X(CalendarStoreErrorRemoveRefused, 4313, false) /* a calendar this store did not create */         \
    X(CalendarStoreErrorRemoveFailed, 4314, false)  /* the calendar's folder could not be removed */   \
    X(CalendarStoreErrorUnknownSource, 4315, false) /* a source that is not one of the store's */      \
    X(CalendarStoreErrorTooManyItems, 4316, false)  /* a collection above the item count limit */      \
    X(ContactStoreErrorNotFound, 4320, false)       /* no contact has that identifier */               \
    X(ContactStoreErrorTooManyCards, 4321, false)   /* more card files than are read */                \
    X(IcsExportErrorNoDates, 4330, false)           /* no topic to export has a date */                \
    X(IcsExportErrorWriteFailed, 4331, false)       /* the iCalendar file could not be written */      \
    X(ShareErrorFailed, 4340, false)                /* the files of a share were not handed over */    \
    X(PdfLinkErrorNotPdf, 4341, false)              /* a linked file that is not a PDF document */ \
    X(StoreArchiveNoStoreError, 4400, false)     /* no local store folder to pack or to fill */        \
    X(StoreArchiveExportFailedError, 4401, false) /* a store file, the index or the archive was not written */ \
    X(StoreArchiveRefusedError, 4402, false)     /* an archive with unsafe names, links or sizes */    \
    X(StoreArchiveExtractFailedError, 4403, false) /* an entry could not be read or its file made */  \
    X(StorePublishFolderError, 4410, false)      /* a folder of the published tree was not made */     \
    X(StorePublishWriteError, 4411, false)       /* a published map file was not written */            \
    X(TemplateWriteError, 4420, false)           /* a template file was not written */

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
