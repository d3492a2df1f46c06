#pragma once

#include <QLineEdit>

namespace quorvix {

// The toolbar's map search field: a search line whose titles or full-text
// mode is kept under an autosave key, sending the whole search string when
// the user presses Return (no search while typing). The explorers that can
// search take it over (setSearchBar).
class MapSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit MapSearchField(QWidget *parent = nullptr);
    // The defaults key of the search mode; the stored mode is loaded at once.
    void setSearchModeAutoSaveKey(const QString &key);
    QString searchModeAutoSaveKey() const { return m_autoSaveKey; }
    // 0 titles, 1 full text.
    int searchMode() const { return m_searchMode; }
    void setSearchMode(int mode);
    void setSendsWholeSearchString(bool whole) { m_sendsWholeString = whole; }
    bool sendsWholeSearchString() const { return m_sendsWholeString; }

signals:
    void searchRequested(const QString &text);

private:
    QString m_autoSaveKey;
    int m_searchMode = 0;
    bool m_sendsWholeString = false;
};

} // namespace quorvix
