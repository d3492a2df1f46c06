/*
 * Reads, edits and builds elements of an XML tree by working directly on libxml2 nodes, with a
 * handle that is no more than a node pointer. Lookups go through one byte-wise name comparison
 * that also knows prefixes; text to be stored is first turned into UTF-8 and stripped of
 * characters XML cannot carry. New elements take their namespace from what is in scope at their
 * parent, so a namespace has to be declared before the children that use it are added. A note in
 * the document's user field says whether that search is needed at all, and declaring a namespace
 * or copying in a subtree keeps the note true. The subtree walks written here use loops, so deep
 * documents do not use up the stack.
 */
#include "platform/xml_element.h"

#include "platform/xml_private.h"

#include <QStringEncoder>

#include <libxml/xmlsave.h>

#include <cstring>

namespace quorvix {

using namespace xmlinternal;

namespace xmlinternal {

// Encodes to UTF-8 at begin, then filters the same bytes in place, which works because the write
// position never passes the read position. The caller provides room for the whole encoded text
// before filtering. Returns the end of the kept bytes and writes no terminator.
char *encodeXmlTextAt(QStringView text, char *begin) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    char *const end = encoder.appendToBuffer(begin, text);
    char *write = begin;
    for (char *read = begin; read < end;) {
        const auto c = static_cast<unsigned char>(*read);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            ++read;
            continue;
        }
        // U+FFFE is EF BF BE and U+FFFF is EF BF BF; masking the last byte with FE turns both BE
        // and BF into BE, so one test catches the two. The bound on read + 2 keeps the look ahead
        // inside the encoded text.
        if (c == 0xEF && read + 2 < end && static_cast<unsigned char>(read[1]) == 0xBF &&
            (static_cast<unsigned char>(read[2]) & 0xFE) == 0xBE) {
            read += 3; // U+FFFE, U+FFFF
            continue;
        }
        *write++ = *read++;
    }
    return write;
}

QByteArrayView encodeXmlText(QStringView text, Utf8Buffer &buffer) {
    // One UTF-16 unit needs at most three UTF-8 bytes (a surrogate pair needs four for its two
    // units); the extra byte holds the terminator.
    buffer.resize(text.size() * 3 + 1);
    char *const begin = buffer.data();
    char *const write = encodeXmlTextAt(text, begin);
    *write = '\0';
    return QByteArrayView(begin, write - begin);
}

// Copies a view, which need not end in a zero byte, into a C string for libxml2. The result points
// into the buffer, so it lasts only until the buffer is changed or destroyed, and two strings used
// in one call need two buffers.
const xmlChar *terminated(QByteArrayView bytes, Utf8Buffer &buffer) {
    buffer.resize(bytes.size() + 1);
    // An empty view may hold a null pointer, which must not be passed to memcpy.
    if (!bytes.isEmpty())
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    return reinterpret_cast<const xmlChar *>(buffer.constData());
}

// Makes a name that a node of this document can own. With a dictionary the string belongs to the
// dictionary and is shared, so it must not be written to; without one it is a separate allocation
// that is freed with the node.
xmlChar *ownedName(xmlDoc *doc, QByteArrayView name) {
    const auto *bytes = reinterpret_cast<const xmlChar *>(name.data());
    if (doc && doc->dict)
        return const_cast<xmlChar *>(xmlDictLookup(doc->dict, bytes, int(name.size())));
    return xmlStrndup(bytes, int(name.size()));
}

} // namespace xmlinternal

namespace {

// Whether a node (element or attribute) has this qualified name.
template <typename Node> bool nameMatches(const Node *node, QByteArrayView name) {
    // Navigation relies on an empty name matching every element; hasName() and findAttribute()
    // turn an empty name away before they get here.
    if (name.isEmpty())
        return true;
    const char *local = reinterpret_cast<const char *>(node->name);
    // Only a node bound to a prefixed namespace keeps its prefix apart from its name. For prefix
    // "a" and the name "a:b", the byte at index 1 must be the colon, and "b" is left to compare. A
    // node whose prefix was never bound holds "a:b" whole and is compared whole below.
    if (node->ns && node->ns->prefix) {
        const char *prefix = reinterpret_cast<const char *>(node->ns->prefix);
        const qsizetype prefixLength = qsizetype(std::strlen(prefix));
        if (name.size() <= prefixLength || name[prefixLength] != ':' ||
            std::memcmp(name.data(), prefix, prefixLength) != 0)
            return false;
        name = name.sliced(prefixLength + 1);
    }
    // The final check for the terminator refuses longer names: looking for "item", the node name
    // "items" agrees in four bytes but has "s" at index 4.
    return local[0] == name[0] && std::strncmp(local, name.data(), name.size()) == 0 &&
           local[name.size()] == '\0';
}

template <typename Node> QString qualifiedName(const Node *node) {
    if (node->ns && node->ns->prefix)
        return QString::fromUtf8(reinterpret_cast<const char *>(node->ns->prefix)) + QLatin1Char(':') +
               QString::fromUtf8(reinterpret_cast<const char *>(node->name));
    return QString::fromUtf8(reinterpret_cast<const char *>(node->name));
}

bool isTextLike(const xmlNode *n) {
    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

xmlAttr *findAttribute(xmlNode *node, QByteArrayView name) {
    if (!node || name.isEmpty())
        return nullptr;
    for (xmlAttr *a = node->properties; a; a = a->next)
        if (nameMatches(a, name))
            return a;
    return nullptr;
}

// An attribute's value as stored. A value split over several nodes (it held entity references) is
// joined once into a single text node, references left out, so that later reads are plain views.
QUtf8StringView attributeValue(xmlAttr *attr) {
    xmlNode *first = attr->children;
    // An attribute without child nodes has an empty value, answered as a view that is empty but
    // not null.
    if (!first)
        return QUtf8StringView("", qsizetype(0));
    if (!first->next && isTextLike(first) && first->content)
        return QUtf8StringView(reinterpret_cast<const char *>(first->content));
    // From here on a read changes the tree: a value stored as "a", a reference and "b" becomes the
    // single text "ab". The text is gathered before the old nodes are freed, and pointers to those
    // nodes end here.
    QByteArray joined;
    for (xmlNode *n = first; n; n = n->next)
        if (isTextLike(n) && n->content)
            joined.append(reinterpret_cast<const char *>(n->content));
    xmlFreeNodeList(attr->children);
    xmlNode *text = xmlNewDocTextLen(attr->doc, reinterpret_cast<const xmlChar *>(joined.constData()),
                                     int(joined.size()));
    // The new node is linked by hand, so its parent and both ends of the attribute's child list
    // have to be set together.
    text->parent = reinterpret_cast<xmlNode *>(attr);
    attr->children = attr->last = text;
    return QUtf8StringView(reinterpret_cast<const char *>(text->content));
}

// The search begins with n itself, so callers that want to move on pass the next sibling.
xmlNode *nextElement(xmlNode *n, QByteArrayView name) {
    for (; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nameMatches(n, name))
            return n;
    return nullptr;
}

// Whether some element of a document declares a namespace, kept in the document's user field.
// Building a document without any (every export) then never searches the ancestors of each new
// element for one: that search would make building a deep document cost the square of its depth.
enum class NamespaceState : quintptr { Unknown = 0, None = 1, Declared = 2 };

// The pointer field holds the enum's number, not an address. A new libxml2 document has null
// there, which reads as Unknown.
void setNamespaceState(xmlDoc *doc, NamespaceState state) {
    doc->_private = reinterpret_cast<void *>(quintptr(state));
}

// Whether an element of the subtree of `top` declares a namespace; walked without recursion.
bool subtreeDeclaresNamespace(xmlNode *top) {
    for (xmlNode *node = top; node;) {
        // Only elements are entered: the child pointer of an entity reference leads to the
        // entity's declaration, outside this subtree.
        if (node->type == XML_ELEMENT_NODE) {
            if (node->nsDef)
                return true;
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        // Climbs to the nearest ancestor with a next sibling but never above top, whose own
        // siblings are not part of the subtree.
        while (node != top && !node->next)
            node = node->parent;
        if (node == top)
            return false;
        node = node->next;
    }
    return false;
}

// Whether a name looked up in the document may be bound: the tree is looked at once, then the
// building operations keep the answer.
bool mayDeclareNamespaces(xmlDoc *doc) {
    // Without a document there is nowhere to keep an answer, so the caller is told to search.
    if (!doc)
        return true;
    auto state = NamespaceState(reinterpret_cast<quintptr>(doc->_private));
    if (state == NamespaceState::Unknown) {
        state = NamespaceState::None;
        for (xmlNode *node = doc->children; node && state == NamespaceState::None; node = node->next)
            if (subtreeDeclaresNamespace(node))
                state = NamespaceState::Declared;
        setNamespaceState(doc, state);
    }
    return state == NamespaceState::Declared;
}

// Appends a new element to a parent that must not be null. With "a:b" and "a" bound in scope, the
// node gets the local name "b" and that namespace.
xmlNode *newElement(xmlNode *parent, QByteArrayView qualifiedName) {
    xmlNs *ns = nullptr;
    QByteArrayView local = qualifiedName;
    const bool mayBeBound = mayDeclareNamespaces(parent->doc);
    if (const qsizetype colon = qualifiedName.indexOf(':'); colon > 0) {
        // The "xml" prefix is always bound, without a declaration.
        const QByteArrayView prefix = qualifiedName.first(colon);
        if (mayBeBound || prefix == "xml") {
            Utf8Buffer buffer;
            ns = xmlSearchNs(parent->doc, parent, terminated(prefix, buffer));
        }
        // The prefix is cut off only when it was found. Otherwise the node keeps the whole
        // "prefix:local" as its name, which nameMatches() still finds and declareNamespace() can
        // split later.
        if (ns)
            local = qualifiedName.sliced(colon + 1);
    } else if (mayBeBound) {
        ns = xmlSearchNs(parent->doc, parent, nullptr); // the default namespace in scope, if any
    }
    // The node takes over the name instead of copying it, so the name has to come from the same
    // document's dictionary or a fresh allocation, as ownedName() provides.
    xmlNode *child = xmlNewDocNodeEatName(parent->doc, ns, ownedName(parent->doc, local), nullptr);
    return xmlAddChild(parent, child);
}

} // namespace

XmlElement::ChildIterator &XmlElement::ChildIterator::operator++() {
    // Reads the sibling link of the current element, so the iterator must not be at the end, and a
    // loop body must not remove the element it is standing on.
    m_current = nextElement(m_current->next, m_name);
    return *this;
}

QString XmlElement::name() const {
    return m_node ? qualifiedName(m_node) : QString();
}

QString XmlElement::localName() const {
    return m_node ? QString::fromUtf8(reinterpret_cast<const char *>(m_node->name)) : QString();
}

QUtf8StringView XmlElement::localNameView() const {
    return m_node ? QUtf8StringView(reinterpret_cast<const char *>(m_node->name)) : QUtf8StringView();
}

QString XmlElement::prefix() const {
    return m_node && m_node->ns && m_node->ns->prefix
               ? QString::fromUtf8(reinterpret_cast<const char *>(m_node->ns->prefix))
               : QString();
}

QString XmlElement::namespaceUri() const {
    return m_node && m_node->ns && m_node->ns->href
               ? QString::fromUtf8(reinterpret_cast<const char *>(m_node->ns->href))
               : QString();
}

bool XmlElement::hasName(QByteArrayView qualifiedName) const {
    // The empty name is refused here because nameMatches() would accept it for any element.
    return m_node && !qualifiedName.isEmpty() && nameMatches(m_node, qualifiedName);
}

bool XmlElement::hasAttribute(QByteArrayView name) const {
    return findAttribute(m_node, name) != nullptr;
}

QString XmlElement::attribute(QByteArrayView name) const {
    xmlAttr *attr = findAttribute(m_node, name);
    if (!attr)
        return QString();
    const QUtf8StringView value = attributeValue(attr);
    // A present but empty attribute gives an empty string that is not null, so callers can tell it
    // from an absent one.
    return value.isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(value.data(), value.size());
}

std::optional<QUtf8StringView> XmlElement::attributeView(QByteArrayView name) const {
    xmlAttr *attr = findAttribute(m_node, name);
    if (!attr)
        return std::nullopt;
    return attributeValue(attr);
}

void XmlElement::setAttribute(QByteArrayView name, QStringView value) {
    if (!m_node || name.isEmpty())
        return;
    Utf8Buffer nameBuffer, valueBuffer;
    encodeXmlText(value, valueBuffer);
    xmlSetProp(m_node, terminated(name, nameBuffer),
               reinterpret_cast<const xmlChar *>(valueBuffer.constData()));
}

void XmlElement::setAttributeUtf8(QByteArrayView name, QByteArrayView utf8Value) {
    if (!m_node || name.isEmpty())
        return;
    Utf8Buffer nameBuffer, valueBuffer;
    // Plain ASCII values (numbers, file words) need no checking beyond control characters.
    bool clean = true;
    // A tab or line feed also leaves the fast path; the slower one keeps it and drops only the
    // characters XML forbids.
    for (char c : utf8Value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) {
            clean = false;
            break;
        }
    // Decoding to UTF-16 and back replaces malformed UTF-8, so such bytes do not get into the
    // tree.
    if (clean)
        terminated(utf8Value, valueBuffer);
    else
        encodeXmlText(QString::fromUtf8(utf8Value), valueBuffer);
    xmlSetProp(m_node, terminated(name, nameBuffer),
               reinterpret_cast<const xmlChar *>(valueBuffer.constData()));
}

bool XmlElement::removeAttribute(QByteArrayView name) {
    xmlAttr *attr = findAttribute(m_node, name);
    if (!attr)
        return false;
    xmlRemoveProp(attr);
    return true;
}

QList<XmlAttribute> XmlElement::attributes() const {
    QList<XmlAttribute> result;
    if (!m_node)
        return result;
    for (xmlAttr *a = m_node->properties; a; a = a->next) {
        const QUtf8StringView value = attributeValue(a);
        result.append({qualifiedName(a), QString::fromUtf8(value.data(), value.size())});
    }
    return result;
}

int XmlElement::attributeCount() const {
    int count = 0;
    if (m_node)
        for (xmlAttr *a = m_node->properties; a; a = a->next)
            ++count;
    return count;
}

XmlElement XmlElement::parentElement() const {
    // The root element's parent is the document node, which is not an element, so the root answers
    // null.
    return m_node && m_node->parent && m_node->parent->type == XML_ELEMENT_NODE ? XmlElement(m_node->parent)
                                                                                : XmlElement();
}

XmlElement XmlElement::firstChildElement(QByteArrayView name) const {
    return m_node ? XmlElement(nextElement(m_node->children, name)) : XmlElement();
}

XmlElement XmlElement::nextSiblingElement(QByteArrayView name) const {
    return m_node ? XmlElement(nextElement(m_node->next, name)) : XmlElement();
}

QList<XmlElement> XmlElement::childElements(QByteArrayView name) const {
    QList<XmlElement> result;
    for (XmlElement child : children(name))
        result.append(child);
    return result;
}

int XmlElement::childElementCount(QByteArrayView name) const {
    int count = 0;
    // Comparing iterators from separately made ranges works because they compare by node alone,
    // and the end is a null node.
    for (auto it = children(name).begin(); it != children(name).end(); ++it)
        ++count;
    return count;
}

XmlElement::ChildRange XmlElement::children(QByteArrayView name) const {
    return ChildRange(m_node ? nextElement(m_node->children, name) : nullptr, name);
}

QList<XmlChildNode> XmlElement::childNodes() const {
    QList<XmlChildNode> nodes;
    if (!m_node)
        return nodes;
    QByteArray run;
    bool inRun = false;
    for (xmlNode *n = m_node->children; n; n = n->next) {
        if (isTextLike(n)) {
            if (n->content)
                run.append(reinterpret_cast<const char *>(n->content));
            // Set even when the node has no content, so an empty text or CDATA child still yields
            // an entry.
            inRun = true;
            continue;
        }
        // Skipping does not close the run: "a", a comment and "b" come out as the one text "ab".
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (inRun) {
            nodes.append({XmlElement(), QString::fromUtf8(run)});
            run.clear();
            inRun = false;
        }
        nodes.append({XmlElement(n), QString()});
    }
    if (inRun)
        nodes.append({XmlElement(), QString::fromUtf8(run)});
    return nodes;
}

QString XmlElement::text() const {
    if (!m_node)
        return QString();
    xmlNode *first = m_node->children;
    if (first && !first->next && isTextLike(first) && first->content)
        return QString::fromUtf8(reinterpret_cast<const char *>(first->content));
    // Walk the subtree without recursion (built documents have no depth limit).
    QByteArray collected;
    xmlNode *n = first;
    while (n) {
        if (isTextLike(n) && n->content)
            collected.append(reinterpret_cast<const char *>(n->content));
        // Goes down into elements only, so an entity reference does not lead the walk into its
        // declaration. For "x", an element holding "y", then "z", the order is x, y, z.
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        // After a last sibling, climbs until an ancestor has a next one. Reaching this element
        // sets n to null, which ends both loops before its own siblings are touched.
        while (n && !n->next) {
            n = n->parent;
            if (n == m_node)
                n = nullptr;
        }
        if (n)
            n = n->next;
    }
    return QString::fromUtf8(collected);
}

std::optional<QUtf8StringView> XmlElement::firstTextNodeView() const {
    if (!m_node)
        return std::nullopt;
    // Passes over elements and comments to the first text or CDATA child and does not join what
    // follows. An empty node gives an empty view; nullopt means there is no such child.
    for (xmlNode *n = m_node->children; n; n = n->next)
        if (isTextLike(n))
            return n->content ? QUtf8StringView(reinterpret_cast<const char *>(n->content))
                              : QUtf8StringView("", qsizetype(0));
    return std::nullopt;
}

void XmlElement::setText(QStringView text) {
    if (!m_node)
        return;
    // Frees all children, so handles on them become invalid. The text is added separately because
    // xmlNodeSetContent() would read "&" in it as the start of a reference. An empty text leaves
    // the element without children.
    xmlNodeSetContent(m_node, nullptr);
    addText(text);
}

XmlElement XmlElement::addChild(QByteArrayView qualifiedName) {
    if (!m_node || qualifiedName.isEmpty())
        return XmlElement();
    return XmlElement(newElement(m_node, qualifiedName));
}

XmlElement XmlElement::addChild(QByteArrayView qualifiedName, QStringView text) {
    // A refused name gives a null child, on which addText() does nothing.
    XmlElement child = addChild(qualifiedName);
    child.addText(text);
    return child;
}

void XmlElement::addText(QStringView text) {
    if (!m_node || text.isEmpty())
        return;
    Utf8Buffer buffer;
    const QByteArrayView utf8 = encodeXmlText(text, buffer);
    // libxml2 merges a text node into a preceding text sibling and frees the new one, so repeated
    // calls grow one node and may move its content away from views taken earlier.
    xmlAddChild(m_node, xmlNewDocTextLen(m_node->doc, reinterpret_cast<const xmlChar *>(utf8.data()),
                                         int(utf8.size())));
}

void XmlElement::addCData(QStringView text) {
    if (!m_node)
        return;
    Utf8Buffer buffer;
    const QByteArrayView utf8 = encodeXmlText(text, buffer);
    // "]]>" cannot stand inside a CDATA section: split it over two sections.
    qsizetype start = 0;
    // Each cut falls after the "]]": "a]]>b" has its match at 1, so the first section is "a]]" and
    // the second ">b". An empty text still adds one empty section.
    while (true) {
        const qsizetype end = utf8.indexOf("]]>", start);
        const qsizetype stop = end < 0 ? utf8.size() : end + 2;
        xmlAddChild(m_node,
                    xmlNewCDataBlock(m_node->doc, reinterpret_cast<const xmlChar *>(utf8.data() + start),
                                     int(stop - start)));
        if (end < 0)
            break;
        start = stop;
    }
}

void XmlElement::addComment(QStringView text) {
    if (!m_node)
        return;
    // "--" may not appear in a comment, nor may it end in "-".
    QString safe = text.toString();
    // One pass is not enough for longer runs: "---" becomes "- --" and only then "- - -".
    while (safe.contains(QLatin1String("--")))
        safe.replace(QLatin1String("--"), QLatin1String("- -"));
    // Done after the replacement, whose result can itself end in "-".
    if (safe.endsWith(QLatin1Char('-')))
        safe.append(QLatin1Char(' '));
    Utf8Buffer buffer;
    encodeXmlText(safe, buffer);
    xmlAddChild(m_node, xmlNewDocComment(m_node->doc, reinterpret_cast<const xmlChar *>(buffer.constData())));
}

XmlElement XmlElement::addCopyOf(const XmlElement &other) {
    if (!m_node || !other.m_node)
        return XmlElement();
    xmlNode *copy = xmlDocCopyNode(other.m_node, m_node->doc, 1);
    if (!copy)
        return XmlElement();
    xmlNode *added = xmlAddChild(m_node, copy);
    // Points the copy's namespaces at declarations in scope here, adding a declaration on the copy
    // where none fits. The check below therefore has to come after it.
    xmlReconciliateNs(m_node->doc, added);
    // An Unknown state is left alone, since the first lookup will walk the tree with the copy in
    // it.
    if (m_node->doc && m_node->doc->_private && subtreeDeclaresNamespace(added))
        setNamespaceState(m_node->doc, NamespaceState::Declared);
    return XmlElement(added);
}

void XmlElement::declareNamespace(QByteArrayView prefix, QByteArrayView uri) {
    if (!m_node)
        return;
    // Must be noted, or newElement() would skip the search and leave later children unbound.
    // Nothing sets it back when the declaring element is removed; that costs needless searches but
    // binds nothing wrongly.
    if (m_node->doc)
        setNamespaceState(m_node->doc, NamespaceState::Declared);
    Utf8Buffer prefixBuffer, uriBuffer;
    xmlNs *ns = xmlNewNs(m_node, terminated(uri, uriBuffer),
                         prefix.isEmpty() ? nullptr : terminated(prefix, prefixBuffer));
    // No binding is made when this element already declares the prefix, and an element already in
    // a namespace stays in it.
    if (!ns || m_node->ns)
        return;
    // An element named "prefix:local" before its prefix was bound moves into the namespace.
    const QByteArrayView name(reinterpret_cast<const char *>(m_node->name));
    if (prefix.isEmpty()) {
        xmlSetNs(m_node, ns);
    } else if (name.size() > prefix.size() + 1 && name.startsWith(prefix) && name[prefix.size()] == ':') {
        // The local part is copied out first because it points into the very name that is about to
        // be replaced. For prefix "a", "a:b" gives "b", while "a:" is too short to pass the test
        // above.
        Utf8Buffer localBuffer;
        const xmlChar *local = terminated(name.sliced(prefix.size() + 1), localBuffer);
        xmlNodeSetName(m_node, local);
        xmlSetNs(m_node, ns);
    }
}

void XmlElement::remove() {
    if (!m_node)
        return;
    // xmlFreeNode() does not unlink, so without this step the parent and siblings would keep
    // pointers to freed memory.
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    // Clears this handle only; copies of it still hold the old address and must not be used.
    m_node = nullptr;
}

QByteArray XmlElement::toXml(bool indent) const {
    if (!m_node)
        return QByteArray();
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | (indent ? XML_SAVE_FORMAT : 0));
    QByteArray result;
    if (save) {
        xmlSaveTree(save, m_node);
        // Closing flushes the pending output into the buffer, so it has to happen before the
        // content is read; the bytes are then copied before the buffer is freed.
        xmlSaveClose(save);
        result =
            QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    }
    xmlBufferFree(buffer);
    return result;
}

} // namespace quorvix
