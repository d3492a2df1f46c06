// Topic derived state: fonts, display text, outline numbers, date text, word
// wrapping and the size of the topic by its border shape.
#include <QFontInfo>

#include <cmath>

#include "base/node_shapes.h"
#include "base/value_set_strings.h"
#include "model/diagram_link.h"
#include "model/element_font.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"

#include "base/string_helpers.h"
#include "model/node_icon.h"
#include "model/node_text_measurer.h"
#include "model/rich_text_span_parser.h"
#include "model/style_sheet_application.h"
#include "model/word_wrap_state.h"
#include "styles/i_text_style.h"
#include "styles/node_style.h"
#include "styles/style_sheet.h"

namespace quorvix {

namespace {

// 1/sqrt(3) as the diamond sizing has always used it: rounded to single precision.
constexpr double cDiamondSlope = 0.5773502588272095;
// Padding around the content, before the border shape adds its own room.
constexpr double cContentPadding = 16;
// Gap between the picture, the text row and the date line.
constexpr double cSizingRowGap = 4;

// Whole number, halves away from zero.
qint64 roundHalfAway(double v) {
    return qint64(std::llround(v));
}

} // namespace

// ---- fonts ----------------------------------------------------------------

void MindMapNode::setFont(const std::optional<QFont> &font) {
    if (font == m_font)
        return;
    m_font = font;
    if (m_font)
        setMinSize(NodeTextMeasurer::instance().minTextSizeForFont(*m_font));
}

void MindMapNode::setStyleSheetFont(const std::optional<QFont> &font) {
    if (font == m_styleSheetFont)
        return;
    m_styleSheetFont = font;
    if (m_styleSheetFont)
        includeNodeUpdateState(NodeUpdateFont);
}

void MindMapNode::setMinSize(const QSizeF &size) {
    if (size == m_minSize)
        return;
    m_minSize = size;
    m_halfRoundArcRadius = (size.height() * 1.41 + 16) / 2;
    includeNodeUpdateState(NodeUpdateDisplayText);
}

FontStyle MindMapNode::fontEffects() const {
    return elementFontEffects(*m_style);
}

FontStyle MindMapNode::getFontStyle() const {
    return elementFontStyle(*m_style, m_font);
}

double MindMapNode::getFontSize() const {
    return elementFontSize(*m_style, m_font);
}

// ---- measuring ------------------------------------------------------------

QSizeF MindMapNode::calcTextSize(const QString &text) {
    return NodeTextMeasurer::instance().sizeForText(text, m_font.value_or(QFont()));
}

QSizeF MindMapNode::calcAttributedStringSize(const AttributedString &text, const QFont &font) {
    return NodeTextMeasurer::instance().sizeForAttributedString(text, font);
}

QSizeF MindMapNode::diagramLinkIconSize() const {
    return m_diagramLink ? m_diagramLink->icon()->size() : QSizeF(0, 0);
}

QSizeF MindMapNode::diagramLinkIconMargins() const {
    if (!m_diagramLink)
        return QSizeF(0, 0);
    const NodeIcon *icon = m_diagramLink->icon();
    return QSizeF(icon->hMargin(), icon->vMargin());
}

QSizeF MindMapNode::calculateTextContentSize() const {
    double w = m_textSize.width();
    double h = m_textSize.height();
    MindMap *map = mindMap();
    if (map && map->autoNumberStyle() == AutoNumberInside && m_autoNumberIconSize.width() > 0) {
        w += m_autoNumberIconSize.width() + 5;
        h = qMax(h, m_autoNumberIconSize.height());
    }
    if (showCheckbox()) {
        w += 23;
        h = qMax(h, 16.0);
    }
    if (m_icon) {
        w += m_icon->size().width() + 5;
        h = qMax(h, m_icon->size().height());
    }
    if (m_diagramLink) {
        const QSizeF link = diagramLinkIconSize();
        w += link.width() + 5;
        h = qMax(h, link.height());
    }
    if (hasVoiceMemo()) {
        w += 21;
        h = qMax(h, 16.0);
    }
    return QSizeF(w, h);
}

bool MindMapNode::hasTextAdornments() const {
    if (m_icon || hasVoiceMemo() || showCheckbox() || m_diagramLink)
        return true;
    MindMap *map = mindMap();
    return map && map->autoNumberStyle() == AutoNumberInside && m_autoNumberIconSize.width() > 0;
}

bool MindMapNode::isTextCollapsed() const {
    return m_embeddedImage && m_text.isEmpty() && !hasTextAdornments();
}

bool MindMapNode::showsOnlyDate() const {
    return !m_embeddedImage && m_text.isEmpty() && !hasTextAdornments();
}

// ---- validation -----------------------------------------------------------

void MindMapNode::validateNodeState() {
    if (m_isLoading || m_updateState == 0 || m_validatingState)
        return;
    m_validatingState = true;
    MindMap *map = mindMap();
    // A topic that only moved gets the same size again; the map then hears of a
    // move, not of a change of bounds.
    const bool onlyMoved = m_onlyMoved && m_updateState == NodeUpdateSize;
    const QSizeF sizeBefore = m_size;
    const QSizeF requiredBefore = m_requiredSize;
    const QSizeF textSizeBefore = m_textSize;
    const quint64 borderBefore = m_borderStyle;
    const bool onlyText = m_updateState == NodeUpdateDisplayText;
    // An outline number that is not shown (a child joined or left the topic's branch).
    const bool onlyHiddenNumber =
        m_updateState == NodeUpdateOutlineNumber && map && map->autoNumberStyle() == AutoNumberOff;
    m_onlyMoved = false;

    // 1. Style-sheet defaults: colours, level and the font of the level.
    if ((m_updateState & NodeUpdateStyleSheetDefaults) && map && map->styleSheet())
        applyDefaultNodeStyle(map->styleSheet().get(), this);

    // 2. Font: the style sheet's font, or the style's own font derived from it.
    if (m_updateState & NodeUpdateFont) {
        if (m_styleSheetFont) {
            std::optional<QFont> font = m_styleSheetFont;
            if (m_style->isPropDefined(NodeStyle::FontBit))
                font = getDerivedFont(*m_styleSheetFont, m_style->fontStyle(), m_style->fontSize());
            if (font)
                setFont(font);
        }
        setUpdateState(m_updateState | NodeUpdateDisplayText);
    }

    // 3. Display text, refilled in place, and its measured size.
    if (m_updateState & NodeUpdateDisplayText) {
        if (m_text.isEmpty()) {
            m_displayText = AttributedString();
            m_textSize = m_minSize; // the caret's line
        } else {
            const QFont font = m_font.value_or(QFont());
            const QString shown = textBoundedForDisplay(m_text);
            switch (m_textFormat) {
            case TextFormatMarkdown:
                m_displayText =
                    MarkdownSpanParser::markdownToAttributedString(shown, font, fontEffects(), textColor());
                break;
            case TextFormatPlain:
                m_displayText =
                    MarkdownSpanParser::plainTextAsAttributedString(shown, font, fontEffects(), textColor());
                break;
            case TextFormatRich:
                m_displayText =
                    RichTextSpanParser::markupToAttributedString(shown, font, fontEffects(), textColor());
                break;
            default:
                break; // an unknown format keeps what was shown
            }
            m_displayTextAlignment = textAlignmentToQtAlignment(m_style->alignment());
            const QSizeF measured = calcAttributedStringSize(m_displayText, font);
            m_textSize = QSizeF(qMax(measured.width(), m_minSize.width()),
                                qMax(measured.height(), m_minSize.height()));
        }
        setUpdateState(m_updateState | NodeUpdateSize);
    }

    // 4. A picture or a date replaces the empty text line.
    if ((m_embeddedImage || hasDate()) && m_text.isEmpty() && !isEditing())
        m_textSize = QSizeF(0, 0);

    // 5. Outline number.
    doValidateAutoNumberPath();

    // 6. The text row.
    const QSizeF content = calculateTextContentSize();
    double w = content.width();
    double h = content.height();

    // 7. The picture above the text row.
    if (m_embeddedImage) {
        const QSizeF picture = m_embeddedImage->size();
        if (!(isTextCollapsed() && !hasDate()))
            h += cSizingRowGap;
        h += picture.height();
        w = qMax(w, picture.width());
    }

    // 8. The border style this sizing uses.
    const quint64 borderStyle = quint64(m_style->borderStyle());
    if (borderStyle != m_borderStyle) {
        m_borderStyle = borderStyle;
        setUpdateState(m_updateState | NodeUpdateSize);
    }

    // 9. Date text.
    doValidateDateText();

    // 10. The date line below the text row.
    if (hasDate()) {
        w = qMax(w, m_dateTextSize.width());
        h += m_dateTextSize.height();
        if (!isTextCollapsed())
            h += cSizingRowGap;
    }

    // 11. The size by the border shape.
    if (m_updateState & NodeUpdateSize) {
        m_requiredSize = sizeForBorderStyle(w, h);
        QSizeF size = m_requiredSize;
        const double minWidth = m_style->minWidth();
        const double minHeight = m_style->minHeight();
        if (minWidth > 1)
            size.setWidth(qMax(size.width(), minWidth));
        if (minHeight > 1)
            size.setHeight(qMax(size.height(), minHeight));
        if (m_borderStyle == BorderCircle) {
            const double side = qMax(size.width(), size.height());
            size = QSizeF(side, side);
        }
        m_size = size;
        if (map) {
            const bool sameBox = m_size == sizeBefore && m_requiredSize == requiredBefore &&
                                 m_borderStyle == borderBefore && m_textSize == textSizeBefore;
            if (onlyMoved && m_updateState == NodeUpdateSize && sameBox)
                map->topicPlaceValidated(this);
            else if ((onlyText || onlyHiddenNumber) && sameBox)
                // Another text in a box of the same size (a new topic's first character, a word
                // replaced, the editing state): what it shows changed, the layout did not.
                map->topicDisplayValidated(this);
            else
                map->elementBoundsChanged(this);
        }
    }

    // 12. Everything pending, including what the steps requested, is done.
    m_validatingState = false;
    setUpdateState(0);
}

QSizeF MindMapNode::sizeForBorderStyle(double w, double h) {
    const double m = m_minSize.height();
    const double r = m_halfRoundArcRadius;
    const double W0 = w + cContentPadding + qMax(5.0, 0.6 * m);
    double H0 = h + cContentPadding;
    if (!(m_embeddedImage && m_text.isEmpty()))
        H0 += 0.41 * m;

    switch (m_borderStyle) {
    case BorderRoundRect:
    case BorderDropRoundRect:
        return QSizeF(W0 + 3, H0);
    case BorderHalfRound:
        return QSizeF(W0 + 2 * r / 3, H0);
    case BorderEllipse:
        return QSizeF(1.3 * W0 + 4, 1.41 * h + 16 + 0.4 * m);
    case BorderCircle: {
        const double side = std::sqrt(w * w + h * h) + 16 + 0.4 * m;
        return QSizeF(side, side);
    }
    case BorderDiamond: {
        const double D = (h + 4) / cDiamondSlope + w + 8;
        return QSizeF(D, cDiamondSlope * D + 0.4 * m);
    }
    case BorderCloud:
        return QSizeF((w + 16) * cCloudShapeWidthFactor, (h + 16) * cCloudShapeHeightFactor);
    case BorderRightArrow:
    case BorderLeftArrow:
    case BorderParallelogram: {
        double height = H0;
        if (m_style->minHeight() > 1 && m_style->minHeight() > height)
            height = m_style->minHeight();
        const double inset = height / 4;
        m_borderShapeInset = inset; // kept for the shape drawing
        return QSizeF(W0 + 2 * inset, H0);
    }
    case BorderNone: {
        MindMap *map = mindMap();
        const double baseline = map && map->connectionStyle() == ConnectionBaseline ? 1 : 0;
        return QSizeF(w + 8, h + 4 + baseline);
    }
    case BorderRectangle:
    default:
        return QSizeF(W0, H0);
    }
}

// ---- outline numbers ------------------------------------------------------

bool MindMapNode::hasAutoNumberPath() const {
    if (m_parent)
        return true;
    MindMap *map = mindMap();
    return map && map->centralThemes().size() > 1;
}

QString MindMapNode::calcAutoNumberPath() const {
    MindMap *map = mindMap();
    const bool numberRoots = map && map->centralThemes().size() > 1;
    if (!m_parent && !numberRoots)
        return QStringLiteral("");
    QList<qsizetype> numbers;
    for (const MindMapNode *node = this; node; node = node->m_parent) {
        if (!node->m_parent && !numberRoots)
            break;
        numbers.append(node->indexInParent() + 1);
    }
    QString path;
    for (qsizetype i = numbers.size() - 1; i >= 0; --i) {
        if (!path.isEmpty())
            path += QLatin1Char('.');
        path += QString::number(numbers.at(i));
    }
    return path;
}

namespace {
// Outline numbers of absurdly deep topics keep their last part only: the number
// of every topic of a chain of n topics would otherwise take n^2 characters.
constexpr qsizetype kMaxAutoNumberPathLength = 256;

QString boundedAutoNumberPath(QString path) {
    if (path.size() <= kMaxAutoNumberPathLength)
        return path;
    return QChar(0x2026) + path.right(kMaxAutoNumberPathLength - 1);
}
} // namespace

void MindMapNode::doValidateAutoNumberPath() {
    if (!(m_updateState & NodeUpdateOutlineNumber))
        return;
    MindMap *map = mindMap();
    const bool numbering = map && map->autoNumberStyle() != AutoNumberOff;
    if (hasAutoNumberPath()) {
        if (!numbering) {
            // Not shown in the topic: made only when someone asks for it.
            m_autoNumberPath = QString();
            m_autoNumberPathDeferred = true;
        } else if (m_parent && !(m_parent->m_updateState & NodeUpdateOutlineNumber) &&
                   !m_parent->m_autoNumberPathDeferred && !m_parent->m_autoNumberPath.isEmpty()) {
            // A parent whose number is up to date lends its path: no walk to the root.
            m_autoNumberPath = boundedAutoNumberPath(m_parent->m_autoNumberPath + QLatin1Char('.') +
                                                     QString::number(indexInParent() + 1));
            m_autoNumberPathDeferred = false;
        } else {
            m_autoNumberPath = boundedAutoNumberPath(calcAutoNumberPath());
            m_autoNumberPathDeferred = false;
        }
        m_autoNumberTextSize =
            numbering
                ? NodeTextMeasurer::instance().sizeForText(m_autoNumberPath, StyleSheet::autoNumberFont())
                : QSizeF(0, 0);
        m_autoNumberIconSize.setWidth(m_autoNumberTextSize.width() + 2);
    } else {
        m_autoNumberPath = QStringLiteral("");
        m_autoNumberPathDeferred = false;
        m_autoNumberTextSize = QSizeF(0, 0);
        m_autoNumberIconSize.setWidth(0);
    }
    derivedTextValidated(NodeUpdateOutlineNumber);
}

void MindMapNode::derivedTextValidated(quint64 bit) {
    setUpdateState(m_updateState & ~bit);
    if (m_validatingState)
        setUpdateState(m_updateState | NodeUpdateSize);
    else
        includeNodeUpdateState(NodeUpdateSize);
}

const QString &MindMapNode::validatedAutoNumberPath() {
    if ((m_updateState & NodeUpdateOutlineNumber) && !m_validatingState)
        doValidateAutoNumberPath();
    if (m_autoNumberPathDeferred) {
        m_autoNumberPath = boundedAutoNumberPath(calcAutoNumberPath());
        m_autoNumberPathDeferred = false;
    }
    return m_autoNumberPath;
}

// ---- date text ------------------------------------------------------------

void MindMapNode::doValidateDateText() {
    if (!(m_updateState & NodeUpdateDateText))
        return;
    if (hasDate()) {
        m_dateText = sharedDateFormatter().stringFromDate(m_date);
        const QSizeF text =
            NodeTextMeasurer::instance().sizeForText(m_dateText, StyleSheet::autoNumberFont());
        // A square calendar icon as high as the text, a gap, the text.
        m_dateTextSize = QSizeF(text.width() + 4 + text.height(), text.height());
    } else {
        m_dateText = QStringLiteral("");
        m_dateTextSize = QSizeF(0, 0);
    }
    derivedTextValidated(NodeUpdateDateText);
}

const QString &MindMapNode::validatedDateText() {
    if ((m_updateState & NodeUpdateDateText) && !m_validatingState)
        doValidateDateText();
    return m_dateText;
}

// ---- word wrapping --------------------------------------------------------

void MindMapNode::applyWrappedText(const QString &text) {
    setText(text, m_textFormat);
}

void MindMapNode::wordWrappingStarted() {
    m_wrapState = std::make_unique<WordWrapState>(this);
}

void MindMapNode::wordWrappingEnded() {
    m_wrapState.reset();
}

void MindMapNode::setWrapWidth(qint64 width) {
    if (m_wrapState)
        m_wrapState->setWrapWidth(width);
}

qint64 MindMapNode::maxWrapWidth() const {
    return m_wrapState ? m_wrapState->maxWrapWith() : roundHalfAway(m_textSize.width());
}

qint64 MindMapNode::minWrapWidth() const {
    return m_wrapState ? m_wrapState->minWrapWith() : roundHalfAway(m_textSize.width());
}

void MindMapNode::applyDefaultWrap(bool force) {
    validateNodeState();
    if (m_textSize.height() == 0 || m_text.isEmpty())
        return;
    const bool hasSpace = m_text.contains(QLatin1Char(' '));
    const bool hasBreak = m_text.contains(QLatin1Char('\n'));
    if (force ? !(hasSpace || hasBreak)
              : !(hasSpace && m_textSize.width() > 10 * m_textSize.height() && !hasBreak))
        return;
    WordWrapState state(this);
    double ratio;
    double base;
    if (force) {
        ratio = double(state.maxWrapWith()) / qMax(m_minSize.height(), 6.0);
        base = double(state.maxWrapWith());
    } else {
        ratio = m_textSize.width() / m_textSize.height();
        base = m_textSize.width();
    }
    const qint64 n = roundHalfAway(ratio);
    const double factor = 1.2 / double(n / 30 + 2);
    state.setWrapWidth(roundHalfAway(factor * base));
}

} // namespace quorvix
