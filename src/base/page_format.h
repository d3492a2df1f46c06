#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace quorvix {

// The paper formats of the print and outline options, in the order of their popups.
enum PageFormat : int {
    PageFormatA1 = 0,
    PageFormatA2 = 1,
    PageFormatA3 = 2,
    PageFormatA4 = 3,
    PageFormatA5 = 4,
    PageFormatB4 = 5,
    PageFormatB5 = 6,
    PageFormatUSLetter = 7,
    PageFormatUSLegal = 8,
    PageFormatUSTabloid = 9,
    PageFormatJISB4 = 10,
    PageFormatJISB5 = 11,
};

// Points per map unit of PDF, EPS and printed pictures of a map.
inline constexpr double PrintPointsPerMapUnit = 0.9 * 0.6;
// The print margin, 20 mm, and twice it, in points.
inline constexpr double PrintPageMargin = 56.69291338582678;
inline constexpr double PrintPageMargins = 113.38582677165356;

// The portrait size in points, each side rounded up to a whole point; codes
// outside the table give A1.
QSizeF pageFormatSize(int format);
QString pageFormatName(int format);
int lastPageFormat();

// The printed area around a map's visual area: grown by 18 points on every side.
QRectF visualAreaToPrintBounds(const QRectF &visualArea);
bool isPortraitSize(double width, double height);
bool isNegligibleSize(double width, double height);

} // namespace quorvix
