#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace quorvix {

// Which criteria of a search are active; every active one must hold.
enum MindMapSearchScope : quint64 {
    SearchScopeNone = 0,
    SearchScopeText = 1,
    SearchScopeIcon = 2,
    SearchScopeCheckbox = 4,
    SearchScopeDate = 8,
};

// Which checkbox states match (bits).
enum SearchCheckboxMode : quint64 { SearchCheckboxUnchecked = 1, SearchCheckboxChecked = 2 };

enum SearchIconMode : quint64 {
    SearchIconNamed = 0, // the icon's name equals the given one, without regard to case
    SearchIconAny = 1,   // any topic with an icon
};

enum SearchDateMode : quint64 {
    SearchDateAny = 0, // any topic with a date
    SearchDateOnOrBefore = 1,
    SearchDateOnOrAfter = 2,
};

// The criteria of a search of a map: a text (kept lower-cased, accents composed), an icon,
// checkbox states and a date, each active when its scope bit is set. A scope of 0 is no search.
class MindMapSearchData {
public:
    // Empty criteria: scope 0, no text, no icon, no date, all modes 0.
    MindMapSearchData() = default;
    // The text, an empty icon name and the present moment as date; the scope stays 0.
    explicit MindMapSearchData(const QString &searchText);

    quint64 scope() const { return m_scope; }
    void setScope(quint64 scope) { m_scope = scope; }
    const QString &searchText() const { return m_searchText; }
    // A null text counts as empty; the text is kept lower-cased, its accents composed.
    void setSearchText(const QString &text);
    quint64 checkboxMode() const { return m_checkboxMode; }
    void setCheckboxMode(quint64 mode) { m_checkboxMode = mode; }
    const QString &icon() const { return m_icon; }
    void setIcon(const QString &icon);
    quint64 iconMode() const { return m_iconMode; }
    void setIconMode(quint64 mode) { m_iconMode = mode; }
    const QDateTime &date() const { return m_date; }
    // An invalid date means the present moment.
    void setDate(const QDateTime &date);
    quint64 dateMode() const { return m_dateMode; }
    void setDateMode(quint64 mode) { m_dateMode = mode; }

    // Copies all seven values.
    void assign(const MindMapSearchData &other);
    // Empty text and icon, icon mode 0, the present moment, date mode 0, checkbox mode 0, scope 0.
    void clear();
    bool isEmpty() const { return m_scope == 0; }
    // The same scope and, for each active criterion, the same values: text; icon mode and, in
    // icon mode 0, the icon name (case-sensitive); checkbox mode; date mode (never equal in date
    // mode 0) and date.
    bool isEqual(const MindMapSearchData &other) const;

private:
    quint64 m_scope = SearchScopeNone;
    QString m_searchText;
    quint64 m_checkboxMode = 0;
    QString m_icon;
    quint64 m_iconMode = SearchIconNamed;
    QDateTime m_date;
    quint64 m_dateMode = SearchDateAny;
};

} // namespace quorvix
