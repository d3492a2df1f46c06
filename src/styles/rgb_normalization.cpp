/*
 * Supplies named colours, from fixed greys and interface tints to a palette looked up by hue and
 * shade. The fixed colours are plain constructors without state. The palette starts as a constant
 * array of hues, which is flattened on first use into a table holding an ordered list of names and
 * a hash from name to RGB value. Lookup, the existence test and the name listing read that same
 * table, so they agree on which names exist.
 */
#include "styles/rgb_normalization.h"

#include <QHash>

namespace quorvix {

Color normalizedWhiteColor() {
    // fromRgb takes components from 0 to 1, while fromRgb255 takes 0 to 255, so 1 means full
    // intensity here.
    return Color::fromRgb(1, 1, 1);
}
Color normalizedBlackColor() {
    return Color::fromRgb(0, 0, 0);
}
Color normalizedGrayColor() {
    return Color::fromRgb(0.5, 0.5, 0.5);
}
Color normalizedLightGray() {
    return Color::fromRgb255(192, 192, 192);
}
Color normalizedMediumGray() {
    // Blue is 164 against 160 for red and green, so this grey is slightly bluish and can't be
    // written as one repeated component.
    return Color::fromRgb255(160, 160, 164);
}
Color normalizedDarkGray() {
    // 128 of 255 is about 0.502, close to but not the same as the 0.5 that normalizedGrayColor()
    // passes in.
    return Color::fromRgb255(128, 128, 128);
}
Color normalizedDarkGrayColor() {
    // A third of full intensity is 85 on the 0 to 255 scale, darker than the 128 of
    // normalizedDarkGray(), so the two similar names are not interchangeable.
    return Color::fromRgb(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
}
Color normalizedClearColor() {
    return Color::clear();
}
bool isNormalizedClearColor(const Color &color) {
    return color.isClear();
}
Color matteWhite() {
    return Color::fromRgb255(223, 223, 223);
}
Color matteBlack() {
    return Color::fromRgb255(24, 24, 24);
}
Color appleUIBlue() {
    return Color::fromRgb255(60, 153, 252);
}
Color disabledControlColorLightMode() {
    return Color::fromRgb(0.7, 0.7, 0.7);
}
Color readOnlyControlColorLightMode() {
    return Color::fromRgb(0.9, 0.9, 0.9);
}

namespace {

// One row of the palette. The position of a shade picks its suffix from kShadeNames, so the two
// orders must stay aligned.
struct MaterialHue {
    const char *name;
    quint32 shades[14]; // 50 … 900, then A100, A200, A400, A700 (0 where the hue has none)
    // False limits the row to its first ten shades. The four trailing zeros then get no name,
    // which keeps them from turning up as black.
    bool hasAccents;
};

// clang-format off
const MaterialHue kMaterialHues[] = {
    {"Red", {0xFFEBEE, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350, 0xF44336, 0xE53935, 0xD32F2F, 0xC62828, 0xB71C1C, 0xFF8A80, 0xFF5252, 0xFF1744, 0xD50000}, true},
    {"Pink", {0xFCE4EC, 0xF8BBD0, 0xF48FB1, 0xF06292, 0xEC407A, 0xE91E63, 0xD81B60, 0xC2185B, 0xAD1457, 0x880E4F, 0xFF80AB, 0xFF4081, 0xF50057, 0xC51162}, true},
    {"Purple", {0xF3E5F5, 0xE1BEE7, 0xCE93D8, 0xBA68C8, 0xAB47BC, 0x9C27B0, 0x8E24AA, 0x7B1FA2, 0x6A1B9A, 0x4A148C, 0xEA80FC, 0xE040FB, 0xD500F9, 0xAA00FF}, true},
    {"DeepPurple", {0xEDE7F6, 0xD1C4E9, 0xB39DDB, 0x9575CD, 0x7E57C2, 0x673AB7, 0x5E35B1, 0x512DA8, 0x4527A0, 0x311B92, 0xB388FF, 0x7C4DFF, 0x651FFF, 0x6200EA}, true},
    {"Indigo", {0xE8EAF6, 0xC5CAE9, 0x9FA8DA, 0x7986CB, 0x5C6BC0, 0x3F51B5, 0x3949AB, 0x303F9F, 0x283593, 0x1A237E, 0x8C9EFF, 0x536DFE, 0x3D5AFE, 0x304FFE}, true},
    {"Blue", {0xE3F2FD, 0xBBDEFB, 0x90CAF9, 0x64B5F6, 0x42A5F5, 0x2196F3, 0x1E88E5, 0x1976D2, 0x1565C0, 0x0D47A1, 0x82B1FF, 0x448AFF, 0x2979FF, 0x2962FF}, true},
    {"LightBlue", {0xE1F5FE, 0xB3E5FC, 0x81D4FA, 0x4FC3F7, 0x29B6F6, 0x03A9F4, 0x039BE5, 0x0288D1, 0x0277BD, 0x01579B, 0x80D8FF, 0x40C4FF, 0x00B0FF, 0x0091EA}, true},
    {"Cyan", {0xE0F7FA, 0xB2EBF2, 0x80DEEA, 0x4DD0E1, 0x26C6DA, 0x00BCD4, 0x00ACC1, 0x0097A7, 0x00838F, 0x006064, 0x84FFFF, 0x18FFFF, 0x00E5FF, 0x00B8D4}, true},
    {"Teal", {0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A, 0x009688, 0x00897B, 0x00796B, 0x00695C, 0x004D40, 0xA7FFEB, 0x64FFDA, 0x1DE9B6, 0x00BFA5}, true},
    {"Green", {0xE8F5E9, 0xC8E6C9, 0xA5D6A7, 0x81C784, 0x66BB6A, 0x4CAF50, 0x43A047, 0x388E3C, 0x2E7D32, 0x1B5E20, 0xB9F6CA, 0x69F0AE, 0x00E676, 0x00C853}, true},
    {"LightGreen", {0xF1F8E9, 0xDCEDC8, 0xC5E1A5, 0xAED581, 0x9CCC65, 0x8BC34A, 0x7CB342, 0x689F38, 0x558B2F, 0x33691E, 0xCCFF90, 0xB2FF59, 0x76FF03, 0x64DD17}, true},
    {"Lime", {0xF9FBE7, 0xF0F4C3, 0xE6EE9C, 0xDCE775, 0xD4E157, 0xCDDC39, 0xC0CA33, 0xAFB42B, 0x9E9D24, 0x827717, 0xF4FF81, 0xEEFF41, 0xC6FF00, 0xAEEA00}, true},
    {"Yellow", {0xFFFDE7, 0xFFF9C4, 0xFFF59D, 0xFFF176, 0xFFEE58, 0xFFEB3B, 0xFDD835, 0xFBC02D, 0xF9A825, 0xF57F17, 0xFFFF8D, 0xFFFF00, 0xFFEA00, 0xFFD600}, true},
    {"Amber", {0xFFF8E1, 0xFFECB3, 0xFFE082, 0xFFD54F, 0xFFCA28, 0xFFC107, 0xFFB300, 0xFFA000, 0xFF8F00, 0xFF6F00, 0xFFE57F, 0xFFD740, 0xFFC400, 0xFFAB00}, true},
    {"Orange", {0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726, 0xFF9800, 0xFB8C00, 0xF57C00, 0xEF6C00, 0xE65100, 0xFFD180, 0xFFAB40, 0xFF9100, 0xFF6D00}, true},
    {"DeepOrange", {0xFBE9E7, 0xFFCCBC, 0xFFAB91, 0xFF8A65, 0xFF7043, 0xFF5722, 0xF4511E, 0xE64A19, 0xD84315, 0xBF360C, 0xFF9E80, 0xFF6E40, 0xFF3D00, 0xDD2C00}, true},
    {"Brown", {0xEFEBE9, 0xD7CCC8, 0xBCAAA4, 0xA1887F, 0x8D6E63, 0x795548, 0x6D4C41, 0x5D4037, 0x4E342E, 0x3E2723, 0, 0, 0, 0}, false},
    {"Grey", {0xFAFAFA, 0xF5F5F5, 0xEEEEEE, 0xE0E0E0, 0xBDBDBD, 0x9E9E9E, 0x757575, 0x616161, 0x424242, 0x212121, 0, 0, 0, 0}, false},
    {"BlueGrey", {0xECEFF1, 0xCFD8DC, 0xB0BEC5, 0x90A4AE, 0x78909C, 0x607D8B, 0x546E7A, 0x455A64, 0x37474F, 0x263238, 0, 0, 0, 0}, false},
};
// clang-format on

const char *const kShadeNames[14] = {"50",  "100", "200", "300",  "400",  "500",  "600",
                                     "700", "800", "900", "A100", "A200", "A400", "A700"};

// The list keeps the palette order, which a hash can't give, and the hash serves the lookup. A new
// entry has to go into both, or listing and lookup would disagree.
struct MaterialTable {
    QStringList names;
    QHash<QString, quint32> values;
    MaterialTable() {
        for (const MaterialHue &hue : kMaterialHues) {
            const int count = hue.hasAccents ? 14 : 10;
            for (int i = 0; i < count; ++i) {
                // Index 5 of "Red" joins with kShadeNames[5], "500", so "Red500" maps to 0xF44336.
                // Sixteen hues with 14 shades, three with 10 and the two extras below make 256
                // names.
                const QString name = QLatin1String(hue.name) + QLatin1String(kShadeNames[i]);
                names << name;
                values.insert(name, hue.shades[i]);
            }
        }
        // two shades the published palette does not have
        names << QStringLiteral("Yellow75") << QStringLiteral("Yellow150");
        values.insert(QStringLiteral("Yellow75"), 0xFFFBD1);
        values.insert(QStringLiteral("Yellow150"), 0xFFF6A9);
    }
};

const MaterialTable &materialTable() {
    // Built on the first call and kept until the program ends. The language guarantees that the
    // construction runs once, even when several threads arrive here together.
    static const MaterialTable table;
    return table;
}

} // namespace

Color materialColor(const QString &name) {
    const auto &values = materialTable().values;
    // Searching with an iterator keeps an unknown name apart from a stored value;
    // values.value(name) would answer 0, which is black. The match is exact, so "red500" is not
    // found.
    auto it = values.constFind(name);
    return it == values.constEnd() ? Color::clear() : Color::fromRgbHex(*it);
}

bool hasMaterialColor(const QString &name) {
    return materialTable().values.contains(name);
}

QStringList materialColorNames() {
    // The returned list shares its data with the table until the caller changes it. Qt copies it
    // at that point, so the table keeps its own names.
    return materialTable().names;
}

} // namespace quorvix
