/*
 * Keeps the criteria of a search in one normal form and decides when two sets of criteria ask the
 * same thing. Text is normalised on its way in, so isEqual() can compare strings directly. The
 * scope bits decide which of the other fields count.
 */
#include "model/mind_map_search_data.h"

namespace quorvix {

MindMapSearchData::MindMapSearchData(const QString &searchText) {
    setSearchText(searchText);
    m_icon = QStringLiteral("");
    m_date = QDateTime::currentDateTimeUtc();
}

void MindMapSearchData::setSearchText(const QString &text) {
    // Accents composed: a letter typed with a combining accent is the same search as the letter
    // with the accent in it.
    m_searchText = text.isNull() ? QStringLiteral("") : text.toLower().normalized(QString::NormalizationForm_C);
}

void MindMapSearchData::setIcon(const QString &icon) {
    m_icon = icon.isNull() ? QStringLiteral("") : icon;
}

void MindMapSearchData::setDate(const QDateTime &date) {
    const QDateTime value = date.isValid() ? date : QDateTime::currentDateTimeUtc();
    if (value != m_date)
        m_date = value;
}

void MindMapSearchData::assign(const MindMapSearchData &other) {
    setScope(other.m_scope);
    setSearchText(other.m_searchText);
    setCheckboxMode(other.m_checkboxMode);
    setIcon(other.m_icon);
    setIconMode(other.m_iconMode);
    // Goes through the setter, so an invalid date in the source arrives here as the present
    // moment, not as an invalid date.
    setDate(other.m_date);
    setDateMode(other.m_dateMode);
}

void MindMapSearchData::clear() {
    m_searchText = QStringLiteral("");
    m_icon = QStringLiteral("");
    m_iconMode = SearchIconNamed;
    m_date = QDateTime::currentDateTimeUtc();
    m_dateMode = SearchDateAny;
    m_checkboxMode = 0;
    m_scope = SearchScopeNone;
}

// Fields outside the scope are ignored: with scope 1 on both sides, equal texts are enough even if
// icons and dates differ. With the date bit set and date mode 0, even a comparison with itself
// answers false.
bool MindMapSearchData::isEqual(const MindMapSearchData &other) const {
    if (m_scope != other.m_scope)
        return false;
    if ((m_scope & SearchScopeText) && m_searchText != other.m_searchText)
        return false;
    if (m_scope & SearchScopeIcon) {
        if (m_iconMode != other.m_iconMode)
            return false;
        if (m_iconMode == SearchIconNamed && m_icon != other.m_icon)
            return false;
    }
    if ((m_scope & SearchScopeCheckbox) && m_checkboxMode != other.m_checkboxMode)
        return false;
    if (m_scope & SearchScopeDate) {
        if (m_dateMode == SearchDateAny || m_dateMode != other.m_dateMode)
            return false;
        if (m_date != other.m_date)
            return false;
    }
    return true;
}

} // namespace quorvix
