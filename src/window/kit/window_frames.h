#pragma once

#include <QList>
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

// Windows opened one after another cascade: a new window's frame steps down and
// right by `CascadeStep` while a frame already shown has its top left corner
// there. Where a step would take it out of the area it is made smaller to stay
// in, down to two thirds of its size; past that it goes back to the area's top
// left corner. A frame that meets no shown corner stays as it is.
constexpr int CascadeStep = 24;
QRect cascadedFrame(const QRect &frame, const QList<QRect> &shown, const QRect &area);

} // namespace quorvix
