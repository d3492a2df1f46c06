#pragma once

#include "platform/quorvix_error.h"
#include "platform/xml_element.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "platform/quorvix_error_codes.h"

struct _xmlDoc;

namespace quorvix {

struct XmlParseOptions {
    // Drops text nodes that hold only white space between elements (indentation), which saves one
    // node per element on indented documents. Whitespace-only text of an element without child
    // elements is kept.
    bool dropBlankText = false;
    // The same bytes have already been through scan() or fromData(), which refuse a start tag with
    // more attributes than the cap; the bytes are not counted again.
    bool attributesCounted = false;
    // fromData(): the encoding of a document that names none (no byte order mark, no encoding in
    // its XML declaration) and whose bytes are not UTF-8, such as "ISO-8859-1"; empty: such bytes
    // fail as not UTF-8. A document that names its encoding is read in it.
    QByteArray undeclaredEncoding;
    // fromData(): elements nested deeper than the parser's own cap of 256 levels are read; the
    // caller caps the depth itself (shape()). The parser's other size and amplification caps go
    // with it, so a document that declares entities is parsed as without this option.
    bool deepNesting = false;
    // Every way of reading: texts and attribute values longer than the parser's own cap of
    // 10,000,000 bytes are read (a map's topic may hold a whole file pasted as its text or note);
    // the caller caps the document's size. As with deepNesting, the parser's other caps go with it,
    // and a document that declares entities is parsed as without this option.
    bool longValues = false;
};

struct XmlWriteOptions {
    bool declaration = true; // <?xml version="1.0" encoding="..."?>
    QByteArray encoding = QByteArrayLiteral("UTF-8");
    bool indent = true; // one element per line, indented below its parent
    QByteArray indentString = QByteArrayLiteral("  ");
    bool byteOrderMark = false; // prefix the UTF-8 byte order mark EF BB BF
};

// What a parsed document holds, for readers of outside files that cap what they accept.
struct XmlDocumentShape {
    int depth = 0;                  // nesting of elements; the root alone is 1
    qsizetype longestValue = 0;     // the longest attribute value or text node, in UTF-8 bytes
    bool declaresEntities = false;  // the document type declares general or parameter entities
    bool hasExternalSubset = false; // the document type names an outside DTD (never loaded)
};

// The result of an XPath evaluation. Node sets fill nodes (the element handles; attribute and text
// nodes give their parent element) and strings (each node's string value).
struct XmlXPathResult {
    enum Type { Invalid, NodeSet, Boolean, Number, String };
    Type type = Invalid;
    QList<XmlElement> nodes;
    QStringList strings;
    bool boolean = false;
    double number = 0;
    QString string;
};

// The most attributes one start tag may have. libxml2 checks a tag's
// attributes for duplicates pair by pair, so a document with one tag of
// hundreds of thousands of them would take minutes to parse; such a document
// is refused before parsing. The program's own documents use a few dozen.
inline constexpr int kMaximumXmlAttributesPerElement = 10000;

// A start tag as the parser reads it, for XmlDocument::scan(): its nesting and name, and its
// attributes as the parser gives them. A value without "&" is the one XmlElement gives; in one with
// "&" the parser left references ("&#38;" for an ampersand, "&name;" for an entity the document
// declares, which XmlElement leaves out). Valid only during the call.
class XmlStartTag {
public:
    int depth() const { return m_depth; } // 0 for the root
    bool hasName(QByteArrayView qualifiedName) const;
    std::optional<QByteArrayView> attribute(QByteArrayView qualifiedName) const;

private:
    friend class XmlDocument;
    friend struct XmlScanAccess;
    int m_depth = 0;
    const unsigned char *m_localName = nullptr;
    const unsigned char *m_prefix = nullptr;
    int m_attributeCount = 0;
    const unsigned char **m_attributes = nullptr; // five pointers each: local, prefix, URI, value, end
};

// The program's one XML document class, a thin owner of a libxml2 document. Parsing never reaches
// the network, never loads a DTD and never substitutes entities; libxml2's limits on nesting depth
// and on entity amplification stay on. Movable, not copyable.
class XmlDocument {
public:
    XmlDocument() = default;
    // A new document whose root element has this name.
    explicit XmlDocument(QByteArrayView rootName);
    // A new HTML document ("<!DOCTYPE html>") whose root element is "html", for toHtmlData().
    static XmlDocument newHtmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument &&other) noexcept;
    XmlDocument &operator=(XmlDocument &&other) noexcept;
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // Parses bytes (a UTF-8 or declared encoding, with or without byte order mark). On failure the
    // result is a null document and *error tells where the text went wrong.
    static XmlDocument fromData(QByteArrayView data, QuorvixError *error = nullptr,
                                const XmlParseOptions &options = {});
    // Whether the bytes say their encoding: a byte order mark, the "<" of UTF-16 or UTF-32 without
    // one, or an encoding in the XML declaration.
    static bool namesItsEncoding(QByteArrayView data);
    // Reads the bytes with the options and caps of fromData() without building a tree, telling each
    // start tag in document order. False (error filled as fromData() fills it) where fromData()
    // would give a null document.
    static bool scan(QByteArrayView data, const std::function<void(const XmlStartTag &)> &onStartTag,
                     QuorvixError *error = nullptr, const XmlParseOptions &options = {});
    // Parses as fromData(), telling each element with its nesting (0 for the root) as soon as its end
    // tag is read, its subtree complete. When onElementEnd answers true the element's attributes and
    // content are freed at once and it stays in the tree empty, so a large document read element by
    // element never holds all its nodes. The elements before it and its ancestors (with their
    // attributes) are in the tree during the call.
    static XmlDocument
    fromDataStreamed(QByteArrayView data,
                     const std::function<bool(XmlElement element, int depth)> &onElementEnd,
                     QuorvixError *error = nullptr, const XmlParseOptions &options = {});
    // Parses UTF-8 HTML (a page or a fragment) with libxml2's forgiving HTML parser: nothing outside
    // the data is loaded, HTML's named entities are decoded. Null only when nothing could be made.
    static XmlDocument fromHtmlData(QByteArrayView utf8Html);

    bool isNull() const { return m_doc == nullptr; }
    _xmlDoc *doc() const { return m_doc; }

    XmlElement rootElement() const;
    // Walks the whole document once (without recursion).
    XmlDocumentShape shape() const;
    // Replaces the root element with a new empty one of this name (creating the document if null).
    XmlElement setRootElement(QByteArrayView name);

    // Adds (or replaces) the document type declaration <!DOCTYPE name PUBLIC "publicId" "systemId">;
    // empty identifiers are left out.
    void setDocumentType(QByteArrayView name, QByteArrayView publicId = {}, QByteArrayView systemId = {});
    void removeDocumentType();

    QByteArray toData(const XmlWriteOptions &options = {}, QuorvixError *error = nullptr) const;
    // The document written by libxml2's HTML serialiser in UTF-8 (a charset meta element is added to
    // the head): texts and attributes escaped as HTML, empty elements as HTML has them. Without
    // `indent` no white space of its own is added.
    QByteArray toHtmlData(bool indent = false, bool byteOrderMark = false,
                          QuorvixError *error = nullptr) const;

    // Evaluates an expression with the given prefix → namespace URI bindings, relative to the
    // context element (the root when null).
    XmlXPathResult evaluateXPath(QByteArrayView expression,
                                 const QList<QPair<QByteArray, QByteArray>> &namespaces = {},
                                 XmlElement context = {}, QuorvixError *error = nullptr) const;
    // The elements an expression selects (empty when it selects none or fails).
    QList<XmlElement> selectElements(QByteArrayView expression,
                                     const QList<QPair<QByteArray, QByteArray>> &namespaces = {},
                                     XmlElement context = {}, QuorvixError *error = nullptr) const;

private:
    friend class XmlStreamedParser;
    explicit XmlDocument(_xmlDoc *doc) : m_doc(doc) {}
    _xmlDoc *m_doc = nullptr;
};

// Parses as XmlDocument::fromDataStreamed() with the same options and caps, a part of the bytes at a
// time, so that a large document can be read between other work. It holds the bytes until done.
class XmlStreamedParser {
public:
    XmlStreamedParser(const QByteArray &data, std::function<bool(XmlElement element, int depth)> onElementEnd,
                      const XmlParseOptions &options = {});
    ~XmlStreamedParser();
    XmlStreamedParser(const XmlStreamedParser &) = delete;
    XmlStreamedParser &operator=(const XmlStreamedParser &) = delete;

    // Parses about so many more bytes; answers true once the parse is over (all parsed, or failed).
    bool parseSome(qsizetype bytes);
    // Once over: whether the bytes were a well-formed document.
    bool succeeded() const;
    // Once over and succeeded: the document, as fromDataStreamed() answers it; null otherwise.
    XmlDocument takeDocument();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace quorvix
