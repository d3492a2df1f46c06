#pragma once

#include "platform/quorvix_error_codes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace quorvix {

struct QuorvixError;

// One "NAME;PARAM=value:value" line of an iCalendar or vCard object, unfolded.
struct ContentLine {
    QString name; // upper case, without a vCard group prefix ("item1.")
    // Parameter names in upper case; each with its values, quotes removed. A
    // vCard 2.1 parameter without "=" ("JPEG") becomes a "TYPE" value.
    QList<std::pair<QString, QStringList>> parameters;
    QString value; // as written, escapes kept (quoted-printable already decoded)

    // The first value of the parameter, empty when it is missing.
    QString parameter(const QString &name) const;
    // Whether any value of the parameter equals `value`, ignoring case.
    bool hasParameterValue(const QString &name, const QString &value) const;
};

// A BEGIN/END block with its lines and the blocks nested in it.
struct ContentComponent {
    QString name; // upper case: "VCALENDAR", "VEVENT", "VCARD" ...
    QList<ContentLine> properties;
    QList<ContentComponent> components;

    // The first line of that name (upper case), or null.
    const ContentLine *property(const QString &name) const;
    QList<const ContentLine *> propertiesNamed(const QString &name) const;
};

// What a reader accepts from a file it did not write.
struct ContentLineLimits {
    qint64 maximumBytes = 4 * 1024 * 1024; // of one file or text
    int maximumLines = 50000;              // unfolded lines
    int maximumDepth = 8;                  // nested BEGIN blocks
};

// Reads the content lines of RFC 5545 (iCalendar) and RFC 6350 / 2426 (vCard)
// text: unfolds continuation lines, splits names, parameters and values,
// decodes vCard 2.1 quoted-printable values and nests BEGIN/END blocks. Text
// from outside is held to the limits; anything above them is refused whole.
class ContentLineReader {
public:
    // The top-level blocks of the text. False with an error for text above the
    // limits, for unbalanced or too deeply nested blocks, or for text that is
    // not UTF-8 (an old 8-bit vCard is read as Latin-1 instead).
    static bool parse(const QByteArray &data, QList<ContentComponent> *components,
                      QuorvixError *error = nullptr, const ContentLineLimits &limits = ContentLineLimits());
    // The same for a file; a file above the size limit is not read at all.
    static bool readFile(const QString &path, QList<ContentComponent> *components,
                         QuorvixError *error = nullptr,
                         const ContentLineLimits &limits = ContentLineLimits());

    // A TEXT value with its escapes resolved: "\n" and "\N" a line break, "\,"
    // ",", "\;" ";", "\\" "\"; any other backslash is kept.
    static QString unescapeText(const QString &value);
    // The parts of a structured value split at unescaped separators, each unescaped.
    static QStringList splitStructured(const QString &value, QChar separator = QLatin1Char(';'));
};

// Fills *error, when the caller asked for one, with the string-table text of `key` (with "%1"
// replaced by `argument` when one is given) as both description and failure reason: the errors of
// the calendar and contact stores and of their reader.
void setContentStoreError(QuorvixError *error, int code, const char *key, const QString &argument = QString());

} // namespace quorvix
