/*
 * Passes building calls on to the document under the element's index, once the handle is known to
 * be non-null and any name non-empty.
 */
#include "platform/xml_output_element.h"

#include "platform/xml_output_document.h"

namespace quorvix {

XmlOutputElement XmlOutputElement::addChild(QByteArrayView name) {
    if (!m_document || name.isEmpty())
        return XmlOutputElement();
    // An index stays valid when the document's element array grows and moves.
    return XmlOutputElement(m_document, m_document->addElement(m_index, name));
}

XmlOutputElement XmlOutputElement::addChild(QByteArrayView name, QStringView text) {
    XmlOutputElement child = addChild(name);
    child.addText(text);
    return child;
}

void XmlOutputElement::addText(QStringView text) {
    // An empty text must not get through: the document would set hasText, and a childless element
    // would lose its self-closing tag.
    if (m_document && !text.isEmpty())
        m_document->addText(m_index, text);
}

void XmlOutputElement::setAttribute(QByteArrayView name, QStringView value) {
    // An empty value still sets the attribute.
    if (m_document && !name.isEmpty())
        m_document->setAttribute(m_index, name, value);
}

void XmlOutputElement::setAttributeUtf8(QByteArrayView name, QByteArrayView utf8Value) {
    if (m_document && !name.isEmpty())
        m_document->setAttributeUtf8(m_index, name, utf8Value);
}

} // namespace quorvix
