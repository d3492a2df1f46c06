/*
 * Gathers search texts in one buffer and records an offset and a length for each. Fill it after
 * clear() in search order and call setBuilt() last, since isCurrent() answers false until then.
 */
#include "model/search_text_index.h"

namespace quorvix {

void SearchTextIndex::clear() {
    m_buffer.clear();
    m_entries.clear();
    m_built = false;
}

qint32 SearchTextIndex::append(const QString &text) {
    const qint32 begin = qint32(m_buffer.size());
    // Accents composed, as the search text holds them, then case-folded.
    m_buffer.append(text.normalized(QString::NormalizationForm_C).toCaseFolded());
    return begin;
}

void SearchTextIndex::addNode(MindMapElement *node, const QString &shownText, const QString &note) {
    Entry entry;
    entry.element = node;
    entry.isNode = true;
    entry.textBegin = append(shownText);
    // Measured in the buffer because normalizing can change the length: "e" plus a combining acute
    // is stored as one unit, not two.
    entry.textLength = qint32(m_buffer.size()) - entry.textBegin;
    entry.noteBegin = append(note);
    entry.noteLength = qint32(m_buffer.size()) - entry.noteBegin;
    m_entries.append(entry);
}

void SearchTextIndex::addText(MindMapElement *text, const QString &shownText) {
    Entry entry;
    entry.element = text;
    // The note range keeps length zero, so note() gives an empty view.
    entry.textBegin = append(shownText);
    entry.textLength = qint32(m_buffer.size()) - entry.textBegin;
    m_entries.append(entry);
}

void SearchTextIndex::setBuilt(quint64 generation, quint64 contentSerial) {
    m_generation = generation;
    m_contentSerial = contentSerial;
    m_built = true;
}

} // namespace quorvix
