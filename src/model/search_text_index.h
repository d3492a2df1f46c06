#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace quorvix {

class MindMapElement;

// The searchable texts of a map's topics and free texts, case-folded, side by side in one buffer
// and in search order, so that a text search reads one block of memory instead of every element.
// The map builds it when a text search needs it and drops it whenever a topic or a free text
// changes what it shows, or the tree changes.
class SearchTextIndex {
public:
    struct Entry {
        MindMapElement *element = nullptr;
        bool isNode = false;
        qint32 textBegin = 0, textLength = 0;
        qint32 noteBegin = 0, noteLength = 0;
        // The element's flags as the last search through the index left them.
        bool matched = false;
        bool noteMatched = false;
        // Which of the two flags the current search changes: 1 the match, 2 the note match.
        quint8 changes = 0;
    };

    void clear();
    void addNode(MindMapElement *node, const QString &shownText, const QString &note);
    void addText(MindMapElement *text, const QString &shownText);

    const QList<Entry> &entries() const { return m_entries; }
    QList<Entry> &entries() { return m_entries; }
    QStringView text(const Entry &entry) const {
        return QStringView(m_buffer).mid(entry.textBegin, entry.textLength);
    }
    QStringView note(const Entry &entry) const {
        return QStringView(m_buffer).mid(entry.noteBegin, entry.noteLength);
    }

    // What the index was built from: the map's geometry generation and its count of content changes.
    bool isCurrent(quint64 generation, quint64 contentSerial) const {
        return m_built && m_generation == generation && m_contentSerial == contentSerial;
    }
    void setBuilt(quint64 generation, quint64 contentSerial);

private:
    qint32 append(const QString &text);

    QString m_buffer;
    QList<Entry> m_entries;
    quint64 m_generation = 0;
    quint64 m_contentSerial = 0;
    bool m_built = false;
};

} // namespace quorvix
