/*
 * Lets minizip work on an open QIODevice instead of a file path. fillDeviceFunctions() hands the
 * library a table of callbacks, and the device pointer given as the "path" at open comes back as
 * the stream of each later call. Beside this bridge stand the date conversion and the entry name
 * check, neither of which keeps any state.
 */
#include "formats/archive_base.h"

#include <QIODevice>
#include <QStringList>

#include "platform/quorvix_error.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

QIODevice *deviceOf(voidpf stream) {
    return static_cast<QIODevice *>(stream);
}

// No file is opened: the pointer passed as the path is returned as the stream, which is what lets
// deviceOf() cast it back.
voidpf ZCALLBACK deviceOpen(voidpf, const void *device, int) {
    return const_cast<void *>(device);
}

uLong ZCALLBACK deviceRead(voidpf, voidpf stream, void *buffer, uLong size) {
    // QIODevice answers -1 on failure; cast to the unsigned uLong that would look like a huge
    // count, so negative results become 0.
    const qint64 read = deviceOf(stream)->read(static_cast<char *>(buffer), qint64(size));
    return read < 0 ? 0 : uLong(read);
}

uLong ZCALLBACK deviceWrite(voidpf, voidpf stream, const void *buffer, uLong size) {
    const qint64 written = deviceOf(stream)->write(static_cast<const char *>(buffer), qint64(size));
    return written < 0 ? 0 : uLong(written);
}

ZPOS64_T ZCALLBACK deviceTell(voidpf, voidpf stream) {
    return ZPOS64_T(deviceOf(stream)->pos());
}

long ZCALLBACK deviceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    QIODevice *device = deviceOf(stream);
    qint64 target = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        target = qint64(offset);
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        // For example, position 100 with offset 20 gives target 120.
        target = device->pos() + qint64(offset);
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        target = device->size() + qint64(offset);
        break;
    default:
        return -1;
    }
    return device->seek(target) ? 0 : -1;
}

// The device is closed by the archive object that owns it, not by the library.
int ZCALLBACK deviceClose(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK deviceError(voidpf, voidpf) {
    return 0;
}

} // namespace

ArchiveBase::DateFields ArchiveBase::dateFields(const QDateTime &date) {
    DateFields fields;
    if (!date.isValid())
        return fields;
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    // A zip date stores the year as an offset from 1980 in seven bits, so 1980 + 127 = 2107 is the
    // last one.
    if (day.year() < 1980)
        return {0, 0, 0, 1, 0, 1980};
    if (day.year() > 2107)
        return {58, 59, 23, 31, 11, 2107};
    fields.second = unsigned(time.second());
    fields.minute = unsigned(time.minute());
    fields.hour = unsigned(time.hour());
    fields.day = unsigned(day.day());
    // QDate counts months from 1, the zip fields from 0: December is 12 here and 11 there.
    fields.month = unsigned(day.month() - 1);
    fields.year = unsigned(day.year());
    return fields;
}

bool ArchiveBase::isSafeEntryName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return false;
    // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

void ArchiveBase::fillDeviceFunctions(zlib_filefunc64_def *functions) {
    functions->zopen64_file = deviceOpen;
    functions->zread_file = deviceRead;
    functions->zwrite_file = deviceWrite;
    functions->ztell64_file = deviceTell;
    functions->zseek64_file = deviceSeek;
    functions->zclose_file = deviceClose;
    functions->zerror_file = deviceError;
    functions->opaque = nullptr;
}

void ArchiveBase::fail(QuorvixError *error, int code, const char *key, const QString &argument) {
    setLocalizedError(error, code, key, argument);
}

} // namespace quorvix
