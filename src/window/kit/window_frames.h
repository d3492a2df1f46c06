#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace quorvix {

// Window frames as the user defaults keep them: "x y width height".
QString frameString(const QRect &frame);
// The frame a stored string holds; none for a malformed or empty one.
std::optional<QRect> frameFromString(const QString &text);
// A stored frame is outside input: it is shrunk to the largest screen's
// available area and moved onto the screen it overlaps most (the primary one
// when it overlaps none).
QRect frameFittingScreens(const QRect &frame);

} // namespace quorvix
