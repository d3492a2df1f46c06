/*
 * Keeps calendars as subfolders of one root directory, with a display name file and one iCalendar
 * .ics file per saved event or reminder. Saving an item checks its calendar, turns the item into
 * bytes at once and puts them in a queue in memory; commit() writes that queue to disk, straight
 * away or when the caller asks. Listing goes back to the folders on each call, so queued items do
 * not show up until they are committed. A calendar has to be saved before items can go into it,
 * and is removed only through the store object that created its folder.
 */
#include "platform/calendar_store.h"

#include "platform/atomic_file.h"
#include "platform/application_support_folder.h"
#include "platform/content_line_reader.h"
#include "platform/content_line_writer.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

namespace quorvix {

namespace {

const QString kLocalSourceId = QStringLiteral("local");
// Has no .ics ending, so itemsInCalendar() passes it over and removeCalendar() has to name it to
// delete it.
const QString kDisplayNameFile = QStringLiteral("displayname");
const char *const kProductId = "PRODID:-//Quorvix//Quorvix Calendar Store//EN";
constexpr qint64 kMaximumDisplayNameBytes = 4096;

void failCalendar(QuorvixError *error, int code, const char *key, const QString &first = QString(),
          const QString &second = QString()) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside a title or path is
    // not taken for a placeholder. The tests are for null, not for empty: an empty string that is
    // not null still fills its place.
    QString text = localizedString(QString::fromLatin1(key));
    if (!second.isNull())
        text = text.arg(first, second);
    else if (!first.isNull())
        text = text.arg(first);
    setError(error, QuorvixErrorWithDetails(code, text, text));
}

// Gives 36 lower-case hexadecimal digits and hyphens, which isSafeName() accepts, so the result
// serves as folder name, file name and UID alike.
QString newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// Identifiers this store makes and accepts as folder and file names.
bool isSafeName(const QString &name) {
    // A letter or digit must come first, which refuses names starting with a dot, and a slash
    // matches nowhere. The pattern alone would let "a..b" pass; the second test refuses it.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.@-]{0,127}$"));
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

QString readDisplayName(const QString &folder) {
    QFile file(QDir(folder).filePath(kDisplayNameFile));
    // An oversized file is treated like a missing one: the answer is empty and calendars() shows
    // the identifier instead.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumDisplayNameBytes)
        return QString();
    return QString::fromUtf8(file.read(kMaximumDisplayNameBytes)).trimmed();
}

// The calendar around one item and the item's opening: its kind, identifier and time stamp.
void beginItem(ContentLineWriter &writer, const char *beginLine, const QString &identifier, const QDateTime &stamp) {
    // Leaves both the calendar and the item open: the caller must add the END lines, the item's
    // before the calendar's.
    writer.addLine("BEGIN:VCALENDAR");
    writer.addLine("VERSION:2.0");
    writer.addLine(kProductId);
    writer.addLine(beginLine);
    writer.addLine(QStringLiteral("UID:") + identifier);
    writer.addUtcDateTime("DTSTAMP", stamp);
}

void addSummary(ContentLineWriter &writer, const QString &title, const QString &notes) {
    writer.addText("SUMMARY", title);
    if (!notes.isEmpty())
        writer.addText("DESCRIPTION", notes);
}

void addAlarms(ContentLineWriter &writer, const QString &description, const QList<qint64> &offsets) {
    for (const qint64 offset : offsets) {
        writer.addLine("BEGIN:VALARM");
        // A TRIGGER without parameters counts from the start of the item, as iCalendar defines it.
        // parseDuration() reads the value back as signed seconds.
        writer.addLine(QStringLiteral("TRIGGER:") +
                       QString::fromLatin1(ContentLineWriter::durationText(offset)));
        writer.addLine("ACTION:DISPLAY");
        // iCalendar requires a DESCRIPTION in a DISPLAY alarm, so the item's title is repeated
        // here.
        writer.addText("DESCRIPTION", description);
        writer.addLine("END:VALARM");
    }
}

// A DATE or DATE-TIME value: UTC with "Z", floating (local) without.
QDateTime parseDateValue(const ContentLine &line, bool *isDate) {
    const QString value = line.value.trimmed();
    *isDate = value.size() == 8 || line.hasParameterValue(QStringLiteral("VALUE"), QStringLiteral("DATE"));
    // An all-day value becomes the start of that day in local time: "20240305" gives 5 March 2024.
    // With VALUE=DATE just the first eight characters count.
    if (*isDate) {
        const QDate day = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
        return day.isValid() ? day.startOfDay() : QDateTime();
    }
    const bool utc = value.endsWith(QLatin1Char('Z'));
    // Fifteen characters leave out the "Z": "20240305T140000Z" is parsed as 14:00, then the same
    // date and time are declared UTC and converted, giving 15:00 where local time is UTC+1.
    // Unreadable text gives an invalid QDateTime.
    QDateTime moment = QDateTime::fromString(value.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (utc && moment.isValid())
        moment = QDateTime(moment.date(), moment.time(), Qt::UTC).toLocalTime();
    return moment;
}

// "-P1DT21H", "PT15M", "-P2W": seconds, 0 when unreadable.
qint64 parseDuration(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?)P(?:(\\d+)W)?(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return 0;
    // Parts absent from the text are captured as empty strings, which convert to 0. "-P1DT21H" is
    // 1 * 86400 + 21 * 3600 = 162000, returned as -162000; "PT15M" is 900.
    const qint64 seconds = m.captured(2).toLongLong() * 7 * 86400 + m.captured(3).toLongLong() * 86400 +
                           m.captured(4).toLongLong() * 3600 + m.captured(5).toLongLong() * 60 +
                           m.captured(6).toLongLong();
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

// No property is required: an absent one leaves its field at CalendarItem's default. The all-day
// flag comes from the form of DTSTART, and an event's end is not read.
CalendarItem readItem(const ContentComponent &component) {
    CalendarItem item;
    item.isReminder = component.name == QLatin1String("VTODO");
    if (const ContentLine *uid = component.property(QStringLiteral("UID")))
        item.identifier = uid->value.trimmed();
    if (const ContentLine *summary = component.property(QStringLiteral("SUMMARY")))
        item.title = ContentLineReader::unescapeText(summary->value);
    if (const ContentLine *notes = component.property(QStringLiteral("DESCRIPTION")))
        item.notes = ContentLineReader::unescapeText(notes->value);
    if (const ContentLine *start = component.property(QStringLiteral("DTSTART")))
        item.start = parseDateValue(*start, &item.allDay);
    if (const ContentLine *status = component.property(QStringLiteral("STATUS")))
        item.completed =
            status->value.trimmed().compare(QLatin1String("COMPLETED"), Qt::CaseInsensitive) == 0;
    // An alarm without a TRIGGER adds nothing, so the offsets can be fewer than the alarms.
    for (const ContentComponent &alarm : component.components)
        if (alarm.name == QLatin1String("VALARM"))
            if (const ContentLine *trigger = alarm.property(QStringLiteral("TRIGGER")))
                item.alarmOffsets.append(parseDuration(trigger->value));
    return item;
}

} // namespace

// An empty path selects the default folder. Nothing is created here; saveCalendar() makes the root
// along with the first calendar.
CalendarStore::CalendarStore(const QString &rootDirectory)
    : m_root(QDir::cleanPath(rootDirectory.isEmpty() ? defaultRootDirectory() : rootDirectory)) {}

CalendarStore::~CalendarStore() = default;

QString CalendarStore::defaultRootDirectory() {
    return sharedDataFolder(QStringLiteral("CalendarStore.Directory"), QStringLiteral("quorvix/calendars"));
}

CalendarAuthorizationStatus CalendarStore::authorizationStatusForEntityType(CalendarEntityType) const {
    return CalendarAuthorizationStatus::Authorized;
}

// The completion runs before this call returns, on the caller's thread; an empty one is skipped.
void CalendarStore::requestAccessToEntityType(CalendarEntityType type, const AccessCompletion &completion) {
    if (completion)
        completion(authorizationStatusForEntityType(type) == CalendarAuthorizationStatus::Authorized,
                   QuorvixError());
}

// The one source there is. saveCalendar() refuses a calendar that names a source with another
// identifier.
QList<CalendarSource> CalendarStore::sources() const {
    return {CalendarSource{kLocalSourceId, QDir(m_root).dirName(), CalendarSourceType::Local}};
}

QList<StoreCalendar> CalendarStore::calendars() const {
    QList<StoreCalendar> found;
    const QDir root(m_root);
    // Links are left out because isKnownCalendar() refuses them too. The sorting by name also
    // decides which calendar is the default, since that is the first one found.
    const QFileInfoList folders =
        root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &folder : folders) {
        StoreCalendar calendar;
        calendar.identifier = folder.fileName();
        calendar.title = readDisplayName(folder.filePath());
        if (calendar.title.isEmpty())
            calendar.title = calendar.identifier;
        calendar.source = sources().first();
        found.append(calendar);
    }
    return found;
}

StoreCalendar CalendarStore::defaultCalendarForNewEvents() const {
    const QList<StoreCalendar> all = calendars();
    return all.isEmpty() ? StoreCalendar() : all.first();
}

// Events and reminders share the same folders, so this is the default for events with the entity
// type changed in the returned copy.
StoreCalendar CalendarStore::defaultCalendarForNewReminders() const {
    StoreCalendar calendar = defaultCalendarForNewEvents();
    calendar.entityType = CalendarEntityType::Reminder;
    return calendar;
}

// Nothing is written yet: the result must go through saveCalendar() before items can be saved,
// since checkCalendar() looks for the folder on disk.
StoreCalendar CalendarStore::calendarForEntityType(CalendarEntityType type, const CalendarSource &source,
                                                   const QString &title) {
    return StoreCalendar{newIdentifier(), title, type, source};
}

// QDir::filePath() returns an absolute name unchanged and keeps ".." as it is, so an identifier
// must pass isSafeName() before this path is used on disk.
QString CalendarStore::calendarFolder(const QString &identifier) const {
    return QDir(m_root).filePath(identifier);
}

bool CalendarStore::isKnownCalendar(const QString &identifier) const {
    if (!isSafeName(identifier))
        return false;
    const QFileInfo info(calendarFolder(identifier));
    // isDir() follows a link, so a link to a folder has to be refused separately.
    return info.isDir() && !info.isSymLink();
}

bool CalendarStore::saveCalendar(const StoreCalendar &calendar, QuorvixError *error) {
    if (!isSafeName(calendar.identifier)) {
        failCalendar(error, CalendarStoreErrorNoCalendar, "calendar_store_error_invalid_identifier");
        return false;
    }
    if (!calendar.source.isNull() && calendar.source.identifier != kLocalSourceId) {
        failCalendar(error, CalendarStoreErrorUnknownSource, "calendar_store_error_unknown_source",
             calendar.source.title);
        return false;
    }
    const QString folder = calendarFolder(calendar.identifier);
    // Must be read before mkpath(), which also succeeds for a folder already there. The answer
    // decides whether this store may remove the calendar later and whether a failure below takes
    // the folder away again.
    const bool existed = QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder) || QFileInfo(folder).isSymLink()) {
        failCalendar(error, CalendarStoreErrorWriteFailed, "calendar_store_error_create_folder", folder);
        return false;
    }
    // Recorded before the name is written, because removeCalendar(), which cleans up below,
    // refuses identifiers missing from this set.
    if (!existed)
        m_createdCalendars.insert(calendar.identifier);
    QString reason;
    if (!writeFileAtomically(QDir(folder).filePath(kDisplayNameFile), calendar.title.toUtf8(), &reason)) {
        if (!existed)
            removeCalendar(calendar);
        failCalendar(error, CalendarStoreErrorWriteFailed, "calendar_store_error_save_calendar", calendar.title,
             reason);
        return false;
    }
    return true;
}

bool CalendarStore::removeCalendar(const StoreCalendar &calendar, QuorvixError *error) {
    const QString identifier = calendar.identifier;
    if (!m_createdCalendars.contains(identifier) || !isSafeName(identifier)) {
        failCalendar(error, CalendarStoreErrorRemoveRefused, "calendar_store_error_remove_refused", calendar.title);
        return false;
    }
    // An item left in the queue for a removed calendar would make the next commit() fail and drop
    // the rest of the queue with it.
    m_pending.removeIf(
        [&identifier](const PendingItem &item) { return item.calendarIdentifier == identifier; });
    const QString folder = calendarFolder(identifier);
    const QFileInfo info(folder);
    if (!info.exists()) {
        m_createdCalendars.remove(identifier);
        return true;
    }
    if (!info.isDir() || info.isSymLink()) {
        failCalendar(error, CalendarStoreErrorRemoveFailed, "calendar_store_error_not_a_folder", folder);
        return false;
    }
    QDir dir(folder);
    // QDir::System brings dangling links into the list; isFile() is false for them, hence the
    // isSymLink() test below.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const bool collectionFile = name.endsWith(QLatin1String(".ics")) || name == kDisplayNameFile ||
                                    name == QLatin1String("color");
        if (collectionFile && (entry.isFile() || entry.isSymLink()))
            QFile::remove(entry.filePath()); // a link itself, never its target
    }
    // rmdir() removes an empty folder only, so a subfolder or a file of another kind keeps it and
    // the call fails. The identifier then stays in m_createdCalendars, so the removal can be tried
    // again.
    if (!QDir(m_root).rmdir(identifier)) {
        failCalendar(error, CalendarStoreErrorRemoveFailed, "calendar_store_error_folder_kept", folder);
        return false;
    }
    m_createdCalendars.remove(identifier);
    return true;
}

bool CalendarStore::checkCalendar(const QString &calendarIdentifier, QuorvixError *error) const {
    if (isKnownCalendar(calendarIdentifier))
        return true;
    failCalendar(error, CalendarStoreErrorNoCalendar, "calendar_store_error_no_calendar");
    return false;
}

bool CalendarStore::queueItem(CalendarEntry &entry, const std::function<QByteArray()> &data, bool commitNow,
                              QuorvixError *error) {
    // Must come before data() runs, because the bytes carry the identifier as UID; this is why
    // they arrive as a function. It is stored in the caller's entry, so saving that entry again
    // writes to the same file name.
    if (entry.identifier.isEmpty())
        entry.identifier = newIdentifier();
    if (!isSafeName(entry.identifier)) {
        failCalendar(error, CalendarStoreErrorInvalidItem, "calendar_store_error_invalid_identifier");
        return false;
    }
    // The bytes are made now: later changes to the entry do not reach the queue unless it is saved
    // again.
    m_pending.append({entry.calendarIdentifier, entry.identifier, data()});
    // Commits the whole queue, including items saved earlier without commitNow, so the error may
    // concern one of those.
    return commitNow ? commit(error) : true;
}

bool CalendarStore::saveEvent(CalendarEvent &event, bool commitNow, QuorvixError *error) {
    if (!checkCalendar(event.calendarIdentifier, error))
        return false;
    // An end equal to the start is accepted. canHoldEvent() comes last, so it sees valid dates in
    // the right order.
    if (!event.start.isValid() || !event.end.isValid() || event.end < event.start || !canHoldEvent(event)) {
        failCalendar(error, CalendarStoreErrorInvalidItem, "calendar_store_error_invalid_event");
        return false;
    }
    return queueItem(event, [&event] { return eventData(event, QDateTime::currentDateTimeUtc()); }, commitNow,
                     error);
}

bool CalendarStore::saveReminder(CalendarReminder &reminder, bool commitNow, QuorvixError *error) {
    if (!checkCalendar(reminder.calendarIdentifier, error))
        return false;
    return queueItem(reminder, [&reminder] { return reminderData(reminder, QDateTime::currentDateTimeUtc()); },
                     commitNow, error);
}

bool CalendarStore::commit(QuorvixError *error) {
    QStringList written;
    // Items are written in the order they were saved, so of two with the same calendar and
    // identifier the later one stays.
    for (const PendingItem &item : std::as_const(m_pending)) {
        const QString path =
            QDir(calendarFolder(item.calendarIdentifier)).filePath(item.identifier + QStringLiteral(".ics"));
        QString reason;
        // Checked again because the folder may have gone, or become a link, since the item was
        // queued.
        const bool known = isKnownCalendar(item.calendarIdentifier);
        if (!known)
            reason = localizedString(QStringLiteral("calendar_store_error_no_calendar"));
        if (!known || !writeFileAtomically(path, item.data, &reason)) {
            for (const QString &done : std::as_const(written))
                QFile::remove(done);
            // The queue is emptied on failure as well as on success; to try again, the caller has
            // to save the items anew.
            m_pending.clear();
            failCalendar(error, CalendarStoreErrorWriteFailed, "calendar_store_error_write_item", path, reason);
            return false;
        }
        written.append(path);
    }
    m_pending.clear();
    return true;
}

// Touches the queue alone: committed files and saved calendars stay.
void CalendarStore::reset() {
    m_pending.clear();
}

QList<CalendarItem> CalendarStore::itemsInCalendar(const QString &calendarIdentifier,
                                                   QuorvixError *error) const {
    QList<CalendarItem> items;
    if (!isKnownCalendar(calendarIdentifier)) {
        failCalendar(error, CalendarStoreErrorNoCalendar, "calendar_store_error_no_calendar");
        return items;
    }
    const QDir dir(calendarFolder(calendarIdentifier));
    const QStringList files = dir.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    // Counts files, not items. Above the limit none is read, so the caller gets an error and not a
    // partial list.
    if (files.size() > MaximumItemsPerCalendar) {
        failCalendar(error, CalendarStoreErrorTooManyItems, "calendar_store_error_too_many_items");
        return items;
    }
    ContentLineLimits limits;
    limits.maximumBytes = MaximumItemFileBytes;
    for (const QString &name : files) {
        QList<ContentComponent> components;
        if (!ContentLineReader::readFile(dir.filePath(name), &components, nullptr, limits))
            continue; // an unreadable or oversized item is skipped
        // Items sit one level down, inside their VCALENDAR. Other components there, such as time
        // zones, are ignored.
        for (const ContentComponent &calendar : std::as_const(components))
            for (const ContentComponent &component : calendar.components)
                if (component.name == QLatin1String("VEVENT") || component.name == QLatin1String("VTODO"))
                    items.append(readItem(component));
    }
    return items;
}

namespace {

// The days an all-day event's item names: its first, and the day after its last as its end.
std::pair<QDate, QDate> allDaySpan(const CalendarEvent &event) {
    // iCalendar's DTEND is exclusive: an event from 5 to 7 March gives 5 and 8 March, and one that
    // starts and ends on 5 March gives 5 and 6. An end before the start counts as the start day.
    const QDate first = event.start.date();
    return {first, qMax(first, event.end.date()).addDays(1)};
}

} // namespace

bool CalendarStore::canHoldEvent(const CalendarEvent &event) {
    if (event.allDay) {
        const auto [first, end] = allDaySpan(event);
        // Tests the day after the last one, since that is the date written and it may leave the
        // writable range when the event's own days do not.
        return ContentLineWriter::holdsDate(first) && ContentLineWriter::holdsDate(end);
    }
    return ContentLineWriter::holdsUtcDateTime(event.start) && ContentLineWriter::holdsUtcDateTime(event.end);
}

QByteArray CalendarStore::eventData(const CalendarEvent &event, const QDateTime &stamp) {
    ContentLineWriter writer;
    beginItem(writer, "BEGIN:VEVENT", event.identifier, stamp);
    if (event.allDay) {
        const auto [first, end] = allDaySpan(event);
        writer.addLine(QStringLiteral("DTSTART;VALUE=DATE:") +
                       QString::fromLatin1(ContentLineWriter::dateText(first)));
        writer.addLine(QStringLiteral("DTEND;VALUE=DATE:") +
                       QString::fromLatin1(ContentLineWriter::dateText(end)));
    } else {
        // Timed events are written in UTC, and parseDateValue() turns the start back into local
        // time.
        writer.addUtcDateTime("DTSTART", event.start);
        writer.addUtcDateTime("DTEND", event.end);
    }
    addSummary(writer, event.title, event.notes);
    addAlarms(writer, event.title, event.alarmOffsets);
    writer.addLine("END:VEVENT");
    writer.addLine("END:VCALENDAR");
    return writer.data();
}

QByteArray CalendarStore::reminderData(const CalendarReminder &reminder, const QDateTime &stamp) {
    ContentLineWriter writer;
    beginItem(writer, "BEGIN:VTODO", reminder.identifier, stamp);
    addSummary(writer, reminder.title, reminder.notes);
    if (reminder.completed) {
        writer.addLine("STATUS:COMPLETED");
        writer.addLine("PERCENT-COMPLETE:100");
        // The completion time is the stamp, which saveReminder() sets to the moment of saving. On
        // reading, STATUS alone decides whether the reminder is completed.
        writer.addUtcDateTime("COMPLETED", stamp);
    } else {
        writer.addLine("STATUS:NEEDS-ACTION");
    }
    writer.addLine("END:VTODO");
    writer.addLine("END:VCALENDAR");
    return writer.data();
}

} // namespace quorvix
