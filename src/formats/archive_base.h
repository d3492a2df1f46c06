#pragma once

#include "platform/quorvix_error_codes.h"

#include <QDateTime>
#include <QString>

#include <minizip/ioapi.h>

class QIODevice;

namespace quorvix {

struct QuorvixError;

// What writing and reading a zip file share: entry dates, entry name rules and
// the bridge that lets the zip library read and write through a QIODevice.
class ArchiveBase {
public:
    ArchiveBase() = default;
    virtual ~ArchiveBase() = default;
    ArchiveBase(const ArchiveBase &) = delete;
    ArchiveBase &operator=(const ArchiveBase &) = delete;

    // The zip format's local date and time fields of an entry.
    struct DateFields {
        unsigned second = 0;
        unsigned minute = 0;
        unsigned hour = 0;
        unsigned day = 0;
        unsigned month = 0; // 0 to 11
        unsigned year = 0;  // full year
    };

    // The Gregorian components of the date in the user's time zone; all zero for
    // a null date. Years the format cannot hold are clamped to 1980...2107.
    static DateFields dateFields(const QDateTime &date);

    // True for a relative "/"-separated name that stays inside the folder it is
    // unpacked into: not empty, no "..", no leading "/", no drive letter, no "\"
    // and no NUL.
    static bool isSafeEntryName(const QString &name);

protected:
    // Fills the zip library's file functions so that its "path" argument is an
    // already open QIODevice, which stays owned by the caller.
    static void fillDeviceFunctions(zlib_filefunc64_def *functions);

    // Fills *error with the code and the localized text of the key, where "%1"
    // stands for the argument.
    static void fail(QuorvixError *error, int code, const char *key, const QString &argument = QString());
};

} // namespace quorvix
