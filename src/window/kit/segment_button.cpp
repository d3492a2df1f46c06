#include "window/kit/segment_button.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionToolButton>

#include <array>
#include <vector>

namespace quorvix {

namespace {

// The segments share their borders: rounded ends on the first and the last.
const char *const SegmentLookSheet =
    "QToolButton { border: 1px solid palette(mid); border-left-width: 0px; padding: 2px 5px;"
    " background: palette(button); }"
    "QToolButton[segment=\"first\"] { border-left-width: 1px; border-top-left-radius: 5px;"
    " border-bottom-left-radius: 5px; }"
    "QToolButton[segment=\"last\"] { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
    "QToolButton[segment=\"only\"] { border-left-width: 1px; border-radius: 5px; }"
    "QToolButton:checked, QToolButton:pressed { background: palette(midlight); }"
    "QToolButton::menu-indicator { width: 0px; image: none; }";

const char *const SegmentPositions[] = {"only", "first", "middle", "last"};

// A hidden widget carrying the sheet, with a pattern button for each position
// and enabled state, all with the colours and the direction of the segments
// they stand for: the sheet takes its colours from the palette of the button
// it styles, and from the enabled or disabled colours as the button is.
struct SegmentPatternSet {
    QPalette palette;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QPointer<QWidget> host;
    std::array<std::array<QPointer<QToolButton>, 2>, 4> buttons{};
};

std::vector<SegmentPatternSet> &segmentPatternSets() {
    static std::vector<SegmentPatternSet> sets;
    return sets;
}

void releaseSegmentPatterns() {
    for (SegmentPatternSet &set : segmentPatternSets())
        delete set.host;
    segmentPatternSets().clear();
}

int segmentPositionIndex(const QToolButton *button) {
    const QString position = button->property("segment").toString();
    for (int i = 1; i < 4; ++i)
        if (position == QLatin1String(SegmentPositions[i]))
            return i;
    return 0;
}

QToolButton *segmentPattern(const QToolButton *button) {
    std::vector<SegmentPatternSet> &sets = segmentPatternSets();
    const QPalette &palette = button->palette();
    const Qt::LayoutDirection direction = button->layoutDirection();
    SegmentPatternSet *found = nullptr;
    for (SegmentPatternSet &set : sets)
        if (set.host && set.direction == direction &&
            (set.palette.isCopyOf(palette) || set.palette == palette)) {
            found = &set;
            break;
        }
    if (!found) {
        if (sets.empty())
            qAddPostRoutine(releaseSegmentPatterns);
        // A few palettes at a time (light, dark, each direction).
        if (sets.size() >= 8) {
            delete sets.front().host;
            sets.erase(sets.begin());
        }
        SegmentPatternSet set;
        set.palette = palette;
        set.direction = direction;
        set.host = new QWidget;
        set.host->setObjectName(QStringLiteral("segmentPatterns"));
        set.host->setPalette(palette);
        set.host->setLayoutDirection(direction);
        set.host->setStyleSheet(QString::fromLatin1(SegmentLookSheet));
        sets.push_back(std::move(set));
        found = &sets.back();
    }
    const int position = segmentPositionIndex(button);
    const bool enabled = button->isEnabled();
    QPointer<QToolButton> &pattern = found->buttons[size_t(position)][enabled ? 1 : 0];
    if (!pattern) {
        pattern = new QToolButton(found->host);
        pattern->setProperty("segment", QString::fromLatin1(SegmentPositions[position]));
        pattern->setEnabled(enabled);
        pattern->ensurePolished();
    }
    // The sheet's style asks the button itself how its menu opens.
    if (pattern->popupMode() != button->popupMode())
        pattern->setPopupMode(button->popupMode());
    return pattern;
}

} // namespace

const char *SegmentButton::lookStyleSheet() {
    return SegmentLookSheet;
}

QSize SegmentButton::sizeHint() const {
    // As QToolButton measures itself, with the sheet's style over the pattern.
    ensurePolished();
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QFontMetrics metrics = fontMetrics();
    int width = 0, height = 0;
    if (option.toolButtonStyle != Qt::ToolButtonTextOnly) {
        width = option.iconSize.width();
        height = option.iconSize.height();
    }
    if (option.toolButtonStyle != Qt::ToolButtonIconOnly) {
        QSize textSize = metrics.size(Qt::TextShowMnemonic, text());
        textSize.setWidth(textSize.width() + metrics.horizontalAdvance(QLatin1Char(' ')) * 2);
        if (option.toolButtonStyle == Qt::ToolButtonTextUnderIcon) {
            height += 4 + textSize.height();
            width = std::max(width, textSize.width());
        } else if (option.toolButtonStyle == Qt::ToolButtonTextBesideIcon) {
            width += 4 + textSize.width();
            height = std::max(height, textSize.height());
        } else {
            width = textSize.width();
            height = textSize.height();
        }
    }
    option.rect.setSize(QSize(width, height));
    QToolButton *pattern = segmentPattern(this);
    QStyle *style = pattern->style();
    if (popupMode() == MenuButtonPopup)
        width += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, pattern);
    return style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(width, height), pattern);
}

void SegmentButton::drawLook(QPainter *painter, const QStyleOptionToolButton &option) {
    QToolButton *pattern = segmentPattern(this);
    pattern->style()->drawComplexControl(QStyle::CC_ToolButton, &option, painter, pattern);
}

} // namespace quorvix
