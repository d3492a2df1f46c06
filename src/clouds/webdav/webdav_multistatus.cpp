/*
 * Reads a WebDAV multistatus answer, with the hrefs, dates and entity tags in it. The parser goes
 * through the body once: values gather in propStat, move to the current resource when their
 * propstat closes with a good status, and the resource joins the list when its response closes
 * with a usable href. Because a status may follow the properties it judges, nothing is taken over
 * earlier. A date or length that cannot be read leaves its field unset and does not refuse the
 * document.
 */
#include "clouds/webdav/webdav_multistatus.h"

#include <QUrl>
#include <QXmlStreamReader>

namespace quorvix {

namespace {

const QString DavNamespace = QStringLiteral("DAV:");

// Gives -1 unless both characters are ASCII digits; isDigit() alone would also accept digits of
// other scripts. The caller must make sure that at + 1 lies within the text.
int twoDigits(QStringView text, qsizetype at) {
    const QChar a = text.at(at), b = text.at(at + 1);
    if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

QDateTime parseHttpDate(const QString &input) {
    // RFC 1123: "Tue, 15 Nov 1994 08:12:31 GMT", read by hand: always UTC,
    // so no local time (with its gaps at clock changes) is involved.
    const QStringView text = QStringView(input).trimmed();
    // The fixed length of 29 keeps every index used below inside the text; the last one read is
    // 24, the second digit of the seconds.
    if (text.size() != 29 || text.at(3) != QLatin1Char(',') || !text.endsWith(QLatin1String(" GMT")))
        return QDateTime();
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int month = 0;
    for (int m = 0; m < 12; ++m) {
        // The table is cut in steps of three: "Nov" is found at m = 10, offset 30, and gives month
        // 11.
        if (text.mid(8, 3) == QLatin1String(months + m * 3, 3)) {
            month = m + 1;
            break;
        }
    }
    const int day = twoDigits(text, 5);
    const int century = twoDigits(text, 12), year = twoDigits(text, 14);
    const int hour = twoDigits(text, 17), minute = twoDigits(text, 20), second = twoDigits(text, 23);
    if (month == 0 || day < 0 || century < 0 || year < 0 || hour < 0 || minute < 0 || second < 0 ||
        text.at(19) != QLatin1Char(':') || text.at(22) != QLatin1Char(':'))
        return QDateTime();
    // The year is read in two halves: "1994" gives 19 and 94, so 19 * 100 + 94. Impossible values
    // such as 31 February pass the digit tests and are caught by isValid() below. The weekday is
    // not compared.
    const QDate date(century * 100 + year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

// Offsets are converted, so "2024-01-02T03:04:05+02:00" becomes 01:04:05 UTC.
QDateTime parseIsoDate(const QString &text) {
    QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    return date.isValid() ? date.toUTC() : QDateTime();
}

// A propstat's status line is "HTTP/1.1 200 OK".
bool isOkStatus(const QString &line) {
    // simplified() removes line breaks and indentation around the status, so the code is the
    // second word. Each code beginning with 2 passes; a line of one word does not.
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 && parts.at(1).startsWith(QLatin1Char('2'));
}

// Stops at one character so that "/" survives, while "/a//" becomes "/a".
QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The collected properties of one propstat, kept until its status is known.
struct PropStat {
    bool isCollection = false;
    // Kept as text, since numbers and dates are parsed only once the propstat is accepted.
    QString contentLength;
    QString creationDate;
    QString lastModified;
    QString eTag;
    QString contentType;
    QString status;
};

} // namespace

QString WebDAVResource::fileName() const {
    const qsizetype slash = davPath.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? davPath.mid(slash + 1) : davPath;
}

QString decodeWebDAVHrefPath(const QString &href) {
    QString path = href.trimmed();
    if (path.contains(QLatin1String("://"))) {
        const QUrl url(path, QUrl::StrictMode);
        if (!url.isValid())
            return QString();
        // Stays encoded here, so that a "%2F" is still recognizable when the path is split below.
        path = url.path(QUrl::FullyEncoded);
    }
    // Cut before decoding: a "?" that belongs to a name arrives as "%3F" and is kept.
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    if (query >= 0)
        path.truncate(query);
    // Splitting before decoding keeps separators apart from decoded text: "/a%20b/" becomes "/a
    // b/", but "/a%2Fb" holds a component that decodes to "a/b" and makes the whole href null.
    // Empty parts are kept, so a trailing "/" survives for the lister to see.
    const QStringList parts = path.split(QLatin1Char('/'));
    QStringList decoded;
    decoded.reserve(parts.size());
    for (const QString &part : parts) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(part.toUtf8());
        QString text = QString::fromUtf8(bytes);
        // Bytes that are not UTF-8 turn into replacement characters, which do not encode back to
        // the same bytes; this comparison finds them.
        if (text.toUtf8() != bytes || text.contains(QLatin1Char('/')) || text.contains(QChar(0)) ||
            text == QLatin1String(".") || text == QLatin1String(".."))
            return QString();
        decoded << text;
    }
    QString result = decoded.join(QLatin1Char('/'));
    if (result.isEmpty())
        result = QStringLiteral("/");
    return result;
}

bool webDAVETagsMatch(const QString &first, const QString &second) {
    return webDAVStrongETag(first) == webDAVStrongETag(second);
}

// Only the "W/" goes, the quotes stay: W/"abc" becomes "abc" with its quotes. Two empty tags
// therefore also match in webDAVETagsMatch().
QString webDAVStrongETag(const QString &eTag) {
    const QString text = eTag.trimmed();
    return text.startsWith(QLatin1String("W/")) ? text.mid(2) : text;
}

std::optional<QList<WebDAVResource>> parseWebDAVMultistatus(const QByteArray &body, const QString &davRoot,
                                                            WebDAVMultistatusFailure *failure,
                                                            qint64 *elementsRead) {
    QXmlStreamReader xml(body);
    // Without its trailing slash, "/dav/" works like "/dav", and the prefix test below can add
    // exactly one "/".
    const QString root = withoutTrailingSlash(davRoot.isEmpty() ? QStringLiteral("/") : davRoot);
    QList<WebDAVResource> resources;
    bool sawRoot = false;
    // The open elements of the DAV namespace by local name, innermost last,
    // and how many "prop" and "resourcetype" elements are open among them,
    // so that no step looks through the whole stack.
    QStringList open;
    int openProps = 0;
    int openResourceTypes = 0;
    qint64 elements = 0;
    WebDAVResource resource;
    PropStat propStat;
    bool inResponse = false;
    bool responseUsable = false;
    QString text;

    // A refusal gives up the responses read so far, but still reports how many elements were read.
    const auto refuse = [&](WebDAVMultistatusFailure why) -> std::optional<QList<WebDAVResource>> {
        if (failure)
            *failure = why;
        if (elementsRead)
            *elementsRead = elements;
        return std::nullopt;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities of a document type are nothing a WebDAV server sends.
            return refuse(WebDAVMultistatusFailure::NotAListing);
        case QXmlStreamReader::StartElement: {
            ++elements;
            // Tested before the element is added, so 64 may be open at once and a 65th refuses the
            // answer. It has already been counted.
            if (open.size() >= WebDAVMultistatusMaxDepth)
                return refuse(WebDAVMultistatusFailure::TooDeep);
            const bool dav = xml.namespaceUri() == DavNamespace;
            // "#other" cannot be an XML element name, so foreign elements match none of the tests.
            // They are still put on the stack, because each end tag takes one entry off.
            const QString name = dav ? xml.name().toString() : QStringLiteral("#other");
            if (!sawRoot) {
                if (name != QLatin1String("multistatus"))
                    return refuse(WebDAVMultistatusFailure::NotAListing);
                sawRoot = true;
            }
            open.append(name);
            if (name == QLatin1String("prop"))
                ++openProps;
            else if (name == QLatin1String("resourcetype"))
                ++openResourceTypes;
            text.clear();
            if (name == QLatin1String("response")) {
                inResponse = true;
                responseUsable = false;
                resource = WebDAVResource();
            } else if (name == QLatin1String("propstat")) {
                // A fresh PropStat keeps values of one propstat, perhaps a rejected one, out of
                // the next.
                propStat = PropStat();
            } else if (name == QLatin1String("collection") && openResourceTypes > 0) {
                propStat.isCollection = true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // Appended, as the reader may deliver one value in several pieces.
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            // With the closing element taken off, open.last() is its parent, which the href and
            // status tests below rely on.
            const QString name = open.isEmpty() ? QString() : open.takeLast();
            if (name == QLatin1String("prop"))
                --openProps;
            else if (name == QLatin1String("resourcetype"))
                --openResourceTypes;
            if (!inResponse)
                break;
            const bool inProp = openProps > 0;
            // Only an href directly inside the response names the resource; one within a property
            // is ignored.
            if (name == QLatin1String("href") && open.size() >= 1 &&
                open.last() == QLatin1String("response")) {
                const QString path = decodeWebDAVHrefPath(text);
                // Reset for each href, so with several in one response the last decides whether it
                // is kept.
                responseUsable = false;
                if (!path.isNull()) {
                    const QString bare = withoutTrailingSlash(path);
                    if (bare == root) {
                        resource.davPath = QStringLiteral("/");
                        responseUsable = true;
                    } else if (root == QLatin1String("/") || bare.startsWith(root + QLatin1Char('/'))) {
                        // With the root "/dav", "/dav/a/" gives "/a". The "/" added in the test
                        // keeps "/davx/a" from counting as inside.
                        resource.davPath = root == QLatin1String("/") ? bare : bare.mid(root.size());
                        responseUsable = true;
                    }
                    resource.href = path;
                }
            } else if (inProp && name == QLatin1String("getcontentlength")) {
                propStat.contentLength = text.trimmed();
            } else if (inProp && name == QLatin1String("creationdate")) {
                propStat.creationDate = text;
            } else if (inProp && name == QLatin1String("getlastmodified")) {
                propStat.lastModified = text;
            } else if (inProp && name == QLatin1String("getetag")) {
                propStat.eTag = text.trimmed();
            } else if (inProp && name == QLatin1String("getcontenttype")) {
                propStat.contentType = text.trimmed();
            } else if (name == QLatin1String("status") && open.size() >= 1 &&
                       open.last() == QLatin1String("propstat")) {
                propStat.status = text;
            } else if (name == QLatin1String("propstat")) {
                // A propstat without a status is accepted. One with 404 lists properties the
                // resource lacks, and its values are dropped.
                if (propStat.status.isEmpty() || isOkStatus(propStat.status)) {
                    // A resource may have several accepted propstats, so a later one without a
                    // resourcetype must not undo an earlier collection.
                    resource.isCollection = resource.isCollection || propStat.isCollection;
                    bool ok = false;
                    // Missing or malformed text leaves ok false, and contentLength keeps its -1.
                    const qint64 length = propStat.contentLength.toLongLong(&ok);
                    if (ok && length >= 0)
                        resource.contentLength = length;
                    if (!propStat.creationDate.isEmpty())
                        resource.creationDate = parseIsoDate(propStat.creationDate);
                    if (!propStat.lastModified.isEmpty())
                        resource.lastModified = parseHttpDate(propStat.lastModified);
                    if (!propStat.eTag.isEmpty())
                        resource.eTag = propStat.eTag;
                    if (!propStat.contentType.isEmpty())
                        resource.contentType = propStat.contentType;
                }
            } else if (name == QLatin1String("response")) {
                inResponse = false;
                if (responseUsable)
                    resources.append(resource);
            }
            text.clear();
            break;
        }
        default:
            break;
        }
    }
    // The loop also ends on an XML error, so a body cut off in the middle is refused here as a
    // whole and never passes for a shorter listing.
    if (xml.hasError() || !sawRoot)
        return refuse(WebDAVMultistatusFailure::NotAListing);
    if (failure)
        *failure = WebDAVMultistatusFailure::None;
    if (elementsRead)
        *elementsRead = elements;
    return resources;
}

} // namespace quorvix
