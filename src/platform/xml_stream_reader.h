#pragma once

#include "platform/quorvix_error.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct _xmlTextReader;

namespace quorvix {

// Reads a document element by element without building its whole tree: only the element at hand
// (with its attributes) exists, and its subtree once it is expanded; what the reader has passed is
// freed. Large documents are read this way without touching memory for all their nodes at once.
//
// The parser runs with exactly the options and caps of XmlDocument::fromData(): no network, no DTD
// loading, no entity substitution, libxml2's nesting and amplification limits on, the cap on
// attributes per start tag; so an element read here, expanded, has the same content as in the tree
// fromData() builds of the same bytes.
//
// The data must outlive the reader. Not copyable.
class XmlStreamReader {
public:
    explicit XmlStreamReader(QByteArrayView data, const XmlParseOptions &options = {});
    ~XmlStreamReader();
    XmlStreamReader(const XmlStreamReader &) = delete;
    XmlStreamReader &operator=(const XmlStreamReader &) = delete;

    // Moves to the next element start tag in document order (after skipCurrentElement(): the next
    // one after the current element's end). False at the end of the document and on an error.
    bool readNextElement();
    // The current element's nesting: 0 for the root.
    int depth() const { return m_depth; }
    // The current element with its attributes; its children are not read yet. Valid until the next
    // move.
    XmlElement element() const;
    // The current element with its whole subtree, read now; the next move skips past it. Valid until
    // the next move.
    XmlElement expandElement();
    // The next move continues after the current element's end, without reporting its descendants.
    void skipCurrentElement() { m_skip = true; }

    // Whether the end of the document was reached with the whole document well-formed.
    bool atEnd() const { return m_state == State::End; }
    bool hasError() const { return m_state == State::Failed; }
    // What went wrong (code XmlErrorParse), as XmlDocument::fromData() reports it.
    QuorvixError error() const { return m_error; }

private:
    enum class State { Reading, End, Failed };
    void fail(const QString &reason);

    _xmlTextReader *m_reader = nullptr;
    State m_state = State::Reading;
    int m_depth = -1;
    bool m_skip = false;
    bool m_expanded = false;
    QuorvixError m_error;
    QString m_lastMessage;
};

} // namespace quorvix
