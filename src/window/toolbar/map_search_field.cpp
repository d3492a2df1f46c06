#include "window/toolbar/map_search_field.h"

#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

MapSearchField::MapSearchField(QWidget *parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("mapSearchField"));
    setClearButtonEnabled(true);
    setPlaceholderText(localizedString(QStringLiteral("action_search")));
    connect(this, &QLineEdit::returnPressed, this, [this] { emit searchRequested(text()); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_sendsWholeString)
            emit searchRequested(text);
    });
}

void MapSearchField::setSearchModeAutoSaveKey(const QString &key) {
    m_autoSaveKey = key;
    if (!key.isEmpty())
        m_searchMode = int(UserDefaults::standardUserDefaults().integerForKey(key));
}

void MapSearchField::setSearchMode(int mode) {
    m_searchMode = mode;
    if (!m_autoSaveKey.isEmpty())
        UserDefaults::standardUserDefaults().setInteger(m_autoSaveKey, mode);
}

} // namespace quorvix
