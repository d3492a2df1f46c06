#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace quorvix {

class XmlOutputDocument;

// A handle on one element of an XmlOutputDocument, for building only: the
// building half of XmlElement, with the same rules (setting an attribute again
// replaces its value in place; characters XML 1.0 cannot carry are dropped).
// Cheap to copy; valid while its document lives. A default handle is null and
// ignores every call.
class XmlOutputElement {
public:
    XmlOutputElement() = default;
    XmlOutputElement(XmlOutputDocument *document, int index) : m_document(document), m_index(index) {}

    bool isNull() const { return m_document == nullptr; }
    explicit operator bool() const { return m_document != nullptr; }
    bool operator==(const XmlOutputElement &other) const {
        return m_document == other.m_document && m_index == other.m_index;
    }

    // Names are written as given (no namespaces).
    XmlOutputElement addChild(QByteArrayView name);
    // A child holding this text; an empty text adds no text.
    XmlOutputElement addChild(QByteArrayView name, QStringView text);
    void addText(QStringView text);
    void setAttribute(QByteArrayView name, QStringView value);
    void setAttributeUtf8(QByteArrayView name, QByteArrayView utf8Value);

private:
    friend class XmlOutputDocument;
    XmlOutputDocument *m_document = nullptr;
    int m_index = -1;
};

} // namespace quorvix
