#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace quorvix {

class UserDefaults;

// Fonts in the user defaults, stored as font description text
// (QFont::toString()), never as archived objects.
void setFont(UserDefaults &defaults, const QFont &font, const QString &key);

// The stored font; nothing when the key holds no value or a value that is not
// a font description.
std::optional<QFont> fontForKey(const UserDefaults &defaults, const QString &key);

} // namespace quorvix
