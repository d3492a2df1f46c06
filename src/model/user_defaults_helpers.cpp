/*
 * Stores a font as its QFont text description and reads it back, giving no font when the entry is
 * missing, empty or unparsable.
 */
#include "model/user_defaults_helpers.h"

#include "platform/user_defaults.h"

namespace quorvix {

void setFont(UserDefaults &defaults, const QFont &font, const QString &key) {
    defaults.setString(key, font.toString());
}

std::optional<QFont> fontForKey(const UserDefaults &defaults, const QString &key) {
    const QVariant value = defaults.objectForKey(key);
    // Checked before toString(), which would also turn a stored number into text.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString description = value.toString();
    if (description.isEmpty())
        return std::nullopt;
    QFont font;
    if (!font.fromString(description))
        return std::nullopt;
    return font;
}

} // namespace quorvix
