/*
 * Looks up paper sizes and names by format code and answers small size questions for printing.
 */
#include "base/page_format.h"

namespace quorvix {

namespace {

struct PaperEntry {
    const char *name;
    double width;
    double height;
};

// Exact conversions (mm x 72 / 25.4, in x 72) rounded up to the next point.
constexpr PaperEntry paperTable[] = {
    {"A1", 1684, 2384},      {"A2", 1191, 1684},        {"A3", 842, 1191},     {"A4", 596, 842},
    {"A5", 420, 596},        {"B4", 709, 1001},         {"B5", 499, 709},      {"US Letter", 612, 792},
    {"US Legal", 612, 1008}, {"US Tabloid", 792, 1224}, {"JIS-B4", 729, 1032}, {"JIS-B5", 516, 729},
};

// The code is used directly as an index, so the table must keep the order of PageFormat. A4 is
// code 3: 210 mm is 595.28 points, stored as 596.
const PaperEntry &entry(int format) {
    return format >= 1 && format <= PageFormatJISB5 ? paperTable[format] : paperTable[0];
}

} // namespace

QSizeF pageFormatSize(int format) {
    const PaperEntry &e = entry(format);
    return QSizeF(e.width, e.height);
}

QString pageFormatName(int format) {
    return QString::fromLatin1(entry(format).name);
}

int lastPageFormat() {
    return PageFormatJISB5;
}

QRectF visualAreaToPrintBounds(const QRectF &visualArea) {
    return visualArea.adjusted(-18, -18, 18, 18);
}

// A square counts as portrait.
bool isPortraitSize(double width, double height) {
    return height >= width;
}

// One tiny side is enough, and zero or negative sizes count as well.
bool isNegligibleSize(double width, double height) {
    return width < 0.01 || height < 0.01;
}

} // namespace quorvix
