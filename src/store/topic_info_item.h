#pragma once

#include <QString>

#include <memory>

namespace quorvix {

// One row of the getting-started map's lookup table: what a topic's English
// text becomes, and how the translation is finished.
class TopicInfoItem {
public:
    // Kinds of rows beyond a plain translation.
    enum Type : quint64 {
        Plain = 0,
        Saving = 1,        // the row about saving maps
        MoreHelp = 3,      // gets " →" appended
        CrossLinkWell = 4, // every "(+)" becomes "⊕"
        FilesStorage = 5,  // the row naming storage in files
    };

    TopicInfoItem(const QString &translated, quint64 type) : m_type(type), m_translated(translated) {}
    static std::shared_ptr<TopicInfoItem> topicInfoItem(const QString &translated, quint64 type = Plain) {
        return std::make_shared<TopicInfoItem>(translated, type);
    }

    quint64 type() const { return m_type; }
    const QString &translated() const { return m_translated; }
    void setTranslated(const QString &translated) { m_translated = translated; }

private:
    quint64 m_type = Plain;
    QString m_translated;
};

using TopicInfoItemPtr = std::shared_ptr<TopicInfoItem>;

} // namespace quorvix
