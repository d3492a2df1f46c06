#pragma once

#include "base/color.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quorvix {

// What a colour scheme gives one topic. The map applies it: when `setsColors`
// the topic's scheme fill and border become fill/stroke; when
// `useParentColors` they (and the text colour) become the parent topic's
// effective colours instead; the scheme text colour is always `text`;
// `paletteInfo`, when present, is written back to the topic.
struct NodeColoring {
    Color text;
    bool setsText = false;
    bool setsColors = false;
    Color fill;
    Color stroke;
    bool useParentColors = false;
    std::optional<qint64> paletteInfo;
};

// Gives topics their default fill, border and text colours and the map its background.
class QmColorScheme {
public:
    QmColorScheme();
    virtual ~QmColorScheme() = default;
    QmColorScheme(const QmColorScheme &) = delete;
    QmColorScheme &operator=(const QmColorScheme &) = delete;

    // The registry key; empty for schemes that are not registered.
    QString colorSchemeKeyName() const { return m_keyName; }
    void setColorSchemeKeyName(const QString &key) { m_keyName = key; }

    // The colours for a topic at `level` whose palette info is `paletteInfo`;
    // `siblingPaletteInfos` are the palette infos of the parent's children
    // (the topic's siblings and the topic itself), used by main branches.
    virtual NodeColoring nodeColoring(qint64 level, qint64 paletteInfo,
                                      const QList<qint64> &siblingPaletteInfos);
    virtual void beforeApplyingToDiagram() {}
    virtual int paletteCount() const { return 1; }
    virtual bool isPalettized() const { return false; }
    virtual Color fillColorAtIndex(int index) const;
    virtual Color strokeColorAtIndex(int index) const;

    Color fontColor() const { return m_fontColor; }
    void setFontColor(const Color &color) { m_fontColor = color; }
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color) { m_backgroundColor = color; }
    bool isLevelBased() const { return m_isLevelBased; }
    void setIsLevelBased(bool levelBased) { m_isLevelBased = levelBased; }

    // The border colour that goes with a fill colour: half its lightness,
    // near-white counting as white.
    static Color getReducedLuminanceStrokeColor(const Color &color);

private:
    QString m_keyName;
    bool m_isLevelBased = false;
    Color m_fontColor;
    Color m_backgroundColor;
};

// One fill and one border colour for every topic.
class SimpleColorScheme : public QmColorScheme {
public:
    NodeColoring nodeColoring(qint64 level, qint64 paletteInfo,
                              const QList<qint64> &siblingPaletteInfos) override;
    int paletteCount() const override { return 1; }
    Color fillColorAtIndex(int) const override { return m_fillColor; }
    Color strokeColorAtIndex(int) const override { return m_strokeColor; }

    Color fillColor() const { return m_fillColor; }
    void setFillColor(const Color &color) { m_fillColor = color; }
    Color strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const Color &color) { m_strokeColor = color; }

private:
    Color m_fillColor, m_strokeColor;
};

// A palette of fill/border pairs, handed out by level or by main branch.
class PalletizedColorScheme : public QmColorScheme {
public:
    NodeColoring nodeColoring(qint64 level, qint64 paletteInfo,
                              const QList<qint64> &siblingPaletteInfos) override;
    void beforeApplyingToDiagram() override { m_lastColor = 0; }
    int paletteCount() const override { return int(m_fillColors.size()); }
    bool isPalettized() const override { return true; }
    Color fillColorAtIndex(int index) const override { return m_fillColors.value(index); }
    Color strokeColorAtIndex(int index) const override { return m_strokeColors.value(index); }

    QList<Color> &fillColors() { return m_fillColors; }
    QList<Color> &strokeColors() { return m_strokeColors; }
    const QList<Color> &fillColors() const { return m_fillColors; }
    const QList<Color> &strokeColors() const { return m_strokeColors; }
    void deriveStrokeColorsFromFillColors();
    void setFillColorsToClearColors();

    // Cycles 1, 2, …, n − 1, 1, … (index 0 belongs to central themes).
    qint64 getNextPaletteColor();
    // The lowest list index from 1 not named by any of the palette infos, else the next cyclic one.
    qint64 getFirstUnusedPaletteColor(const QList<qint64> &siblingPaletteInfos);

private:
    QList<Color> m_fillColors, m_strokeColors;
    qint64 m_lastColor = 0;
};

// The 25 built-in schemes in registration order.
QList<std::shared_ptr<QmColorScheme>> createBuiltInColorSchemes();

} // namespace quorvix
