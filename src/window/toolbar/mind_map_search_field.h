#pragma once

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>

class QAction;

namespace quorvix {

class MindMapSearchField;

// What an explorer that searches offers the search field it is handed: the
// field sends it its text (searchBarTextChange) and tells it when the titles
// or full-text mode changed while the field held text (searchModeChanged).
class MindMapSearchFieldTarget {
public:
    virtual ~MindMapSearchFieldTarget() = default;
    // The window's field, or null to detach.
    virtual void setSearchBar(MindMapSearchField *field) = 0;
    virtual void searchModeChanged(MindMapSearchField *field) = 0;
    virtual void searchBarTextChange(MindMapSearchField *field) = 0;
};

// The search field the sidebar and the picker window hand to their explorers:
// a line with a clear button and a leading scope button whose menu switches
// between searching titles and the maps' full text. The placeholder names the
// mode; the mode is kept under the owner's defaults key (none: not kept). The
// field knows nothing of explorers: it talks to its target only.
//
// It sends its text either whole (on Return and when it is cleared), as the
// sidebar's toolbar field does, or while the user types after a short pause,
// never once per keystroke.
class MindMapSearchField : public QLineEdit {
    Q_OBJECT
public:
    // The pause after the last keystroke before a typing field searches.
    static constexpr int TypingPauseMs = 300;

    explicit MindMapSearchField(QWidget *parent = nullptr);
    ~MindMapSearchField() override;

    // "search_scope_full_text_search" or "search_scope_search_titles", localized.
    static QString scopeText(bool fullText);

    bool fullTextSearch() const { return m_fullTextSearch; }
    // On a change: menu and placeholder rebuilt, the target told when the
    // field holds text, the mode written under the key.
    void setFullTextSearch(bool fullText);
    // Full text for the item tagged 2, titles for any other.
    void setSearchCategoryFrom(QAction *item);
    // Rebuilds the scope menu and the placeholder from the mode.
    void rebuildScopeMenu();
    // Where the explorer holding the field cannot search: the placeholder says
    // so in place of the scope and the scope button is hidden; empty restores
    // them. The holder also disables the field.
    void setUnavailableText(const QString &text);
    QString unavailableText() const { return m_unavailableText; }

protected:
    void resizeEvent(QResizeEvent *event) override;

public:

    // An empty key counts as none; with a key the stored mode (titles when absent) is applied.
    void setSearchModeAutoSaveKey(const QString &key);
    QString searchModeAutoSaveKey() const { return m_autoSaveKey; }

    void setSendsWholeSearchString(bool whole);
    bool sendsWholeSearchString() const { return m_sendsWholeString; }

    MindMapSearchFieldTarget *target() const { return m_target; }
    void setTarget(MindMapSearchFieldTarget *target);

    QMenu *scopeMenu() const { return m_scopeMenu; }
    QAction *scopeAction() const { return m_scopeAction; }
    // Whether a typing pause is pending (tests).
    bool hasPendingSearch() const { return m_typingPause.isActive(); }

signals:
    // The text the target receives, whenever it receives it.
    void searchRequested(const QString &text);

private:
    void updatePlaceholder();
    void sendSearch();

    bool m_fullTextSearch = false;
    bool m_sendsWholeString = false;
    QString m_autoSaveKey;
    QString m_unavailableText;
    MindMapSearchFieldTarget *m_target = nullptr;
    QPointer<QMenu> m_scopeMenu;
    QAction *m_scopeAction = nullptr;
    QTimer m_typingPause;
};

} // namespace quorvix
