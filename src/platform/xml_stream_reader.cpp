/*
 * Walks an XML document in memory from one element start tag to the next, using libxml2's pull
 * parser. The constructor either opens the parser or leaves the object in the failed state, and
 * m_state then decides whether a move or a request for an element does anything. readNextElement()
 * sets m_depth, which element() and expandElement() check before they touch the parser's node.
 * Parser errors arrive through a callback that stores their text in m_lastMessage, from where it
 * becomes the reason given to fail().
 */
#include "platform/xml_stream_reader.h"

#include "platform/string_table.h"
#include "platform/xml_private.h"

#include <libxml/xmlreader.h>

#include <limits>

namespace quorvix {

using namespace xmlinternal;

namespace {

void rememberError(void *userData, xmlErrorPtr error) {
    // Warnings are dropped, so a failure is never explained by one; of several errors the last one
    // stays.
    if (!error || !error->message || error->level < XML_ERR_ERROR)
        return;
    QString message = QString::fromUtf8(error->message).trimmed();
    if (error->line > 0)
        message += QStringLiteral(" (line %1, column %2)").arg(error->line).arg(error->int2);
    *static_cast<QString *>(userData) = message;
}

} // namespace

XmlStreamReader::XmlStreamReader(QByteArrayView data, const XmlParseOptions &options) {
    ensureInitialised();
    if (data.isEmpty()) {
        fail(QStringLiteral("The document is empty."));
        return;
    }
    // libxml2 takes the length as an int, so a larger size would be cut by the cast below.
    if (data.size() > std::numeric_limits<int>::max()) {
        fail(QStringLiteral("The document is too large."));
        return;
    }
    if (hasStartTagWithMoreAttributesThan(data, kMaximumXmlAttributesPerElement)) {
        fail(QStringLiteral("An element has more than %1 attributes.").arg(kMaximumXmlAttributesPerElement));
        return;
    }
    m_reader = xmlReaderForMemory(data.data(), int(data.size()), nullptr, nullptr,
                                  xmlReadFlags(options.dropBlankText));
    if (!m_reader) {
        fail(QStringLiteral("Out of memory."));
        return;
    }
    // The parser keeps the address of m_lastMessage, so this object must stay where it is until
    // the parser is freed.
    xmlTextReaderSetStructuredErrorHandler(m_reader, rememberError, &m_lastMessage);
}

XmlStreamReader::~XmlStreamReader() {
    if (m_reader)
        xmlFreeTextReader(m_reader);
}

void XmlStreamReader::fail(const QString &reason) {
    m_state = State::Failed;
    m_depth = -1;
    m_error = localizedError(XmlErrorParse, "xml_error_parse", QString(), reason);
}

bool XmlStreamReader::readNextElement() {
    if (m_state != State::Reading)
        return false;
    // Next jumps over the current subtree, while Read would step into it. After an expansion the
    // children already exist, and reading on would report them one by one.
    int result = (m_skip || m_expanded) ? xmlTextReaderNext(m_reader) : xmlTextReaderRead(m_reader);
    m_skip = m_expanded = false;
    while (result == 1) {
        // A jump may land on text or an end tag: in <a><b/>text<c/></a>, skipping b stops at the
        // text, and the loop reads on to c at depth 1.
        if (xmlTextReaderNodeType(m_reader) == XML_READER_TYPE_ELEMENT) {
            m_depth = xmlTextReaderDepth(m_reader);
            return true;
        }
        result = xmlTextReaderRead(m_reader);
    }
    // libxml2 answers 0 at the end of the document and a negative value on an error, which falls
    // through to fail().
    if (result == 0) {
        m_state = State::End;
        m_depth = -1;
        return false;
    }
    fail(m_lastMessage.isEmpty() ? QStringLiteral("The document is not well-formed.") : m_lastMessage);
    return false;
}

XmlElement XmlStreamReader::element() const {
    if (m_state != State::Reading || m_depth < 0)
        return XmlElement();
    return XmlElement(xmlTextReaderCurrentNode(m_reader));
}

XmlElement XmlStreamReader::expandElement() {
    if (m_state != State::Reading || m_depth < 0)
        return XmlElement();
    xmlNode *node = xmlTextReaderExpand(m_reader);
    if (!node) {
        fail(m_lastMessage.isEmpty() ? QStringLiteral("The document is not well-formed.") : m_lastMessage);
        return XmlElement();
    }
    m_expanded = true;
    return XmlElement(node);
}

} // namespace quorvix
