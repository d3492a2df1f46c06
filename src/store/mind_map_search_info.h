#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <any>
#include <memory>
#include <optional>

namespace quorvix {

class MindMapProvider;

// What a provider's search knows of one map: its title, a version stamp, the
// provider's own record of the map and, once a full-text search needed them,
// the map's texts. Cloud searches may mark a record as found by the cloud.
class MindMapSearchInfo {
public:
    MindMapSearchInfo(const QString &mapId, MindMapProvider *provider); // initWithId:provider:
    ~MindMapSearchInfo();
    MindMapSearchInfo(const MindMapSearchInfo &) = delete;
    MindMapSearchInfo &operator=(const MindMapSearchInfo &) = delete;

    // Forgets the loaded texts: the next full-text search reads the map again.
    void clearFullText();
    // Marked by the cloud, or the text in the title, or (full text) in any of
    // the map's texts; letter case and accents are ignored.
    bool isSearchMatch(const QString &text, bool fullTextSearch);
    // The same for a text already folded with foldForSearch().
    bool isFoldedSearchMatch(const QString &foldedText, bool fullTextSearch);

    QString mindMapId() const { return m_id; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The title as foldForSearch() gives it.
    const QString &foldedTitle() const { return m_foldedTitle; }
    // Null until a full-text search loaded the texts.
    const std::optional<QStringList> &fullText() const { return m_fullText; }
    const std::any &info() const { return m_info; }
    void setInfo(std::any info) { m_info = std::move(info); }
    // The provider's record as a T held by shared pointer, or null.
    template <class T> std::shared_ptr<T> infoAs() const {
        const auto *held = std::any_cast<std::shared_ptr<T>>(&m_info);
        return held ? *held : nullptr;
    }
    QDateTime timestamp() const { return m_timestamp; }
    void setTimestamp(const QDateTime &timestamp) { m_timestamp = timestamp; }
    bool nativeMatch() const { return m_nativeMatch; }
    void setNativeMatch(bool nativeMatch);
    MindMapProvider *provider() const { return m_provider; }

    // Lower case, decomposed, without combining marks: the form in which
    // titles, texts and search texts are compared.
    static QString foldForSearch(const QString &text);
    // Grows whenever any record's title changes: caches that index titles
    // compare it with the figure they indexed at.
    static quint64 titleRevision();
    // How many records are marked by a cloud right now (over every cache).
    static int nativeMatchCount();

private:
    void loadFullText();

    QString m_id;
    QString m_title;
    QString m_foldedTitle;
    std::optional<QStringList> m_fullText;
    QString m_foldedFullText; // the folded texts joined by a character no search text holds
    std::any m_info;
    QDateTime m_timestamp;
    MindMapProvider *m_provider = nullptr; // not owned: the provider owns its cache
    bool m_nativeMatch = false;
};

using MindMapSearchInfoPtr = std::shared_ptr<MindMapSearchInfo>;

} // namespace quorvix
