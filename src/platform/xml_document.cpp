/*
 * Reads, scans, queries and writes XML and HTML through libxml2, with XmlDocument owning one
 * libxml2 tree and freeing it. Reading goes three ways: into a whole tree, as bare start tags
 * without a tree, or as a tree whose elements are shown to a callback when they end and may be
 * emptied at once to save memory. The ways for XML share the checks on size and attribute count
 * and the same parser flags. The streamed way, in one go or in chunks, builds plain elements
 * itself and recycles their attributes, so its start and end handlers rely on the same node
 * layout. Elements handed out point into the tree and last no longer than their nodes do.
 */
#include "platform/xml_document.h"

#include <cstring>

#include "platform/string_table.h"
#include "platform/xml_private.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <limits>
#include <vector>
#include <mutex>

namespace quorvix {

using namespace xmlinternal;

namespace xmlinternal {

namespace {
// Answering null gives libxml2 no input for an outside entity or DTD, whatever flags a parse uses.
xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr) {
    return nullptr;
}
} // namespace

// Must run before a parser context is made, which is why the entry points that create documents or
// parsers call it. The loader is set for the whole process, so other users of libxml2 in it are
// refused outside entities too.
void ensureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

// Whether some start tag of the bytes has more than `limit` attributes. One
// pass: markup declarations, comments, character data and processing
// instructions are skipped, attribute values are quoted; each '=' left in a
// start tag is one attribute. Bytes are scanned as they come, which also
// covers UTF-16, where every ASCII sign keeps its byte.
namespace {
// The signs at which a start tag's scan has to decide something; whatever lies between them is
// passed over.
bool isStartTagSign(char c) {
    return c == '"' || c == '\'' || c == '=' || c == '>';
}
} // namespace

// Traced with a limit of 2 on <a x="1" y="=" z="3">: the '=' after x and y count 1 and 2, the
// quoted '=' is jumped over with its value, and the one after z makes 3, which answers true at
// once without reading the rest.
bool hasStartTagWithMoreAttributesThan(QByteArrayView data, int limit) {
    const char *p = data.data();
    const char *const end = p + data.size();
    // A missing terminator leads to the end of the data, which ends the outer loop; the broken
    // markup itself is left for the parser to report.
    auto skipPast = [&](const char *from, QByteArrayView terminator) {
        const QByteArrayView rest(from, end - from);
        const qsizetype at = rest.indexOf(terminator);
        return at < 0 ? end : from + at + terminator.size();
    };
    while (p < end) {
        p = static_cast<const char *>(memchr(p, '<', size_t(end - p)));
        if (!p)
            return false;
        const QByteArrayView rest(p, end - p);
        if (rest.startsWith("<!--")) {
            // The search starts behind the opening sign, so that the dashes of "<!-->" are not
            // taken for the closing ones as well.
            p = skipPast(p + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (rest.startsWith("<?")) {
            p = skipPast(p + 2, "?>");
        } else if (rest.startsWith("<!")) {
            // A declaration, with an internal subset in brackets that may hold '>'.
            int depth = 0;
            // In <!DOCTYPE a [<!ENTITY b ">">]> the bracket raises the depth to 1, the quoted '>'
            // is hidden by the quote, the next '>' is passed over at depth 1, and the last one
            // ends the declaration at depth 0.
            char quote = 0;
            for (++p; p < end; ++p) {
                if (quote) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '[') {
                    ++depth;
                } else if (*p == ']') {
                    --depth;
                } else if (*p == '>' && depth <= 0) {
                    ++p;
                    break;
                }
            }
        } else {
            // Between the signs that matter, and past a quoted value in one search.
            int attributes = 0;
            // End tags come through here too; having no '=', they add nothing to the count.
            for (++p; p < end;) {
                while (p < end && !isStartTagSign(*p))
                    ++p;
                if (p == end)
                    break;
                const char sign = *p++;
                if (sign == '>')
                    break;
                if (sign == '=') {
                    if (++attributes > limit)
                        return true;
                    continue;
                }
                // Jumps from the opening quote to the same quote sign, so an apostrophe inside a
                // double-quoted value ends nothing. An unclosed value runs to the end of the data.
                const void *close = memchr(p, sign, size_t(end - p));
                p = close ? static_cast<const char *>(close) + 1 : end;
            }
        }
    }
    return false;
}

// XML_PARSE_COMPACT matters beyond memory: startPlainElement() reads it back from the context to
// decide whether short values live inside their nodes, and without it no spare attribute is
// reused.
int xmlReadFlags(bool dropBlankText) {
    // No XML_PARSE_NOENT (entities stay references), no XML_PARSE_DTDLOAD / DTDATTR / DTDVALID (no
    // outside DTD), no XML_PARSE_HUGE (depth and amplification limits stay, unless a reader asks for
    // deep nesting), no network.
    int flags = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    if (dropBlankText)
        flags |= XML_PARSE_NOBLANKS;
    return flags;
}

} // namespace xmlinternal

namespace {

// A code other than the parse and XPath ones gets the text for writing, so a new kind of error
// needs its own branch here.
QuorvixError makeXmlError(QuorvixErrorCode code, const QString &reason) {
    const char *key = code == XmlErrorParse   ? "xml_error_parse"
                      : code == XmlErrorXPath ? "xml_error_xpath"
                                              : "xml_error_write";
    return localizedError(code, key, QString(), reason);
}

QString describeLibxmlError(const _xmlError *e, const char *fallback) {
    if (!e || !e->message)
        return QString::fromUtf8(fallback);
    QString message = QString::fromUtf8(e->message).trimmed();
    if (e->line > 0)
        message += QStringLiteral(" (line %1, column %2)").arg(e->line).arg(e->int2);
    return message;
}

// The dictionary belongs to the document from here on. When nodes are freed, libxml2 asks it
// whether a name is one of its own, so interned names are not freed one by one.
xmlDoc *newDocument() {
    ensureInitialised();
    xmlDoc *doc = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    doc->dict = xmlDictCreate(); // names are interned once, not copied per element
    return doc;
}

} // namespace

// With an empty name the document exists but has no root element, as setRootElement() then does
// nothing.
XmlDocument::XmlDocument(QByteArrayView rootName) : m_doc(newDocument()) {
    setRootElement(rootName);
}

XmlDocument XmlDocument::newHtmlDocument() {
    ensureInitialised();
    xmlDoc *doc = htmlNewDocNoDtD(nullptr, nullptr);
    if (!doc)
        return XmlDocument();
    doc->dict = xmlDictCreate();
    // Must be a copy from libxml2's allocator, because xmlFreeDoc() frees the encoding name
    // together with the document.
    doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));
    // Both identifiers are null, which is written as the short <!DOCTYPE html>.
    xmlCreateIntSubset(doc, reinterpret_cast<const xmlChar *>("html"), nullptr, nullptr);
    // The wrapper owns the tree from this line on; nothing after it may free doc directly.
    XmlDocument result(doc);
    result.setRootElement("html");
    return result;
}

XmlDocument::~XmlDocument() {
    if (m_doc)
        xmlFreeDoc(m_doc);
}

// The source is left without a document. Methods such as rootElement() and toData() check for
// that, and setRootElement() gives it a new one.
XmlDocument::XmlDocument(XmlDocument &&other) noexcept : m_doc(std::exchange(other.m_doc, nullptr)) {}

XmlDocument &XmlDocument::operator=(XmlDocument &&other) noexcept {
    // Without this check, assigning an object to itself would free the tree and then keep the
    // dangling pointer.
    if (this != &other) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = std::exchange(other.m_doc, nullptr);
    }
    return *this;
}

// Tells fromData() whether the caller's fallback encoding has to stay out: true when the first
// bytes give the encoding away or when the XML declaration has the word "encoding" in it.
bool XmlDocument::namesItsEncoding(QByteArrayView data) {
    // The lengths are spelled out because some marks contain a zero byte, at which a view made
    // from a plain literal would end.
    static const QByteArrayView marks[] = {QByteArrayView("\xEF\xBB\xBF", 3), QByteArrayView("\xFE\xFF", 2),
                                           QByteArrayView("\xFF\xFE", 2), QByteArrayView("\x00\x3C", 2),
                                           QByteArrayView("\x3C\x00", 2), QByteArrayView("\x00\x00", 2)};
    for (const QByteArrayView mark : marks)
        if (data.startsWith(mark))
            return true;
    if (!data.startsWith("<?xml"))
        return false;
    // Only the declaration is searched: <?xml version="1.0"?><encoding/> answers false, since the
    // word comes after the "?>". When that sign is missing, the whole data counts as the
    // declaration.
    const qsizetype end = data.indexOf("?>");
    return data.first(end < 0 ? data.size() : end).contains("encoding");
}

namespace {

// The parser options of xmlReadFlags(), with the parser's caps lifted where the options ask and the
// document declares no entities.
int readFlags(QByteArrayView data, const XmlParseOptions &options) {
    int flags = xmlReadFlags(options.dropBlankText);
    // The lifted caps include those on entity expansion, so a document that could expand entities
    // keeps them. The sign is looked for anywhere in the bytes; even inside a comment it leaves
    // the caps in place.
    if ((options.deepNesting || options.longValues) && !data.contains("<!ENTITY"))
        flags |= XML_PARSE_HUGE;
    return flags;
}

} // namespace

// Checks the bytes first and starts the parser after that. Failure gives a document without a
// tree, with the reason in error; a tree is returned when the text is well-formed and has a root
// element.
XmlDocument XmlDocument::fromData(QByteArrayView data, QuorvixError *error, const XmlParseOptions &options) {
    ensureInitialised();
    if (data.isEmpty()) {
        setError(error, makeXmlError(XmlErrorParse, QStringLiteral("The document is empty.")));
        return XmlDocument();
    }
    // libxml2 takes the size as an int, so anything larger would be cut by the cast below.
    if (data.size() > std::numeric_limits<int>::max()) {
        setError(error, makeXmlError(XmlErrorParse, QStringLiteral("The document is too large.")));
        return XmlDocument();
    }
    if (hasStartTagWithMoreAttributesThan(data, kMaximumXmlAttributesPerElement)) {
        setError(error, makeXmlError(XmlErrorParse, QStringLiteral("An element has more than %1 attributes.")
                                                        .arg(kMaximumXmlAttributesPerElement)));
        return XmlDocument();
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        setError(error, makeXmlError(XmlErrorParse, QStringLiteral("Out of memory.")));
        return XmlDocument();
    }
    const int flags = readFlags(data, options);
    // The fallback is used when the bytes do not name an encoding and are not valid UTF-8. A lone
    // byte E9, an accented e in Latin-1, is such a case; the same letter in proper UTF-8 leaves
    // this null and the parser to its own detection.
    const char *encoding = nullptr;
    if (!options.undeclaredEncoding.isEmpty() && !namesItsEncoding(data) && !data.isValidUtf8())
        encoding = options.undeclaredEncoding.constData();
    xmlDoc *doc = xmlCtxtReadMemory(context, data.data(), int(data.size()), nullptr, encoding, flags);
    // A tree that came out of broken text, or has no root, is turned into the failure case here,
    // so the code below has one thing to test.
    if (doc && (!context->wellFormed || !xmlDocGetRootElement(doc))) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (!doc)
        setError(error, makeXmlError(XmlErrorParse, describeLibxmlError(xmlCtxtGetLastError(context),
                                                                        "The document is not well-formed.")));
    // Freed after the message was built, because the last error belongs to the context.
    xmlFreeParserCtxt(context);
    return XmlDocument(doc);
}

namespace {

// Compares a name split into prefix and local part with one written "prefix:local", without
// joining them. For xlink and href against "xlink:href", the sign at index 5 must be ':', the
// first 5 bytes must equal the prefix, and "href" is left for the local part. A tag without a
// prefix is compared with the whole name, so the prefixed form does not match it.
bool qualifiedNameMatches(const xmlChar *local, const xmlChar *prefix, QByteArrayView name) {
    if (name.isEmpty() || !local)
        return false;
    if (prefix) {
        const qsizetype prefixLength = qsizetype(std::strlen(reinterpret_cast<const char *>(prefix)));
        if (name.size() <= prefixLength || name[prefixLength] != ':' ||
            std::memcmp(name.data(), prefix, size_t(prefixLength)) != 0)
            return false;
        name = name.sliced(prefixLength + 1);
    }
    const char *l = reinterpret_cast<const char *>(local);
    // The view need not end in a zero, hence the bounded comparison. It alone would accept "hrefs"
    // for "href"; the test for the ending zero turns that down.
    return std::strncmp(l, name.data(), size_t(name.size())) == 0 && l[name.size()] == '\0';
}

// The checks fromData() makes before parsing; false with the error filled.
bool acceptableForParsing(QByteArrayView data, QuorvixError *error, const XmlParseOptions &options) {
    if (data.isEmpty()) {
        setError(error, makeXmlError(XmlErrorParse, QStringLiteral("The document is empty.")));
        return false;
    }
    if (data.size() > std::numeric_limits<int>::max()) {
        setError(error, makeXmlError(XmlErrorParse, QStringLiteral("The document is too large.")));
        return false;
    }
    // A caller that has already counted the attributes sets attributesCounted and saves a second
    // pass over the bytes.
    if (!options.attributesCounted && hasStartTagWithMoreAttributesThan(data, kMaximumXmlAttributesPerElement)) {
        setError(error, makeXmlError(XmlErrorParse, QStringLiteral("An element has more than %1 attributes.")
                                                        .arg(kMaximumXmlAttributesPerElement)));
        return false;
    }
    return true;
}

// A parser over the bytes with the options of fromData() and the program's own element handlers in
// place of libxml2's (the rest of its tree-building handlers stay).
struct SaxParse {
    xmlParserCtxtPtr context = nullptr;
    // Decides two things: whether the handlers for text and similar content stay, and whether
    // run() insists on a root element.
    bool buildsTree = false;
    SaxParse(QByteArrayView data, int flags, startElementNsSAX2Func start, endElementNsSAX2Func end, bool tree,
             void *userData)
        : buildsTree(tree) {
        ensureInitialised();
        context = xmlCreateMemoryParserCtxt(data.data(), int(data.size()));
        if (!context)
            return;
        // This handler table belongs to the context, so changes to it touch no other parser.
        xmlSAXHandler *sax = context->sax;
        // Fills the table with libxml2's own handlers and would overwrite ours, so it has to come
        // before them.
        xmlSAXVersion(sax, 2);
        sax->startElementNs = start;
        sax->endElementNs = end;
        // A scan adds no elements to a tree, so text, comments and the like would have nowhere to
        // go. The handlers for declarations stay, as the parser looks entities up through them.
        if (!buildsTree) {
            sax->characters = nullptr;
            sax->ignorableWhitespace = nullptr;
            sax->cdataBlock = nullptr;
            sax->comment = nullptr;
            sax->processingInstruction = nullptr;
            sax->reference = nullptr;
        }
        context->_private = userData;
        // Comes after the table is filled, because some options, such as the one silencing errors,
        // may change entries in it.
        xmlCtxtUseOptions(context, flags);
    }
    ~SaxParse() {
        if (!context)
            return;
        // Freeing the context does not free its document. fromDataStreamed() sets myDoc to null
        // when it hands the tree on, and this then skips it.
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
    // Runs the parser; false with the error filled as fromData() fills it.
    bool run(QuorvixError *error) {
        if (!context) {
            setError(error, makeXmlError(XmlErrorParse, QStringLiteral("Out of memory.")));
            return false;
        }
        xmlParseDocument(context);
        // The root element is asked for just when a tree is built: after a scan the document is
        // empty even though the text was fine.
        if (context->wellFormed && (!buildsTree || (context->myDoc && xmlDocGetRootElement(context->myDoc))))
            return true;
        setError(error, makeXmlError(XmlErrorParse, describeLibxmlError(xmlCtxtGetLastError(context),
                                                                        "The document is not well-formed.")));
        return false;
    }
};

// What startTag() and endTag() share through the context's _private field. The depth begins at -1,
// so the root element is told with depth 0.
struct ScanState {
    const std::function<void(const XmlStartTag &)> *onStartTag;
    int depth = -1;
};

// The counterpart for the streamed readers. The callback gets an ended element with its depth and
// answers true when the element may be emptied.
struct StreamedState {
    const std::function<bool(XmlElement, int)> *onElementEnd;
    int depth = -1;
    // Attributes of elements already told and emptied, each with its value node, kept for the next
    // plain elements instead of being freed and allocated again.
    std::vector<xmlAttr *> spareAttributes;
    // Freeing an attribute looks into its document's dictionary, so this must run before that
    // document is freed or handed on. Clearing the list makes a second call harmless.
    void freeSpares() {
        for (xmlAttr *attribute : spareAttributes)
            xmlFreeProp(attribute);
        spareAttributes.clear();
    }
};

} // namespace

struct XmlScanAccess {
    // Wraps the parser's raw arguments in an XmlStartTag without copying them. The tag points into
    // the parser's own memory, so the callback has to copy whatever it wants to keep.
    static void startTag(void *userData, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri,
                         int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaulted,
                         const xmlChar **attributes) {
        // libxml2 passes the context itself as the user data; our state hangs from its _private
        // field.
        auto *context = static_cast<xmlParserCtxtPtr>(userData);
        auto *state = static_cast<ScanState *>(context->_private);
        // The start-document handler made the document the parser keeps its declarations in; the
        // elements are never added to it.
        ++state->depth;
        XmlStartTag tag;
        tag.m_depth = state->depth;
        tag.m_localName = local;
        tag.m_prefix = prefix;
        // Defaults from an attribute list declaration are not added (as in the tree, without
        // XML_PARSE_DTDATTR).
        tag.m_attributeCount =
            (context->loadsubset & XML_COMPLETE_ATTRS) ? attributeCount : attributeCount - defaulted;
        // Defaulted attributes stand at the end of the array, so the smaller count cuts off just
        // those: with 3 attributes of which 1 is defaulted, the first 2 are seen.
        tag.m_attributes = attributes;
        (*state->onStartTag)(tag);
        Q_UNUSED(uri);
        Q_UNUSED(namespaceCount);
        Q_UNUSED(namespaces);
    }
    // Takes back the step made by startTag(), so that a following sibling gets the same depth.
    static void endTag(void *userData, const xmlChar *, const xmlChar *, const xmlChar *) {
        auto *context = static_cast<xmlParserCtxtPtr>(userData);
        --static_cast<ScanState *>(context->_private)->depth;
    }
};

namespace {

// A text node holding a value as libxml2's own handler makes it: a short value is kept in the node
// itself (XML_PARSE_COMPACT), where freeing the node knows to find it.
xmlNode *newValueNode(xmlDoc *doc, xmlNode *parent, const xmlChar *value, int length, bool compact) {
    auto *text = static_cast<xmlNode *>(xmlMalloc(sizeof(xmlNode)));
    if (!text)
        return nullptr;
    // Zeroing leaves the links and unused fields null, which libxml2 expects of a new node.
    std::memset(text, 0, sizeof(xmlNode));
    text->type = XML_TEXT_NODE;
    // This shared constant is recognised by its address when the node is freed, and
    // endStreamedElement() tests for it as well.
    text->name = xmlStringText;
    text->doc = doc;
    text->parent = parent;
    // With 8-byte pointers the limit is 16: a value of 15 bytes and its ending zero fill the two
    // pointer fields that a text node does not use, while one of 16 bytes gets an allocation of
    // its own.
    if (compact && length < int(2 * sizeof(void *))) {
        auto *inside = reinterpret_cast<xmlChar *>(&text->properties);
        std::memcpy(inside, value, size_t(length));
        inside[length] = 0;
        text->content = inside;
    } else {
        text->content = xmlStrndup(value, length);
        if (!text->content) {
            xmlFree(text);
            return nullptr;
        }
    }
    return text;
}

// Builds the element as libxml2's element handler does for an element without namespaces, in a
// document whose type declares no attributes (so no defaulted ones, no ids, no references; the map
// document names its type and declares nothing) and with values the parser
// did not have to copy (they held no references); false, with nothing done, for any other element,
// which is left to that handler. Skipping its namespace and id lookups per attribute is a good part
// of reading a large map.
bool startPlainElement(xmlParserCtxtPtr context, const xmlChar *local, const xmlChar *prefix,
                       const xmlChar *uri, int namespaceCount, int attributeCount, int defaulted,
                       const xmlChar **attributes, std::vector<xmlAttr *> &spares) {
    // The tree grown so far and the innermost open element; parent is null for the root.
    xmlDoc *doc = context->myDoc;
    xmlNode *parent = context->node;
    if (prefix || uri || namespaceCount || defaulted || !doc || (doc->intSubset && doc->intSubset->attributes) ||
        doc->extSubset ||
        !context->dictNames || context->replaceEntities || context->html || context->validate ||
        xmlRegisterNodeDefaultValue || (parent && parent->type != XML_ELEMENT_NODE))
        return false;
    // All attributes are looked at before anything is allocated, so that answering false really
    // leaves nothing behind. A value the parser did not copy ends at its closing quote in the
    // input; a zero at that place shows a copy, and a[1] is a prefix.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar **a = attributes + 5 * i;
        if (a[1] || *a[4] == 0)
            return false;
    }
    // Takes the name pointer over instead of copying it. That works because the name is in the
    // dictionary shared with the document, so freeing the element leaves it alone.
    xmlNode *element = xmlNewDocNodeEatName(doc, nullptr, const_cast<xmlChar *>(local), nullptr);
    if (!element)
        return false;
    if (context->linenumbers && context->input)
        element->line = context->input->line < USHRT_MAX ? static_cast<unsigned short>(context->input->line)
                                                         : USHRT_MAX;
    // The root is linked to the document before it is pushed, whereas a child is linked to its
    // parent after the push has succeeded.
    if (!parent)
        xmlAddChild(reinterpret_cast<xmlNode *>(doc), element);
    context->nodemem = -1;
    // The push fails when the nesting goes beyond the parser's limit or memory runs out. The
    // answer is still true: with false, libxml2's handler would build the same element once more.
    if (nodePush(context, element) < 0) {
        xmlUnlinkNode(element);
        xmlFreeNode(element);
        return true;
    }
    if (parent)
        xmlAddChild(parent, element);
    const bool compact = context->options & XML_PARSE_COMPACT;
    // The end of the attribute list, kept so that attributes are appended in document order
    // without walking the list.
    xmlAttr *last = nullptr;
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar **a = attributes + 5 * i;
        // A spare comes with its type, document and text node in place, and its content pointer
        // leads into that node. Only the value, the name and the links have to be set, which saves
        // two allocations.
        if (!spares.empty() && compact) {
            xmlAttr *attribute = spares.back();
            spares.pop_back();
            xmlNode *value = attribute->children;
            const int length = int(a[4] - a[3]);
            // The same limit as in newValueNode(). A longer value moves the content out of the
            // node, and endStreamedElement() will then free this attribute instead of keeping it.
            if (length < int(2 * sizeof(void *))) {
                std::memcpy(value->content, a[3], size_t(length));
                value->content[length] = 0;
            } else if (xmlChar *copy = xmlStrndup(a[3], length)) {
                value->content = copy; // no longer inside the node; freed with it
            } else {
                xmlFreeProp(attribute);
                xmlStopParser(context); // out of memory: the document is not read
                return true;
            }
            attribute->name = a[0];
            attribute->parent = element;
            attribute->next = nullptr;
            attribute->prev = last;
            if (last)
                last->next = attribute;
            else
                element->properties = attribute;
            last = attribute;
            continue;
        }
        auto *attribute = static_cast<xmlAttr *>(xmlMalloc(sizeof(xmlAttr)));
        // At this point the attribute is still uninitialised memory; newValueNode() stores its
        // address and does not read it.
        xmlNode *value = attribute ? newValueNode(doc, reinterpret_cast<xmlNode *>(attribute), a[3],
                                                  int(a[4] - a[3]), compact)
                                   : nullptr;
        if (!value) {
            xmlFree(attribute);
            xmlStopParser(context); // out of memory: the document is not read
            return true;
        }
        std::memset(attribute, 0, sizeof(xmlAttr));
        attribute->type = XML_ATTRIBUTE_NODE;
        attribute->name = a[0]; // interned in the parser's dictionary, which the document shares
        attribute->parent = element;
        attribute->doc = doc;
        // First and last child are the same node, which is one of the signs by which
        // endStreamedElement() knows an attribute it can keep.
        attribute->children = attribute->last = value;
        value->parent = reinterpret_cast<xmlNode *>(attribute);
        if (last) {
            last->next = attribute;
            attribute->prev = last;
        } else {
            element->properties = attribute;
        }
        last = attribute;
    }
    return true;
}

// Counts the depth for both ways of building, then tries the quick one. libxml2's handler gets its
// turn when startPlainElement() has done nothing.
void startStreamedElement(void *userData, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri,
                          int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaulted,
                          const xmlChar **attributes) {
    auto *context = static_cast<xmlParserCtxtPtr>(userData);
    auto *state = static_cast<StreamedState *>(context->_private);
    ++state->depth;
    if (!startPlainElement(context, local, prefix, uri, namespaceCount, attributeCount, defaulted, attributes,
                           state->spareAttributes))
        xmlSAX2StartElementNs(userData, local, prefix, uri, namespaceCount, namespaces, attributeCount,
                              defaulted, attributes);
}

void endStreamedElement(void *userData, const xmlChar *local, const xmlChar *prefix, const xmlChar *uri) {
    auto *context = static_cast<xmlParserCtxtPtr>(userData);
    auto *state = static_cast<StreamedState *>(context->_private);
    // Read before libxml2's handler runs, because that handler pops the element and makes its
    // parent the current node.
    xmlNode *element = context->node;
    xmlSAX2EndElementNs(userData, local, prefix, uri);
    const int depth = state->depth--;
    // No element is told once the text has proved broken. The depth has been lowered above in
    // either case, so the count stays in step.
    if (!element || element->type != XML_ELEMENT_NODE || context->wellFormed == 0)
        return;
    // The callback sees the element complete with its children. After answering true it must not
    // keep pointers to them; the bare element stays in its parent.
    if ((*state->onElementEnd)(XmlElement(element), depth)) {
        // Emptied, not unlinked: the parser's own pointers (the open elements, the last text it may
        // join more text to) all stay valid.
        if (element->children) {
            xmlFreeNodeList(element->children);
            element->children = element->last = nullptr;
        }
        // An attribute that is a name and one value kept inside its node (as plain elements are
        // built) is kept for reuse; any other is freed.
        const bool keeping = !xmlDeregisterNodeDefaultValue;
        // The next pointer is saved first, as both branches clear the links. The test for content
        // inside the node is essential: startPlainElement() writes into that space without asking
        // again.
        for (xmlAttr *attribute = element->properties; attribute;) {
            xmlAttr *next = attribute->next;
            xmlNode *value = attribute->children;
            if (keeping && !attribute->ns && attribute->atype == 0 && value && value == attribute->last &&
                value->type == XML_TEXT_NODE && value->name == xmlStringText &&
                value->content == reinterpret_cast<xmlChar *>(&value->properties)) {
                attribute->next = attribute->prev = nullptr;
                attribute->parent = nullptr;
                state->spareAttributes.push_back(attribute);
            } else {
                // Cut loose before it is freed, so the freed attribute holds no links to its
                // neighbours.
                attribute->next = attribute->prev = nullptr;
                xmlFreeProp(attribute);
            }
            attribute = next;
        }
        // Every attribute has been freed or moved to the spares, so the element must let go of the
        // list, or freeing the tree would free them again.
        element->properties = nullptr;
    }
}

} // namespace

bool XmlStartTag::hasName(QByteArrayView qualifiedName) const {
    return qualifiedNameMatches(m_localName, m_prefix, qualifiedName);
}

// The answer points into the parser's memory and is good during the callback. An attribute with an
// empty value gives an empty view, a missing one gives nullopt.
std::optional<QByteArrayView> XmlStartTag::attribute(QByteArrayView qualifiedName) const {
    for (int i = 0; i < m_attributeCount; ++i) {
        // The parser lays out five pointers for an attribute. The third one (i = 2) starts at slot
        // 10, with its name there, its prefix in slot 11, and the start and end of its value in
        // slots 13 and 14.
        const xmlChar **a = m_attributes + 5 * i;
        if (qualifiedNameMatches(a[0], a[1], qualifiedName))
            return QByteArrayView(reinterpret_cast<const char *>(a[3]), a[4] - a[3]);
    }
    return std::nullopt;
}

// Tells the start tags in document order while the parser runs. When the text turns out to be
// broken further on, the tags before that point have already been told, so the caller has to
// discard what it gathered if this answers false.
bool XmlDocument::scan(QByteArrayView data, const std::function<void(const XmlStartTag &)> &onStartTag,
                       QuorvixError *error, const XmlParseOptions &options) {
    if (!acceptableForParsing(data, error, options))
        return false;
    ScanState state{&onStartTag};
    SaxParse parse(data, readFlags(data, options), XmlScanAccess::startTag, XmlScanAccess::endTag, false,
                   nullptr);
    // Without a context there is nothing to attach the state to; run() reports that case.
    if (parse.context)
        parse.context->_private = &state;
    return parse.run(error);
}

// Like fromData(), but shows elements to the callback as they end, children before their parents.
// The tree returned at the end still has the elements that were emptied, without their content and
// attributes.
XmlDocument XmlDocument::fromDataStreamed(QByteArrayView data,
                                          const std::function<bool(XmlElement, int)> &onElementEnd,
                                          QuorvixError *error, const XmlParseOptions &options) {
    if (!acceptableForParsing(data, error, options))
        return XmlDocument();
    StreamedState state{&onElementEnd};
    SaxParse parse(data, readFlags(data, options), startStreamedElement, endStreamedElement, true, nullptr);
    if (parse.context)
        parse.context->_private = &state;
    const bool parsed = parse.run(error);
    state.freeSpares(); // while the document whose dictionary holds their names is there
    if (!parsed)
        return XmlDocument();
    // Takes the tree out of the context, so that the destructor of parse does not free what is
    // being returned.
    return XmlDocument(std::exchange(parse.context->myDoc, nullptr));
}

// Everything the parser needs between two calls of parseSome(). It stays at one address behind the
// unique pointer, which the context's _private and the state's callback pointer depend on.
struct XmlStreamedParser::Private {
    QByteArray data;
    std::function<bool(XmlElement, int)> onElementEnd;
    StreamedState state{&onElementEnd};
    xmlParserCtxtPtr context = nullptr;
    // Offset of the first byte not yet given to the parser.
    qsizetype next = 0;
    // Set when no more will be parsed, for good or bad; succeeded tells the two apart.
    bool over = false;
    bool succeeded = false;
    ~Private() {
        // The spares go first, while the document whose dictionary they need still exists.
        state.freeSpares();
        if (!context)
            return;
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

// Reports no error itself: refused data or a missing context sets over, so parseSome() answers
// true at once and succeeded() stays false.
XmlStreamedParser::XmlStreamedParser(const QByteArray &data, std::function<bool(XmlElement, int)> onElementEnd,
                                     const XmlParseOptions &options)
    : d(std::make_unique<Private>()) {
    // Held here so that the bytes remain available until the last chunk, whatever the caller does
    // with its own array.
    d->data = data;
    d->onElementEnd = std::move(onElementEnd);
    d->state.onElementEnd = &d->onElementEnd;
    if (!acceptableForParsing(data, nullptr, options)) {
        d->over = true;
        return;
    }
    ensureInitialised();
    // Created without a first chunk, so that the handlers and options are in place before any byte
    // is parsed.
    d->context = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    if (!d->context) {
        d->over = true;
        return;
    }
    // The handlers and options of fromDataStreamed().
    xmlSAXHandler *sax = d->context->sax;
    xmlSAXVersion(sax, 2);
    sax->startElementNs = startStreamedElement;
    sax->endElementNs = endStreamedElement;
    xmlCtxtUseOptions(d->context, readFlags(data, options));
    d->context->_private = &d->state;
}

XmlStreamedParser::~XmlStreamedParser() = default;

// Feeds the next piece and answers whether the parse is over, which does not mean it went well;
// succeeded() tells that.
bool XmlStreamedParser::parseSome(qsizetype bytes) {
    if (d->over)
        return true;
    // At least one byte is fed, so a request for 0 still makes progress, and at most what is left:
    // with 10 bytes, 8 of them fed, a request for 4 gives 2 and marks them as the last.
    const qsizetype size = qBound<qsizetype>(1, bytes, d->data.size() - d->next);
    const bool last = d->next + size >= d->data.size();
    // The closing flag makes the parser check that the document is complete. The cast to int holds
    // because acceptableForParsing() limited the whole size.
    xmlParseChunk(d->context, d->data.constData() + d->next, int(size), last ? 1 : 0);
    d->next += size;
    // Either the text is broken or the parser has stopped itself; more chunks would change
    // nothing.
    if (d->context->wellFormed == 0 || d->context->disableSAX) {
        d->over = true;
        return true;
    }
    if (!last)
        return false;
    d->over = true;
    d->succeeded = d->context->myDoc && xmlDocGetRootElement(d->context->myDoc);
    return true;
}

bool XmlStreamedParser::succeeded() const {
    return d->over && d->succeeded;
}

// Hands the tree over once. The context no longer has it afterwards, so a second call gives a
// document without a tree although succeeded() still answers true.
XmlDocument XmlStreamedParser::takeDocument() {
    if (!succeeded() || !d->context)
        return XmlDocument();
    d->state.freeSpares(); // while the document whose dictionary holds their names is there
    return XmlDocument(std::exchange(d->context->myDoc, nullptr));
}

// HTML is parsed leniently: broken markup is repaired instead of refused, so there is no error to
// fill. The given encoding goes before one named in the page. Input that yields no root element
// gives a document without a tree.
XmlDocument XmlDocument::fromHtmlData(QByteArrayView utf8Html) {
    ensureInitialised();
    if (utf8Html.isEmpty() || utf8Html.size() > std::numeric_limits<int>::max())
        return XmlDocument();
    const int flags = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    htmlDocPtr doc = htmlReadMemory(utf8Html.data(), int(utf8Html.size()), nullptr, "UTF-8", flags);
    if (doc && !xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    return XmlDocument(doc);
}

XmlElement XmlDocument::rootElement() const {
    return m_doc ? XmlElement(xmlDocGetRootElement(m_doc)) : XmlElement();
}

// Walks the tree by its links instead of by recursion, so deep nesting costs no stack. For
// <a><b>text</b></a> the depth is 2 and the longest value 4; text nodes add no depth of their own.
XmlDocumentShape XmlDocument::shape() const {
    XmlDocumentShape shape;
    if (!m_doc)
        return shape;
    if (const xmlDtd *dtd = m_doc->intSubset) {
        shape.declaresEntities =
            (dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) ||
            (dtd->pentities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0);
        // Set by the identifiers in the document type alone, even though the outside subset is not
        // loaded.
        shape.hasExternalSubset = dtd->SystemID || dtd->ExternalID;
    }
    if (m_doc->extSubset)
        shape.hasExternalSubset = true;
    // Lengths are in bytes of UTF-8, not in characters. A value broken up by entity references is
    // measured piece by piece.
    auto measure = [&shape](const xmlChar *text) {
        if (text)
            shape.longestValue = qMax<qsizetype>(shape.longestValue, qsizetype(xmlStrlen(text)));
    };
    xmlNode *node = xmlDocGetRootElement(m_doc);
    int depth = node ? 1 : 0;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            shape.depth = qMax(shape.depth, depth);
            for (xmlAttr *attribute = node->properties; attribute; attribute = attribute->next)
                for (xmlNode *value = attribute->children; value; value = value->next) {
                    measure(value->content);
                    if (value->type == XML_ENTITY_REF_NODE)
                        shape.declaresEntities = true;
                }
        } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            measure(node->content);
        } else if (node->type == XML_ENTITY_REF_NODE) {
            shape.declaresEntities = true;
        }
        // Depth first: down into elements, else along, else up and along.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            ++depth;
            continue;
        }
        // Climbs until a node with a next sibling turns up. The walk ends above the root, where
        // the parent is the document and not an element, with the depth back at 0.
        while (node && !node->next) {
            node = node->parent;
            --depth;
            if (!node || node->type != XML_ELEMENT_NODE || depth <= 0)
                return shape;
        }
        if (node)
            node = node->next;
    }
    return shape;
}

// Replaces the root and frees the old one with everything below it, so elements obtained from the
// old tree must not be used afterwards. Creates the document first when there is none, as after a
// move.
XmlElement XmlDocument::setRootElement(QByteArrayView name) {
    if (name.isEmpty())
        return XmlElement();
    if (!m_doc)
        m_doc = newDocument();
    xmlNode *root = xmlNewDocNodeEatName(m_doc, nullptr, ownedName(m_doc, name), nullptr);
    if (xmlNode *old = xmlDocSetRootElement(m_doc, root))
        xmlFreeNode(old);
    return XmlElement(root);
}

void XmlDocument::setDocumentType(QByteArrayView name, QByteArrayView publicId, QByteArrayView systemId) {
    if (!m_doc || name.isEmpty())
        return;
    // libxml2 does not create a second internal subset beside an existing one, so the old one has
    // to go first.
    removeDocumentType();
    // One buffer for each string, because the three pointers are in use at the same time in one
    // call.
    Utf8Buffer nameBuffer, publicBuffer, systemBuffer;
    xmlCreateIntSubset(m_doc, terminated(name, nameBuffer),
                       publicId.isEmpty() ? nullptr : terminated(publicId, publicBuffer),
                       systemId.isEmpty() ? nullptr : terminated(systemId, systemBuffer));
}

void XmlDocument::removeDocumentType() {
    if (!m_doc)
        return;
    if (xmlDtd *dtd = xmlGetIntSubset(m_doc)) {
        // Unlinking also clears the document's pointer to the subset; freed without that, it would
        // be freed again with the document.
        xmlUnlinkNode(reinterpret_cast<xmlNode *>(dtd));
        xmlFreeDtd(dtd);
    }
}

QByteArray XmlDocument::toData(const XmlWriteOptions &options, QuorvixError *error) const {
    if (!m_doc) {
        setError(error, makeXmlError(XmlErrorSerialise, QStringLiteral("There is no document.")));
        return QByteArray();
    }
    int flags = 0;
    if (!options.declaration)
        flags |= XML_SAVE_NO_DECL;
    if (options.indent)
        flags |= XML_SAVE_FORMAT;
    // The save context copies the indentation string when it is made; the global is per thread.
    const char *previousIndent = xmlTreeIndentString;
    Utf8Buffer indentBuffer;
    xmlTreeIndentString =
        reinterpret_cast<const char *>(terminated(options.indentString.left(60), indentBuffer));
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save =
        xmlSaveToBuffer(buffer, options.encoding.isEmpty() ? "UTF-8" : options.encoding.constData(), flags);
    // Put back straight after the context is made, before anything can return: the other string
    // lies in a local buffer.
    xmlTreeIndentString = previousIndent;
    QByteArray result;
    bool ok = false;
    // There is no save context when libxml2 does not know the encoding; ok then stays false and
    // the error names the encoding.
    if (save) {
        ok = xmlSaveDoc(save, m_doc) >= 0;
        // Closing flushes the rest of the output and can fail as well. It stands first in the
        // condition, so the context is closed even after a failed save.
        ok = xmlSaveClose(save) >= 0 && ok;
    }
    if (ok) {
        const int length = xmlBufferLength(buffer);
        result.reserve(length + 3);
        if (options.byteOrderMark)
            result.append("\xEF\xBB\xBF", 3);
        result.append(reinterpret_cast<const char *>(xmlBufferContent(buffer)), length);
    } else {
        setError(error,
                 makeXmlError(XmlErrorSerialise, QStringLiteral("The document could not be encoded as %1.")
                                                     .arg(QString::fromLatin1(options.encoding))));
    }
    xmlBufferFree(buffer);
    return result;
}

// Unlike toData() it can change the tree: the charset entry is set in the document's own head and
// remains there after writing.
QByteArray XmlDocument::toHtmlData(bool indent, bool byteOrderMark, QuorvixError *error) const {
    if (!m_doc) {
        setError(error, makeXmlError(XmlErrorSerialise, QStringLiteral("There is no document.")));
        return QByteArray();
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    // No converter is given, since the tree's text is UTF-8 already and is written as it is.
    xmlOutputBufferPtr output = buffer ? xmlOutputBufferCreateBuffer(buffer, nullptr) : nullptr;
    QByteArray result;
    if (output) {
        // Declares the encoding in the head's charset meta element, when there is a head.
        htmlSetMetaEncoding(m_doc, reinterpret_cast<const xmlChar *>("UTF-8"));
        htmlDocContentDumpFormatOutput(output, m_doc, "UTF-8", indent ? 1 : 0);
        // Closing flushes into the buffer, so the length may be read only afterwards. The buffer
        // itself stays ours to free.
        const bool ok = xmlOutputBufferClose(output) >= 0;
        if (ok) {
            const int length = xmlBufferLength(buffer);
            result.reserve(length + 3);
            if (byteOrderMark)
                result.append("\xEF\xBB\xBF", 3);
            result.append(reinterpret_cast<const char *>(xmlBufferContent(buffer)), length);
        }
    }
    // Each way of failing above leaves the result empty, so this one test covers them.
    if (result.isEmpty())
        setError(error,
                 makeXmlError(XmlErrorSerialise, QStringLiteral("The document could not be written.")));
    if (buffer)
        xmlBufferFree(buffer);
    return result;
}

XmlXPathResult XmlDocument::evaluateXPath(QByteArrayView expression,
                                          const QList<QPair<QByteArray, QByteArray>> &namespaces,
                                          XmlElement context, QuorvixError *error) const {
    XmlXPathResult result;
    if (!m_doc) {
        setError(error, makeXmlError(XmlErrorXPath, QStringLiteral("There is no document.")));
        return result;
    }
    xmlXPathContextPtr xpath = xmlXPathNewContext(m_doc);
    if (!xpath) {
        setError(error, makeXmlError(XmlErrorXPath, QStringLiteral("Out of memory.")));
        return result;
    }
    // Clears an older message, so that the one read after a failure comes from this expression.
    xmlResetLastError();
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {}); // keep stderr quiet
    for (const auto &binding : namespaces)
        xmlXPathRegisterNs(xpath, reinterpret_cast<const xmlChar *>(binding.first.constData()),
                           reinterpret_cast<const xmlChar *>(binding.second.constData()));
    // Relative paths start here. From a root <map>, the expression "node" finds its children of
    // that name, while "map/node" finds nothing.
    xpath->node = context.isNull() ? xmlDocGetRootElement(m_doc) : context.node();
    Utf8Buffer expressionBuffer;
    xmlXPathObjectPtr object = xmlXPathEvalExpression(terminated(expression, expressionBuffer), xpath);
    // The quiet handler was set outside this context, so it has to be taken off again before any
    // return.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!object) {
        setError(error,
                 makeXmlError(XmlErrorXPath, describeLibxmlError(xmlGetLastError(), "Invalid expression.")));
        xmlXPathFreeContext(xpath);
        return result;
    }
    switch (object->type) {
    case XPATH_NODESET:
        result.type = XmlXPathResult::NodeSet;
        if (object->nodesetval)
            for (int i = 0; i < object->nodesetval->nodeNr; ++i) {
                xmlNode *n = object->nodesetval->nodeTab[i];
                // A namespace entry is a different structure behind the same pointer type, so
                // reading its parent as a node's would be wrong.
                if (n->type == XML_NAMESPACE_DECL)
                    continue;
                // An attribute or text stands for the element that holds it. "//a/@*" on <a x="1"
                // y="2"/> gives a twice in nodes and "1" and "2" in strings. The document node
                // adds a string but no element, so the two lists can differ in length.
                xmlNode *element = n->type == XML_ELEMENT_NODE ? n : n->parent;
                if (element && element->type == XML_ELEMENT_NODE)
                    result.nodes.append(XmlElement(element));
                xmlChar *value = xmlXPathCastNodeToString(n);
                result.strings.append(QString::fromUtf8(reinterpret_cast<const char *>(value)));
                xmlFree(value);
            }
        break;
    case XPATH_BOOLEAN:
        result.type = XmlXPathResult::Boolean;
        result.boolean = object->boolval;
        break;
    case XPATH_NUMBER:
        result.type = XmlXPathResult::Number;
        result.number = object->floatval;
        break;
    case XPATH_STRING:
        result.type = XmlXPathResult::String;
        result.string = QString::fromUtf8(reinterpret_cast<const char *>(object->stringval));
        break;
    default:
        setError(error, makeXmlError(XmlErrorXPath, QStringLiteral("Unsupported result type.")));
        break;
    }
    // Strings have been copied by now and the elements point into the document, so the result
    // outlives the XPath object.
    xmlXPathFreeObject(object);
    xmlXPathFreeContext(xpath);
    return result;
}

// Drops repeats that stand next to each other, as they come from several attributes of one
// element: a, a becomes a. An expression that gives a number, string or boolean answers an empty
// list without setting an error.
QList<XmlElement> XmlDocument::selectElements(QByteArrayView expression,
                                              const QList<QPair<QByteArray, QByteArray>> &namespaces,
                                              XmlElement context, QuorvixError *error) const {
    XmlXPathResult result = evaluateXPath(expression, namespaces, context, error);
    QList<XmlElement> elements;
    if (result.type != XmlXPathResult::NodeSet)
        return elements;
    for (const XmlElement &e : result.nodes)
        if (elements.isEmpty() || elements.constLast() != e)
            elements.append(e);
    return elements;
}

} // namespace quorvix
