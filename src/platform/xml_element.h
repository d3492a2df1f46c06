#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <optional>

struct _xmlNode;

namespace quorvix {

class XmlDocument;

// One attribute as name and value, for code that walks all of an element's attributes.
struct XmlAttribute {
    QString name;
    QString value;
};

struct XmlChildNode;

// A non-owning handle on one element of an XmlDocument: the size of a pointer, cheap to copy. It stays
// valid while its document lives and the element is not removed. A default handle is null; every
// reading operation on a null handle answers "nothing" (null string, null element, default value).
//
// Names are compared as UTF-8 bytes against the qualified name ("prefix:local" for an element or
// attribute in a prefixed namespace, else the local name). The *View accessors give views into the
// document's own storage (no copy); they stay valid until the element or attribute is changed.
//
// Entity references are never substituted: a reference to an entity that a document declares in its
// own DTD contributes no text to text() or to attribute values.
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(_xmlNode *node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    _xmlNode *node() const { return m_node; }
    bool operator==(const XmlElement &other) const { return m_node == other.m_node; }
    bool operator!=(const XmlElement &other) const { return m_node != other.m_node; }

    // Names
    QString name() const; // qualified name
    QString localName() const;
    QUtf8StringView localNameView() const;
    QString prefix() const;
    QString namespaceUri() const;
    bool hasName(QByteArrayView qualifiedName) const;

    // Attributes
    bool hasAttribute(QByteArrayView name) const;
    QString attribute(QByteArrayView name) const; // null when absent
    // The attribute's UTF-8 value without a copy; std::nullopt when absent.
    std::optional<QUtf8StringView> attributeView(QByteArrayView name) const;
    void setAttribute(QByteArrayView name, QStringView value);
    void setAttributeUtf8(QByteArrayView name, QByteArrayView utf8Value);
    bool removeAttribute(QByteArrayView name);
    QList<XmlAttribute> attributes() const;
    int attributeCount() const;

    // Navigation; an empty name matches every element.
    XmlElement parentElement() const;
    XmlElement firstChildElement(QByteArrayView name = {}) const;
    XmlElement nextSiblingElement(QByteArrayView name = {}) const;
    QList<XmlElement> childElements(QByteArrayView name = {}) const;
    int childElementCount(QByteArrayView name = {}) const;

    // Iterates the child elements (of one name, or all) without building a list.
    class ChildIterator {
    public:
        ChildIterator(_xmlNode *node, QByteArrayView name) : m_current(node), m_name(name) {}
        XmlElement operator*() const { return XmlElement(m_current); }
        ChildIterator &operator++();
        bool operator!=(const ChildIterator &other) const { return m_current != other.m_current; }
        bool operator==(const ChildIterator &other) const { return m_current == other.m_current; }

    private:
        _xmlNode *m_current;
        QByteArrayView m_name;
    };
    class ChildRange {
    public:
        ChildRange(_xmlNode *first, QByteArrayView name) : m_first(first), m_name(name) {}
        ChildIterator begin() const { return ChildIterator(m_first, m_name); }
        ChildIterator end() const { return ChildIterator(nullptr, m_name); }

    private:
        _xmlNode *m_first;
        QByteArrayView m_name;
    };
    // The name's bytes must outlive the loop (a literal or a local QByteArray).
    ChildRange children(QByteArrayView name = {}) const;

    // The child elements and runs of text in document order: a run joins adjacent text and CDATA
    // children; comments and processing instructions are left out.
    QList<XmlChildNode> childNodes() const;

    // Text
    QString text() const;                                     // every text below this element, in order
    std::optional<QUtf8StringView> firstTextNodeView() const; // first text or CDATA child, as it is stored
    void setText(QStringView text);                           // replaces all children with one text node

    // Building; every text is escaped when written, and characters XML 1.0 cannot carry
    // (control characters other than tab, line feed and carriage return, U+FFFE, U+FFFF) are dropped.
    XmlElement addChild(QByteArrayView qualifiedName);
    XmlElement addChild(QByteArrayView qualifiedName, QStringView text);
    void addText(QStringView text);
    void addCData(QStringView text);
    void addComment(QStringView text);
    // Deep-copies an element of any document and appends the copy here.
    XmlElement addCopyOf(const XmlElement &other);
    // Binds a prefix (empty for the default namespace) to a namespace URI on this element; children
    // added afterwards with "prefix:local" names are put in that namespace.
    void declareNamespace(QByteArrayView prefix, QByteArrayView uri);

    // Unlinks and frees this element and everything below it; every handle on them becomes invalid.
    void remove();

    // This element alone as XML text (no declaration).
    QByteArray toXml(bool indent = false) const;

private:
    _xmlNode *m_node = nullptr;
};

// One entry of XmlElement::childNodes(): an element (text empty) or a run of text (element null).
struct XmlChildNode {
    XmlElement element;
    QString text;
};

} // namespace quorvix
