#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quorvix {

// One response of a WebDAV multistatus answer: a file or a collection with
// the properties that came with status 200.
struct WebDAVResource {
    // The href's path, percent-decoded (the server's absolute path).
    QString href;
    // The path below the DAV root, beginning with "/" ("/" for the root
    // itself); a collection's path has no trailing "/".
    QString davPath;
    bool isCollection = false;
    qint64 contentLength = -1; // -1 when not given
    QDateTime creationDate;
    QDateTime lastModified;
    QString eTag; // as the server wrote it, weak ones with their "W/"
    QString contentType;

    // The last component of the path ("" for the root).
    QString fileName() const;
};

// Elements nested deeper than this in a multistatus answer refuse it: a
// listing's own elements are six deep, a server's own properties a few more.
constexpr int WebDAVMultistatusMaxDepth = 64;

enum class WebDAVMultistatusFailure {
    None,
    NotAListing, // not XML, another root, a document type declaration
    TooDeep,     // elements nested beyond WebDAVMultistatusMaxDepth
};

// Reads a multistatus document (RFC 4918) without building a tree: the
// responses in document order, in time linear in the size of the answer.
// `davRoot` is the server path of the DAV root ("/remote.php/webdav",
// "/cloud/remote.php/webdav", "/dav"): a response whose href lies outside it
// is left out, and so is one whose href names a component with "/" or NUL
// once decoded, or a "." or ".." component. Answers nullopt when the bytes are
// no multistatus document, or nest too deep (`failure` tells which);
// `elementsRead` (when given) counts the elements read before it stopped.
std::optional<QList<WebDAVResource>> parseWebDAVMultistatus(const QByteArray &body, const QString &davRoot,
                                                            WebDAVMultistatusFailure *failure = nullptr,
                                                            qint64 *elementsRead = nullptr);

// The path of an href ("http://host/a%20b/" or "/a%20b/") decoded component
// by component, with "/" between them; null when a component decodes to text
// with "/" or NUL, or is "." or "..", or is not UTF-8.
QString decodeWebDAVHrefPath(const QString &href);

// Whether two entity tags name the same version, comparing them weakly (a
// leading "W/" does not count): a server may answer the weak form for a file
// written within the last second and the strong one later.
bool webDAVETagsMatch(const QString &first, const QString &second);
// The entity tag in the strong form a conditional request carries.
QString webDAVStrongETag(const QString &eTag);

} // namespace quorvix
