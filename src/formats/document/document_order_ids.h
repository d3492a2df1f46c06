#pragma once

#include <QtGlobal>

namespace quorvix {

// This program numbers the topics of a map 0, 1, 2, … in document order, so
// that a topic's id is its index and a large map needs no table of its ids.
// Fed the ids as they are read, this tells whether they are still so
// numbered; a reader keeps a table of ids only once they are not.
class DocumentOrderIds {
public:
    // Notes the id of the next topic; true while every id so far was its index.
    bool add(qint64 id) {
        m_inOrder = m_inOrder && id == m_count;
        ++m_count;
        return m_inOrder;
    }
    bool inOrder() const { return m_inOrder; }
    // The index of the topic with the id among those noted, while they are in
    // order; -1 for an id not noted yet and for any id once they are not.
    qsizetype indexOf(qint64 id) const { return m_inOrder && id >= 0 && id < m_count ? qsizetype(id) : -1; }

private:
    qint64 m_count = 0;
    bool m_inOrder = true;
};

} // namespace quorvix
