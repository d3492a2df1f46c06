#pragma once

#include "platform/xml_document.h"
#include "platform/xml_output_element.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <functional>
#include <vector>

namespace quorvix {

// A document that is only built and written, for large documents written
// often (the map document, its undo snapshots): elements, attributes and text
// live in a few flat arrays rather than one heap object each, and toData()
// writes the bytes in one pass. The bytes are exactly those XmlDocument::toData()
// writes for the same elements, attributes, texts and document type with the
// same options; only UTF-8 output is supported. An element's text is written
// before its child elements: the text goes to elements that have no children
// (the program's documents never mix the two). Movable, not copyable.
//
// The arrays of the last large document a thread wrote are kept for its next one: a map is
// written whole for every undo step, and arrays of that size taken fresh from the system cost
// as much again in page faults as the writing itself.
class XmlOutputDocument {
public:
    explicit XmlOutputDocument(QByteArrayView rootName);
    ~XmlOutputDocument();
    XmlOutputDocument(XmlOutputDocument &&) noexcept = default;
    XmlOutputDocument &operator=(XmlOutputDocument &&) noexcept = default;
    XmlOutputDocument(const XmlOutputDocument &) = delete;
    XmlOutputDocument &operator=(const XmlOutputDocument &) = delete;

    XmlOutputElement rootElement() { return XmlOutputElement(this, 0); }
    // Room for this many elements, attributes and bytes of names, values and text, for a
    // document whose size is known beforehand.
    void reserve(qsizetype elements, qsizetype attributes, qsizetype bytes);
    // <!DOCTYPE name> before the root element.
    void setDocumentType(QByteArrayView name);

    // The document as text; options.encoding must be UTF-8 (the only one written).
    QByteArray toData(const XmlWriteOptions &options = {}) const;
    // The same bytes handed out in pieces of about kStreamedChunkBytes as they are
    // written, so that a large document goes to a file without being held whole;
    // each piece is the sink's to keep. A sink answering false stops the
    // writing; write() then answers false. The sink is only ever called on the
    // caller's thread, in the order of the bytes.
    //
    // A document of at least kSplitWriteBytes is written by two threads: a kept
    // thread writes the later part of its longest list of elements (and all that
    // follows it) into pieces of its own while the caller writes the rest to the
    // sink; the caller then hands those pieces on.
    using ChunkSink = std::function<bool(const QByteArray &)>;
    static constexpr qsizetype kStreamedChunkBytes = 256 * 1024;
    static constexpr qsizetype kSplitWriteBytes = 2 * kStreamedChunkBytes;
    bool write(const ChunkSink &sink, const XmlWriteOptions &options = {}) const;

    // A document built by two threads: this one holds all but a run of elements
    // at the end of one element's children, which another document built
    // meanwhile (see writeRootChildren()). Writes as write() does, calling
    // `insert` once, on the caller's thread, when the sink has had everything up
    // to the end of that element's children; it hands the sink the missing
    // pieces and answers false when the sink refused one. The element must have a
    // child here. Written by the caller's thread alone.
    bool writeWithInsert(const ChunkSink &sink, const XmlWriteOptions &options, XmlOutputElement element,
                         const std::function<bool()> &insert) const;
    // The children of the root element only (not the root itself), written as
    // elements at that level of a document written with the same options (the
    // root's own children are at level 1): the part that writeWithInsert() inserts.
    bool writeRootChildren(const ChunkSink &sink, const XmlWriteOptions &options, int level) const;

private:
    friend class XmlOutputElement;

    // A stretch of m_bytes.
    struct Span {
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    struct Attribute {
        Span name;
        Span value;
        int next = -1;
    };
    struct Element {
        Span name;
        Span text; // the text children, joined
        bool hasText = false;
        int firstAttribute = -1;
        int lastAttribute = -1;
        int firstChild = -1;
        int lastChild = -1;
        int next = -1;
        int childCount = 0;
    };
    // An element the writing is inside of: the child it writes next, and whether
    // its children go on lines of their own.
    struct OpenElement {
        int element;
        int child;
        bool formatted;
    };
    // Where a second writer takes over: the walk's open elements at that point,
    // the next child of the innermost one being the first the second writer writes.
    struct SplitPoint {
        std::vector<OpenElement> open;
    };

    qsizetype expectedSize() const;
    template <typename Out> void writeInto(Out &out, const XmlWriteOptions &options) const;
    template <typename Out> void writeHeader(Out &out, const XmlWriteOptions &options) const;
    // Writes the elements depth first from the open ones (none: from the root) and
    // the final line break; with a stop, stops before starting that open element's
    // next child (a child of -1: before its end tag) instead and answers false.
    // The open elements are left as the walk left them, so that a stopped walk can go on.
    template <typename Out>
    bool writeElements(Out &out, const XmlWriteOptions &options, std::vector<OpenElement> &open,
                       const OpenElement *stop = nullptr) const;
    bool findSplitPoint(const XmlWriteOptions &options, SplitPoint *split) const;

    Span store(QByteArrayView bytes);
    Span storeText(QStringView text);
    QByteArrayView bytes(const Span &span) const {
        return QByteArrayView(m_bytes.data() + span.offset, span.size);
    }

    int addElement(int parent, QByteArrayView name);
    void addText(int element, QStringView text);
    void setAttribute(int element, QByteArrayView name, QStringView value);
    void setAttributeUtf8(int element, QByteArrayView name, QByteArrayView utf8Value);
    void setAttributeSpan(int element, QByteArrayView name, const Span &value);

    // The arrays kept between the documents of one thread.
    struct Arrays;
    static Arrays &sparesOfThisThread();

    std::vector<char> m_bytes;
    std::vector<Element> m_elements;
    std::vector<Attribute> m_attributes;
    QByteArray m_documentType;
};

} // namespace quorvix
