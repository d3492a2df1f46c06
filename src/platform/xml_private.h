#pragma once

// Shared internals of the XML wrapper (not for users of XmlDocument and XmlElement).

#include <QByteArrayView>
#include <QStringView>
#include <QVarLengthArray>

#include <libxml/tree.h>

namespace quorvix::xmlinternal {

using Utf8Buffer = QVarLengthArray<char, 512>;

// Sets up libxml2 once: parser globals, and an external entity loader that refuses every request,
// so that nothing is ever fetched or opened on behalf of a document.
void ensureInitialised();

// Encodes text as UTF-8 at `begin`, which has room for 3 bytes a UTF-16 unit, dropping the characters
// XML 1.0 cannot carry; answers where the bytes written end.
char *encodeXmlTextAt(QStringView text, char *begin);

// Encodes text as NUL-terminated UTF-8 into buffer, dropping the characters XML 1.0 cannot carry.
QByteArrayView encodeXmlText(QStringView text, Utf8Buffer &buffer);

// Copies bytes into buffer with a terminating NUL (libxml2 wants C strings).
const xmlChar *terminated(QByteArrayView bytes, Utf8Buffer &buffer);

// Interns a name in the document's dictionary when it has one; else copies it with xmlStrndup.
// The result may be handed to the xmlNew*EatName functions.
xmlChar *ownedName(xmlDoc *doc, QByteArrayView name);

// Whether some start tag of the bytes has more than `limit` attributes (a cheap scan before parsing).
bool hasStartTagWithMoreAttributesThan(QByteArrayView data, int limit);

// The parser options of every document read from bytes: no network, no DTD, no entity substitution,
// quiet; with XML_PARSE_NOBLANKS when blank text between elements is dropped.
int xmlReadFlags(bool dropBlankText);

} // namespace quorvix::xmlinternal
