#include "platform/xml_output_document.h"

#include "platform/kept_threads.h"
#include "platform/xml_private.h"

#include <QThreadPool>

#include <cstring>
#include <memory>

namespace quorvix {

namespace {

// Appends to a byte array through a pointer, growing it by doubling; the array
// gets its final size in finish(). With a sink the array is a window of fixed
// size instead: each time it is full the array itself goes to the sink and a
// new one takes its place; a sink that fails stops the writing (the rest is
// dropped).
class Appender {
public:
    explicit Appender(qsizetype capacity, const XmlOutputDocument::ChunkSink *sink = nullptr)
        : m_capacity(qMax<qsizetype>(capacity, 256)), m_sink(sink) {
        m_bytes.resize(m_capacity);
        m_write = m_bytes.data();
        m_end = m_write + m_bytes.size();
    }
    void append(const char *data, qsizetype size) {
        if (Q_UNLIKELY(m_end - m_write < size)) {
            overflow(data, size);
            return;
        }
        std::memcpy(m_write, data, size_t(size));
        m_write += size;
    }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    template <qsizetype N> void append(const char (&literal)[N]) { append(literal, N - 1); }
    void append(char c) {
        if (Q_UNLIKELY(m_write == m_end)) {
            overflow(&c, 1);
            return;
        }
        *m_write++ = c;
    }
    QByteArray finish() {
        m_bytes.resize(m_write - m_bytes.data());
        return std::move(m_bytes);
    }
    // Hands what is left to the sink; false when the sink failed at any point.
    bool flush() {
        drain();
        return !m_failed;
    }

private:
    Q_NEVER_INLINE void overflow(const char *data, qsizetype size) {
        if (m_sink) {
            pass(data, size);
            return;
        }
        const qsizetype used = m_write - m_bytes.data();
        m_bytes.resize(qMax(2 * m_bytes.size(), used + size));
        m_write = m_bytes.data() + used;
        m_end = m_bytes.data() + m_bytes.size();
        std::memcpy(m_write, data, size_t(size));
        m_write += size;
    }
    void drain() {
        const qsizetype used = m_write - m_bytes.data();
        if (used > 0 && !m_failed) {
            m_bytes.resize(used);
            m_failed = !(*m_sink)(m_bytes);
            m_bytes = QByteArray(m_capacity, Qt::Uninitialized);
            m_end = m_bytes.data() + m_bytes.size();
        }
        m_write = m_bytes.data();
    }
    // The window is full: its bytes go out, and a piece larger than the window goes out as it is.
    void pass(const char *data, qsizetype size) {
        drain();
        if (size >= m_end - m_write) {
            if (!m_failed)
                m_failed = !(*m_sink)(QByteArray(data, size));
            return;
        }
        std::memcpy(m_write, data, size_t(size));
        m_write += size;
    }

    QByteArray m_bytes;
    char *m_write = nullptr;
    char *m_end = nullptr;
    qsizetype m_capacity = 0;
    const XmlOutputDocument::ChunkSink *m_sink = nullptr;
    bool m_failed = false;
};

// What libxml2 writes for text content, and for an attribute value: there
// also quotes and the white space that attribute normalisation would fold go
// out as references.
QByteArrayView referenceFor(char c, bool inAttribute) {
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '\r':
        return "&#13;";
    case '"':
        return inAttribute ? "&quot;" : QByteArrayView();
    case '\n':
        return inAttribute ? "&#10;" : QByteArrayView();
    case '\t':
        return inAttribute ? "&#9;" : QByteArrayView();
    default:
        return {};
    }
}

void appendEscaped(Appender &out, QByteArrayView value, bool inAttribute) {
    const char *p = value.data();
    const char *const end = p + value.size();
    const char *run = p;
    for (; p < end; ++p) {
        const QByteArrayView reference = referenceFor(*p, inAttribute);
        if (reference.isEmpty())
            continue;
        out.append(run, p - run);
        out.append(reference);
        run = p + 1;
    }
    out.append(run, end - run);
}

// libxml2 indents at most this many characters.
constexpr qsizetype kMaximumIndent = 60;

} // namespace

struct XmlOutputDocument::Arrays {
    std::vector<char> bytes;
    std::vector<Element> elements;
    std::vector<Attribute> attributes;

    size_t capacityInBytes() const {
        return bytes.capacity() + elements.capacity() * sizeof(Element) +
               attributes.capacity() * sizeof(Attribute);
    }
};

XmlOutputDocument::Arrays &XmlOutputDocument::sparesOfThisThread() {
    thread_local Arrays spares;
    return spares;
}

namespace {
// Documents larger than this (a map of some 200,000 topics) give their arrays back to the system.
constexpr size_t kLargestKeptArrays = size_t(128) * 1024 * 1024;
} // namespace

XmlOutputDocument::XmlOutputDocument(QByteArrayView rootName) {
    Arrays &spares = sparesOfThisThread();
    m_bytes.swap(spares.bytes);
    m_elements.swap(spares.elements);
    m_attributes.swap(spares.attributes);
    m_bytes.clear();
    m_elements.clear();
    m_attributes.clear();
    m_elements.push_back(Element{store(rootName)});
}

XmlOutputDocument::~XmlOutputDocument() {
    Arrays &spares = sparesOfThisThread();
    const size_t own = m_bytes.capacity() + m_elements.capacity() * sizeof(Element) +
                       m_attributes.capacity() * sizeof(Attribute);
    if (own > spares.capacityInBytes() && own <= kLargestKeptArrays) {
        m_bytes.swap(spares.bytes);
        m_elements.swap(spares.elements);
        m_attributes.swap(spares.attributes);
    }
}

void XmlOutputDocument::reserve(qsizetype elements, qsizetype attributes, qsizetype bytes) {
    m_elements.reserve(size_t(qMax<qsizetype>(elements, 0)));
    m_attributes.reserve(size_t(qMax<qsizetype>(attributes, 0)));
    m_bytes.reserve(size_t(qMax<qsizetype>(bytes, 0)));
}

void XmlOutputDocument::setDocumentType(QByteArrayView name) {
    m_documentType = name.toByteArray();
}

XmlOutputDocument::Span XmlOutputDocument::store(QByteArrayView bytes) {
    const Span span{qsizetype(m_bytes.size()), bytes.size()};
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return span;
}

XmlOutputDocument::Span XmlOutputDocument::storeText(QStringView text) {
    // As XmlElement stores text: UTF-8 without the characters XML 1.0 cannot carry.
    const qsizetype offset = qsizetype(m_bytes.size());
    m_bytes.resize(size_t(offset + text.size() * 3));
    char *const begin = m_bytes.data() + offset;
    char *const write = xmlinternal::encodeXmlTextAt(text, begin);
    m_bytes.resize(size_t(offset + (write - begin)));
    return Span{offset, write - begin};
}

int XmlOutputDocument::addElement(int parent, QByteArrayView name) {
    const int index = int(m_elements.size());
    m_elements.push_back(Element{store(name)});
    Element &p = m_elements[size_t(parent)];
    ++p.childCount;
    if (p.lastChild < 0)
        p.firstChild = index;
    else
        m_elements[size_t(p.lastChild)].next = index;
    p.lastChild = index;
    return index;
}

void XmlOutputDocument::addText(int element, QStringView text) {
    const Span span = storeText(text);
    Element &e = m_elements[size_t(element)];
    if (!e.hasText) {
        e.text = span;
    } else if (e.text.offset + e.text.size == span.offset) {
        e.text.size += span.size; // adjacent texts join, as libxml2 merges them
    } else {
        const QByteArray joined = bytes(e.text).toByteArray() + bytes(span).toByteArray();
        e.text = store(joined);
    }
    e.hasText = true;
}

void XmlOutputDocument::setAttribute(int element, QByteArrayView name, QStringView value) {
    setAttributeSpan(element, name, storeText(value));
}

void XmlOutputDocument::setAttributeUtf8(int element, QByteArrayView name, QByteArrayView utf8Value) {
    // Plain ASCII values (numbers, file words) need no checking beyond control characters.
    for (char c : utf8Value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) {
            setAttributeSpan(element, name, storeText(QString::fromUtf8(utf8Value)));
            return;
        }
    setAttributeSpan(element, name, store(utf8Value));
}

void XmlOutputDocument::setAttributeSpan(int element, QByteArrayView name, const Span &value) {
    Element &e = m_elements[size_t(element)];
    for (int a = e.firstAttribute; a >= 0; a = m_attributes[size_t(a)].next)
        if (bytes(m_attributes[size_t(a)].name) == name) {
            m_attributes[size_t(a)].value = value; // replaced in place
            return;
        }
    const int index = int(m_attributes.size());
    m_attributes.push_back(Attribute{store(name), value});
    Element &owner = m_elements[size_t(element)];
    if (owner.lastAttribute < 0)
        owner.firstAttribute = index;
    else
        m_attributes[size_t(owner.lastAttribute)].next = index;
    owner.lastAttribute = index;
}

qsizetype XmlOutputDocument::expectedSize() const {
    return qsizetype(m_bytes.size() + m_bytes.size() / 4 + m_elements.size() * 24 + 256);
}

template <typename Out> void XmlOutputDocument::writeHeader(Out &out, const XmlWriteOptions &options) const {
    if (options.byteOrderMark)
        out.append("\xEF\xBB\xBF", 3);
    if (options.declaration)
        out.append(QByteArray("<?xml version=\"1.0\" encoding=\"" +
                              (options.encoding.isEmpty() ? QByteArrayLiteral("UTF-8") : options.encoding) +
                              "\"?>\n"));
    if (!m_documentType.isEmpty())
        out.append(QByteArray("<!DOCTYPE " + m_documentType + ">\n"));
}

template <typename Out>
bool XmlOutputDocument::writeElements(Out &out, const XmlWriteOptions &options,
                                      std::vector<OpenElement> &stack, const OpenElement *stop) const {
    // One indentation string as libxml2 builds it: the unit repeated up to its limit.
    const QByteArray unit = options.indentString.left(kMaximumIndent);
    const qsizetype maximumLevel = unit.isEmpty() ? 0 : kMaximumIndent / unit.size();
    const QByteArray indentation = unit.repeated(maximumLevel);
    auto indent = [&](qsizetype level) {
        out.append(indentation.constData(), qMin(level, maximumLevel) * unit.size());
    };

    // Depth first without recursion. An element with text is written as it stands, without
    // indentation inside it, as libxml2 does once an element has a text child.
    auto startElement = [&](int index, bool formatted) {
        const Element &e = m_elements[size_t(index)];
        if (formatted)
            indent(qsizetype(stack.size()));
        out.append('<');
        out.append(bytes(e.name));
        for (int a = e.firstAttribute; a >= 0; a = m_attributes[size_t(a)].next) {
            const Attribute &attribute = m_attributes[size_t(a)];
            out.append(' ');
            out.append(bytes(attribute.name));
            out.append("=\"");
            appendEscaped(out, bytes(attribute.value), true);
            out.append('"');
        }
        if (e.firstChild < 0 && !e.hasText) {
            out.append("/>");
            return false;
        }
        const bool inner = formatted && !e.hasText;
        out.append('>');
        if (inner)
            out.append('\n');
        if (e.hasText)
            appendEscaped(out, bytes(e.text), false); // before any child: texts are only added alone
        stack.push_back(OpenElement{index, e.firstChild, inner});
        return true;
    };
    if (stack.empty())
        startElement(0, options.indent);
    while (!stack.empty()) {
        OpenElement &top = stack.back();
        if (stop && top.element == stop->element && top.child == stop->child)
            return false;
        if (top.child >= 0) {
            const int child = top.child;
            top.child = m_elements[size_t(child)].next;
            const bool inner = top.formatted;
            if (!startElement(child, inner) && inner)
                out.append('\n');
            continue;
        }
        const Element &e = m_elements[size_t(top.element)];
        const bool inner = top.formatted;
        stack.pop_back();
        if (inner)
            indent(qsizetype(stack.size()));
        out.append("</");
        out.append(bytes(e.name));
        out.append('>');
        if (!stack.empty() && stack.back().formatted)
            out.append('\n');
    }
    out.append('\n');
    return true;
}

template <typename Out> void XmlOutputDocument::writeInto(Out &out, const XmlWriteOptions &options) const {
    writeHeader(out, options);
    std::vector<OpenElement> open;
    writeElements(out, options, open);
}

namespace {
// The caller's share of the split list, in percent: the second writer needs a
// moment to wake up, and its pieces still go to the sink after the caller's.
constexpr int kFirstWriterShare = 60;
} // namespace

bool XmlOutputDocument::findSplitPoint(const XmlWriteOptions &options, SplitPoint *split) const {
    // The longest list of children among the root and the two levels below it
    // (a map document keeps its topics in one list there).
    std::vector<int> path;
    std::vector<int> best;
    int bestCount = 0;
    auto visit = [&](auto &self, int index, int depth) -> void {
        path.push_back(index);
        const Element &e = m_elements[size_t(index)];
        if (e.childCount > bestCount) {
            bestCount = e.childCount;
            best = path;
        }
        if (depth < 2)
            for (int child = e.firstChild; child >= 0; child = m_elements[size_t(child)].next)
                if (m_elements[size_t(child)].firstChild >= 0)
                    self(self, child, depth + 1);
        path.pop_back();
    };
    visit(visit, 0, 0);
    if (bestCount < 16)
        return false;
    // The walk's open elements when it reaches the split child of that list:
    // each element of the path continues after the child on the path.
    split->open.clear();
    bool formatted = options.indent;
    for (size_t i = 0; i < best.size(); ++i) {
        const Element &e = m_elements[size_t(best[i])];
        formatted = formatted && !e.hasText;
        int child = -1;
        if (i + 1 < best.size()) {
            child = m_elements[size_t(best[i + 1])].next;
        } else {
            child = e.firstChild;
            for (int n = int(qint64(bestCount) * kFirstWriterShare / 100); n > 0; --n)
                child = m_elements[size_t(child)].next;
        }
        split->open.push_back(OpenElement{best[i], child, formatted});
    }
    return true;
}

QByteArray XmlOutputDocument::toData(const XmlWriteOptions &options) const {
    Appender out(expectedSize());
    writeInto(out, options);
    return out.finish();
}

namespace {

// Threads kept for the later part of large documents.
QThreadPool &splitWriteThreads() {
    static QThreadPool *const pool = makeKeptThreadPool(2, 60 * 1000);
    return *pool;
}

} // namespace

bool XmlOutputDocument::write(const ChunkSink &sink, const XmlWriteOptions &options) const {
    const qsizetype window = qMin<qsizetype>(expectedSize(), kStreamedChunkBytes);
    SplitPoint split;
    if (expectedSize() >= kSplitWriteBytes && findSplitPoint(options, &split)) {
        // The document outlives the job: this call waits for it below whatever happens.
        auto second = std::make_shared<HandedOverPieces>([this, options, window, split] {
            std::vector<QByteArray> pieces;
            const ChunkSink keep = [&pieces](const QByteArray &piece) {
                pieces.push_back(piece);
                return true;
            };
            Appender out(window, &keep);
            std::vector<OpenElement> open = split.open;
            writeElements(out, options, open);
            out.flush();
            return pieces;
        });
        // Without a free thread the later part is written here after the first: the pieces
        // are the same either way.
        splitWriteThreads().tryStart([second] { second->runOnThread(); });
        {
            Appender out(window, &sink);
            writeHeader(out, options);
            std::vector<OpenElement> open;
            writeElements(out, options, open, &split.open.back());
            bool ok = out.flush();
            second->waitUntilFinished();
            for (const QByteArray &piece : second->pieces())
                if (ok)
                    ok = sink(piece);
            return ok;
        }
    }
    Appender out(window, &sink);
    writeInto(out, options);
    return out.flush();
}

bool XmlOutputDocument::writeWithInsert(const ChunkSink &sink, const XmlWriteOptions &options,
                                        XmlOutputElement element, const std::function<bool()> &insert) const {
    Appender out(qMin<qsizetype>(expectedSize(), kStreamedChunkBytes), &sink);
    writeHeader(out, options);
    std::vector<OpenElement> open;
    const OpenElement stop{element.m_index, -1, false};
    // An element without a child here is never entered: the walk then runs to the end without stopping.
    if (writeElements(out, options, open, &stop))
        return false;
    bool ok = out.flush();
    ok = insert() && ok;
    writeElements(out, options, open);
    return out.flush() && ok;
}

bool XmlOutputDocument::writeRootChildren(const ChunkSink &sink, const XmlWriteOptions &options,
                                          int level) const {
    Appender out(qMin<qsizetype>(expectedSize(), kStreamedChunkBytes), &sink);
    // Open elements standing for the levels above: only their number (the indentation) is read,
    // as the walk stops when the root's last child is done, before leaving the root.
    const bool formatted = options.indent && !m_elements.front().hasText;
    std::vector<OpenElement> open(size_t(qMax(level, 1)), OpenElement{0, -1, formatted});
    open.back().child = m_elements.front().firstChild;
    const OpenElement stop{0, -1, formatted};
    writeElements(out, options, open, &stop);
    return out.flush();
}

} // namespace quorvix
