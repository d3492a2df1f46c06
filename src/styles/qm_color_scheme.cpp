/*
 * Works out the default fill, border and text colours of topics and builds the list of built-in
 * schemes. nodeColoring answers for one topic at a time: a simple scheme repeats one pair, while a
 * palette picks an entry by level or by the topic's palette info and may hand back a palette info
 * to store. That write-back keeps a main branch on its colour, because a stored entry is used
 * again instead of being searched for anew. Palette infos and entries count from 1 and the colour
 * lists from 0; a palette info of 0 means unset. beforeApplyingToDiagram restarts the cycle held
 * in m_lastColor, which getNextPaletteColor advances.
 */
#include "styles/qm_color_scheme.h"

#include "styles/hsl_transformer.h"
#include "styles/rgb_normalization.h"

namespace quorvix {

QmColorScheme::QmColorScheme() : m_fontColor(matteBlack()), m_backgroundColor(normalizedWhiteColor()) {}

// The base scheme raises none of the flags, so it asks for no text, fill or border colour and
// returns no palette info.
NodeColoring QmColorScheme::nodeColoring(qint64, qint64, const QList<qint64> &) {
    return {};
}

Color QmColorScheme::fillColorAtIndex(int) const {
    return normalizedWhiteColor();
}

Color QmColorScheme::strokeColorAtIndex(int) const {
    return matteBlack();
}

Color QmColorScheme::getReducedLuminanceStrokeColor(const Color &color) {
    Color c = color;
    // All three channels must reach the limit: a pale tint such as 1.0, 1.0, 0.9 is not replaced
    // and is halved with its own hue.
    if (c.red() >= 0.9961 && c.green() >= 0.9961 && c.blue() >= 0.9961)
        c = normalizedWhiteColor();
    HSL hsl = HSLTransformer::colorToHSL(c);
    hsl.lightness /= 2.0;
    return HSLTransformer::hslToColor(hsl);
}

// Level, palette info and siblings play no part here, and paletteInfo stays empty, so no new value
// is handed back for the topic.
NodeColoring SimpleColorScheme::nodeColoring(qint64, qint64, const QList<qint64> &) {
    NodeColoring coloring;
    coloring.setsText = true;
    coloring.text = fontColor();
    coloring.setsColors = true;
    coloring.fill = m_fillColor;
    coloring.stroke = m_strokeColor;
    return coloring;
}

// Fills up only the missing tail: the current number of borders is also the index of the next fill
// to derive from. Borders already present are kept, so with 9 fills and 2 borders, borders 3 to 9
// are added. Calling it again changes nothing.
void PalletizedColorScheme::deriveStrokeColorsFromFillColors() {
    while (m_strokeColors.size() < m_fillColors.size())
        m_strokeColors.append(getReducedLuminanceStrokeColor(m_fillColors[m_strokeColors.size()]));
}

// The number of fills is taken from the borders, so the borders must be set first. Called on an
// empty border list it leaves no fills, and nodeColoring then gives nothing but the text colour.
void PalletizedColorScheme::setFillColorsToClearColors() {
    m_fillColors = QList<Color>(m_strokeColors.size(), normalizedClearColor());
}

// Returns a list index counted from 0 and steps the cycle. With 8 fills, after 7 the stored value
// becomes (7 + 1) % 8 = 0, which the next call turns into 1. With one fill or none it still
// returns 1, which is past the end of the list, so the caller has to limit the result.
qint64 PalletizedColorScheme::getNextPaletteColor() {
    const qint64 n = m_fillColors.size();
    if (m_lastColor == 0)
        m_lastColor = 1;
    const qint64 result = m_lastColor;
    m_lastColor = n > 0 ? (result + 1) % n : 0;
    return result;
}

// Takes palette infos, which count from 1, but returns a list index counted from 0. With 8 fills
// and siblings 2, 3 and 0, indices 1 and 2 are taken and the result is 3. The cycle in m_lastColor
// moves on only when indices 1 to n - 1 are all taken or there are fewer than two fills.
qint64 PalletizedColorScheme::getFirstUnusedPaletteColor(const QList<qint64> &siblingPaletteInfos) {
    const qint64 n = m_fillColors.size();
    QList<bool> used(n, false);
    // Unset, negative and too large infos claim no entry; without the range test they would index
    // outside the list.
    for (qint64 q : siblingPaletteInfos)
        if (q > 0 && q - 1 < n)
            used[q - 1] = true;
    if (n >= 2)
        for (qint64 k = 1; k < n; ++k)
            if (!used[k])
                return k;
    return getNextPaletteColor();
}

// Chooses an entry in one of two ways. A level-based palette looks at the level alone; otherwise
// the topic's own palette info decides, with different fallbacks for level 0, level 1 and the
// remaining levels when it is unset. The text colour is set on every path.
NodeColoring PalletizedColorScheme::nodeColoring(qint64 level, qint64 paletteInfo,
                                                 const QList<qint64> &siblingPaletteInfos) {
    NodeColoring coloring;
    coloring.setsText = true;
    coloring.text = fontColor();
    const qint64 n = m_fillColors.size();
    // Past this point n is at least 1, which the limits below rely on to give an entry from 1 to
    // n.
    if (n == 0)
        return coloring;
    // The entry must lie between 1 and n, because the fill is read by plain index. The border list
    // may be shorter; value() then gives a default-constructed Color.
    auto useEntry = [&](qint64 entry) { // entry counts from 1
        coloring.setsColors = true;
        coloring.fill = m_fillColors[entry - 1];
        coloring.stroke = m_strokeColors.value(entry - 1);
    };
    if (isLevelBased()) {
        // Levels beyond the palette share its last entry: with 5 fills, level 7 becomes min(7, 4)
        // + 1 = 5, and a negative level uses entry 1. Palette info is neither read nor returned.
        useEntry(qMin(qMax<qint64>(level, 0), n - 1) + 1);
        return coloring;
    }
    qint64 p = paletteInfo;
    bool writeBack = false;
    // A negative info counts as unset, and writeBack lets the branches below replace it with a
    // valid one.
    if (p < 0) {
        p = 0;
        writeBack = true;
    }
    // An unset topic at level 0 takes entry 1, the one that the search for main branches leaves
    // out.
    if (level == 0) {
        const bool unset = p == 0;
        // An info above n draws the last entry but is not written back, so with 8 fills a stored 9
        // stays 9 and counts again under a longer palette.
        const qint64 e = qMin(unset ? 1 : p, n);
        useEntry(e);
        if (unset)
            coloring.paletteInfo = e;
    } else if (level == 1) {
        // The search gives an index from 0, hence the + 1. With 8 fills and siblings 2 and 0 it
        // returns 2, so the topic gets entry 3 and 3 is written back. A caller that colours
        // several siblings must pass the updated infos each time, or two of them can receive the
        // same entry.
        if (p == 0) {
            p = getFirstUnusedPaletteColor(siblingPaletteInfos) + 1;
            writeBack = true;
        }
        // Also needed for a fresh choice: with a single fill the search returns 1, p becomes 2,
        // and the limit brings it back to entry 1.
        const qint64 e = qMin(p, n);
        useEntry(e);
        if (writeBack)
            coloring.paletteInfo = e;
    } else if (p > 0) {
        // Below the main branches a topic leaves its parent's colours only when it has a palette
        // info of its own.
        useEntry(qMin(p, n));
    } else {
        // No fill or border is set here. A negative info is cleaned to 0, so the topic goes on
        // following its parent.
        coloring.useParentColors = true;
        if (writeBack)
            coloring.paletteInfo = 0;
    }
    return coloring;
}

// ---- the built-in schemes ----

namespace {

Color hex(quint32 rgb) {
    return Color::fromRgbHex(rgb);
}
Color material(const char *name) {
    return materialColor(QLatin1String(name));
}

// Returns a palette without entries; the caller adds fills and borders, and until there are fills
// nodeColoring sets only the text.
std::shared_ptr<PalletizedColorScheme> palette(const char *key, bool levelBased, const Color &background,
                                               const Color &text) {
    auto scheme = std::make_shared<PalletizedColorScheme>();
    scheme->setColorSchemeKeyName(QLatin1String(key));
    scheme->setIsLevelBased(levelBased);
    scheme->setBackgroundColor(background);
    scheme->setFontColor(text);
    return scheme;
}

std::shared_ptr<SimpleColorScheme> single(const char *key, const Color &fill, const Color &stroke,
                                          const Color &background, const Color &text) {
    auto scheme = std::make_shared<SimpleColorScheme>();
    scheme->setColorSchemeKeyName(QLatin1String(key));
    scheme->setFillColor(fill);
    scheme->setStrokeColor(stroke);
    scheme->setBackgroundColor(background);
    scheme->setFontColor(text);
    return scheme;
}

QList<Color> reducedOf(const QList<Color> &colors) {
    QList<Color> out;
    for (const Color &c : colors)
        out << QmColorScheme::getReducedLuminanceStrokeColor(c);
    return out;
}

// Runs the fills through a scratch palette, so a dark scheme can get the very borders that its
// light partner derives for itself.
QList<Color> derivedBorders(const QList<Color> &fills) {
    PalletizedColorScheme scratch;
    scratch.fillColors() = fills;
    scratch.deriveStrokeColorsFromFillColors();
    return scratch.strokeColors();
}

} // namespace

// Each call builds new scheme objects, so the cycle position of a palette is not shared between
// two lists. The order of the appends is the order of the result.
QList<std::shared_ptr<QmColorScheme>> createBuiltInColorSchemes() {
    const Color white = normalizedWhiteColor();
    const Color black = matteBlack();
    const Color lightText = matteWhite();
    QList<std::shared_ptr<QmColorScheme>> schemes;

    const QList<Color> brightFills{hex(0xC1CCFF), hex(0xFFC0B4), hex(0xFFD595), material("Yellow150"),
                                   hex(0xACFF97), hex(0xB9F1FF), hex(0xE3B9FF), hex(0xFFC1E0)};
    const QList<Color> brightBorders{hex(0x0033FF), hex(0xFF0000), hex(0xFF9900), material("Yellow700"),
                                     hex(0x33FF00), hex(0x00CCFF), hex(0x9900FF), hex(0xFF80C0)};
    auto bright = palette("bright-palette", false, white, black);
    bright->fillColors() = brightFills;
    bright->strokeColors() = brightBorders;
    schemes << bright;

    auto brightDark = palette("bright-palette.dark", false, black, lightText);
    brightDark->strokeColors() = brightBorders;
    // The fills are the borders at half lightness, entry by entry, so both lists have the same
    // length and hue order.
    brightDark->fillColors() = reducedOf(brightBorders);
    // Has to follow the line above, which would overwrite it. Index 0 is the entry for central
    // topics without a palette info.
    brightDark->fillColors()[0] = hex(0x177AE9);
    schemes << brightDark;

    auto colorsOnBlack = palette("colors-on-black", false, black, lightText);
    colorsOnBlack->strokeColors() = brightBorders;
    // Fills in the background colour still need one item per border, since the palette's size is
    // counted from the fills.
    colorsOnBlack->fillColors() = QList<Color>(brightBorders.size(), matteBlack());
    schemes << colorsOnBlack;

    const QList<Color> softBorders{hex(0x556FFF), hex(0xFF5555), hex(0xFFBB55), material("Yellow600"),
                                   hex(0x66FF40), hex(0x66C6FF), hex(0xBB55FF), hex(0xFF95CA)};
    auto soft = palette("soft-palette", false, white, black);
    soft->fillColors() = {hex(0xDFE4FF), hex(0xFFDFDF), hex(0xFFEED5), material("Yellow100"),
                          hex(0xE6FFDF), hex(0xDFF9FF), hex(0xF4E6FF), hex(0xFFE6F2)};
    soft->strokeColors() = softBorders;
    schemes << soft;

    auto softDark = palette("soft-palette.dark", false, black, lightText);
    softDark->strokeColors() = softBorders;
    softDark->setFillColorsToClearColors();
    schemes << softDark;

    const QList<Color> pastelFills{hex(0xE3C8AE), hex(0xF3B1BF), hex(0xEBBC4A), hex(0xDFD04F), hex(0x9EC6AE),
                                   hex(0x82B0C7), hex(0xC8B4DE), hex(0xDEA0DE), hex(0xD8B8C2)};
    const QList<Color> pastelBorders = derivedBorders(pastelFills);
    auto pastel = palette("pastel-palette", false, hex(0xFFF7E4), black);
    pastel->fillColors() = pastelFills;
    pastel->deriveStrokeColorsFromFillColors();
    schemes << pastel;

    auto pastelDark = palette("pastel-palette.dark", false, black, lightText);
    pastelDark->strokeColors() = pastelBorders;
    // The lightness is halved twice in all: a pastel fill at 0.8 gives a border at 0.4 and a dark
    // fill at 0.2.
    pastelDark->fillColors() = reducedOf(pastelBorders);
    schemes << pastelDark;

    const QList<Color> goldFills{hex(0xFDF4AC), hex(0xF3E786), hex(0xF7DD61), hex(0xF1CF34),
                                 hex(0xE1B455), hex(0xCEA734), hex(0xC79A2D), hex(0xB59128)};
    auto gold = palette("gold-palette", false, hex(0xFEF9CB), black);
    gold->fillColors() = goldFills;
    gold->deriveStrokeColorsFromFillColors();
    schemes << gold;

    auto goldDark = palette("gold-palette.dark", false, black, lightText);
    goldDark->strokeColors() = derivedBorders(goldFills);
    goldDark->setFillColorsToClearColors();
    schemes << goldDark;

    auto gray = palette("gray-scale", true, white, black);
    // Three entries for levels 0, 1 and 2; deeper levels repeat the third. The clear fills are
    // sized from this list, so it comes first.
    gray->strokeColors() = {hex(0x404040), normalizedDarkGray(), normalizedMediumGray()};
    gray->setFillColorsToClearColors();
    schemes << gray;

    auto grayDark = palette("gray-scale.dark", true, black, lightText);
    grayDark->strokeColors() = {matteWhite(), normalizedLightGray(), normalizedMediumGray()};
    grayDark->setFillColorsToClearColors();
    schemes << grayDark;

    schemes << single("black-and-white", hex(0xFFFFFF), hex(0x000000), white, hex(0x000000));
    schemes << single("black-and-white.dark", matteBlack(), matteWhite(), black, lightText);
    schemes << single("chart-colors", material("Indigo50"), material("Indigo500"), white,
                      material("BlueGrey800"));
    schemes << single("chart-colors.dark", hex(0x2D336C), material("Indigo400"), black, material("Indigo50"));
    schemes << single("blue-steel-colors", hex(0xE9EBF8), hex(0xC8CFE9), white, hex(0x2D3773));
    schemes << single("blue-steel-colors.dark", hex(0x1D2349), hex(0x3C4997), black, hex(0xE9EBF8));

    // Five entries serve levels 0 to 4, and the fifth also serves deeper levels.
    auto spring = palette("spring-levels", true, white, black);
    spring->fillColors() = {hex(0x8CD0FF), hex(0xC5EE9A), material("Yellow150"), material("Yellow100"),
                            material("Yellow75")};
    spring->strokeColors() = {hex(0x3F8594), hex(0x62A81C), material("Yellow700"), material("Yellow700"),
                              material("Yellow700")};
    schemes << spring;

    auto springDark = palette("spring-levels.dark", true, black, lightText);
    springDark->strokeColors() = {hex(0x54A5B6), hex(0x62A81C), material("YellowA700"), material("Yellow600"),
                                  material("Yellow600")};
    springDark->setFillColorsToClearColors();
    schemes << springDark;

    auto aqua = palette("aqua-levels", true, white, black);
    aqua->fillColors() = {hex(0x307CA5), hex(0x5BB4E3), hex(0xC7E6F8), hex(0xDDEEF7), hex(0xEDF7FC)};
    aqua->strokeColors() = {hex(0x1B5072), hex(0x1986C7), hex(0x1986C7), hex(0x2C8CBF), hex(0x249AD2)};
    schemes << aqua;

    auto aquaDark = palette("aqua-levels.dark", true, black, lightText);
    aquaDark->strokeColors() = {hex(0x2599D1), hex(0x1F82B1), hex(0x1A6B93), hex(0x145778), hex(0x10445C)};
    aquaDark->fillColors() = reducedOf(aquaDark->strokeColors());
    // Levels 0 and 1 share one fill after this and differ only in their borders.
    aquaDark->fillColors()[0] = aquaDark->fillColors()[1];
    schemes << aquaDark;

    const QList<Color> strokes{
        material("Indigo500"), material("RedA700"),        material("Orange600"), material("YellowA700"),
        material("LimeA700"),  material("LightGreenA400"), material("GreenA700"), material("LightBlueA400"),
        material("BlueA700"),  material("DeepPurple300"),  material("Purple400")};
    auto materialStrokes = palette("material-strokes", false, white, black);
    materialStrokes->strokeColors() = strokes;
    materialStrokes->setFillColorsToClearColors();
    schemes << materialStrokes;
    auto materialStrokesDark = palette("material-strokes.dark", false, black, lightText);
    materialStrokesDark->strokeColors() = strokes;
    materialStrokesDark->setFillColorsToClearColors();
    schemes << materialStrokesDark;

    // Each row is a fill and its border. Both variants below use the same rows and black text and
    // differ only in key and background.
    const char *const filled[14][2] = {{"Blue200", "Blue400"},
                                       {"Red200", "Red500"},
                                       {"Orange300", "Orange500"},
                                       {"Amber200", "Amber400"},
                                       {"Yellow200", "Yellow400"},
                                       {"Lime200", "Lime400"},
                                       {"LightGreen100", "LightGreen300"},
                                       {"Green200", "Green500"},
                                       {"Teal200", "Teal400"},
                                       {"LightBlue100", "LightBlue300"},
                                       {"Indigo100", "Indigo200"},
                                       {"DeepPurple100", "DeepPurple200"},
                                       {"Purple100", "Purple200"},
                                       {"Pink100", "Pink200"}};
    for (const bool dark : {false, true}) {
        auto scheme = dark ? palette("material-filled.dark", false, black, matteBlack())
                           : palette("material-filled", false, white, black);
        // Fill and border are appended together, which keeps their indices in step for
        // nodeColoring.
        for (const auto &entry : filled) {
            scheme->fillColors() << material(entry[0]);
            scheme->strokeColors() << material(entry[1]);
        }
        schemes << scheme;
    }
    return schemes;
}

} // namespace quorvix
