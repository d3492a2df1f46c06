// Free texts with their call-outs, and free pictures.
#include <algorithm>
#include <cmath>

#include "base/geometry_functions.h"
#include "base/path_operations.h"
#include "base/relation_path.h"
#include "layout/branch_paint_extents.h"
#include "layout/drawing_helpers.h"
#include "layout/mind_map_painter.h"
#include "model/composite_element.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "styles/qm_color_scheme.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

namespace quorvix {

// Paints the free texts and pictures held by an element and works out the area that selecting an
// element can change. paintContainedElements sends each one to paintText or paintCustomImage by
// its type. Both give up before drawing if the element is outside the painted area, or is dimmed
// while dimmed content is suppressed. paintText lets paintTextCallOut draw the box together with
// its pointer, draws the bare box itself when that returns false, and puts the words on top last.
// The rectangle helpers must stay at least as large as what these methods paint, since culling and
// selectedLookRect build on them.
void MindMapPainter::paintContainedElements(CompositeElement *element) {
    for (const ContainedElementPtr &contained : element->containedElements()) {
        if (contained->elementType() == ElementTypeText)
            paintText(static_cast<MindMapText *>(contained.get()));
        else if (contained->elementType() == ElementTypeImage)
            paintCustomImage(static_cast<MindMapImage *>(contained.get()));
    }
}

namespace {

// Where a free text may leave paint: its box and, with a call-out, the pointer
// that reaches from the box to the holder's anchor area (with its stroke and
// the tapered pointer's base).
QRectF textPaintRect(MindMapText *text) {
    const QRectF box = text->bounds();
    CompositeElement *holder = text->container();
    if (!holder || !text->style() || text->style()->callOut() == CallOutNone)
        return box;
    // This anchor area repeats the one paintTextCallOut ends its pointer at: a topic's bounds
    // grown by 5, or a 10 by 10 square around any other holder's location. Change both together,
    // or culling may drop a pointer that is still in view.
    const QPointF a = holder->location();
    const QRectF anchor = holder->elementType() == ElementTypeNode ? holder->bounds().adjusted(-5, -5, 5, 5)
                                                                   : QRectF(a.x() - 5, a.y() - 5, 10, 10);
    // The union of two rectangles also holds every straight line between them, so the pointer is
    // inside without being computed. The margin of 8 takes in the stroke, at most 2.5 wide, and
    // the tapered base, which reaches 5 to either side of its middle.
    return box.united(anchor).adjusted(-8, -8, 8, 8);
}

// The anchor line from a selected free text or picture to its holder, which the canvas shows
// while the element is moved.
QRectF anchorLineRect(ContainedElement *element) {
    CompositeElement *holder = element->container();
    // A null rectangle leaves the caller's union unchanged, so an element without a holder needs
    // no special case there.
    if (!holder)
        return QRectF();
    // Two corner points give a negative size when the holder lies to the left or above: from (100,
    // 50) to (40, 90) the width is -60. Normalizing turns that into x 40 and width 60, and the
    // margin gives a level or upright line some thickness.
    return QRectF(element->location(), holder->location()).normalized().adjusted(-2, -2, 2, 2);
}

} // namespace

// Returns a rectangle that covers both what selection adds and what it hides, so it fits the
// element's look before and after the selection changes. A null element gives a null rectangle.
// The margins follow the selection frames drawn by the paint methods and must grow with them.
QRectF MindMapPainter::selectedLookRect(MindMapElement *element) {
    if (!element)
        return QRectF();
    switch (element->elementType()) {
    case ElementTypeNode: {
        auto *node = static_cast<MindMapNode *>(element);
        // The frame (up to 3 wider in a multiple selection) and the markers selection hides.
        QRectF rect = node->bounds().adjusted(-8, -8, 8, 8);
        // Both markers may lie outside the bounds. paintCollapseMarker leaves its marker out for a
        // topic selected while designing, so deselecting the topic brings back paint in this area.
        rect = rect.united(node->getCollapseMarkerBounds()).united(node->getUnhideMarkerBounds());
        return rect.adjusted(-2, -2, 2, 2);
    }
    case ElementTypeParentRelation:
    case ElementTypeCrossLink: {
        auto *relation = static_cast<MindMapRelation *>(element);
        const double width = relation->style() ? relation->style()->lineWidth() : 3.0;
        const double halo = std::max(width + 6, 12.0) / 2 + 2;
        QRectF rect = BranchPaintExtents::relationTestRect(relation).adjusted(-halo, -halo, halo, halo);
        // A hidden topic's unhide marker is left out while its line is selected.
        if (MindMapNode *target = relation->targetNode(); target && target->isHidden())
            rect = rect.united(target->getUnhideMarkerBounds().adjusted(-2, -2, 2, 2));
        return rect;
    }
    case ElementTypeText: {
        auto *text = static_cast<MindMapText *>(element);
        return textPaintRect(text).adjusted(-4, -4, 4, 4).united(anchorLineRect(text));
    }
    case ElementTypeImage: {
        auto *image = static_cast<MindMapImage *>(element);
        // The frame in paintCustomImage reaches 3.5 outside the picture for a single selection and
        // 2.5 for a multiple one, so 6 covers both.
        return image->bounds().adjusted(-6, -6, 6, 6).united(anchorLineRect(image));
    }
    default:
        // A group's frame lies 8 outside its bounds.
        return element->bounds().adjusted(-12, -12, 12, 12);
    }
}

void MindMapPainter::paintText(MindMapText *text) {
    if (text->isEditing())
        return;
    const QRectF b = text->bounds();
    // Culling tests the box together with the pointer, because the pointer can cross the painted
    // area while the box itself lies outside it.
    if (culled(textPaintRect(text)))
        return;
    const bool dimmed = (m_searching && !text->searchMatch) || (m_autoFocus && !text->isAutoFocused());
    if (dimmed && m_suppressDimmed)
        return;
    QPainterPath box;
    box.addRoundedRect(b, 4, 4);
    TextStyle *style = text->style();
    Color fill;
    if (style) {
        OptionalColor own = style->fillColor();
        // A normalized clear colour is not copied, so fill keeps its default and the isClear tests
        // below treat the text as unfilled.
        if (own && !isNormalizedClearColor(*own))
            fill = *own;
    }
    const CallOutStyle callOut = style ? style->callOut() : CallOutNone;
    bool plain = true;
    // The call-out method returns false if there is no holder or the holder's location falls
    // within the box. The text then gets the plain box, as if it had no call-out.
    if (callOut != CallOutNone)
        plain = !paintTextCallOut(text, fill, dimmed);
    if (plain) {
        if (!fill.isClear())
            fillPath(m_painter, box, getDimmedColor(fill, dimmed).toQColor());
        const bool selected = m_designing && text->isSelected();
        // An unselected text gets an outline only while it is empty, in light gray, since nothing
        // else would show where it is. Selection uses the dark gray instead.
        if (selected || text->isEmpty()) {
            StrokeParams params;
            params.color = getDimmedColor(selected ? normalizedDarkGrayColor()
                                                   : Color::fromRgb(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0),
                                          dimmed)
                               .toQColor();
            params.width = m_mindMap->hasMultipleSelection() ? 3.0 : 1.0;
            strokePath(m_painter, box, params);
        }
    }
    if (!text->displayText().isEmpty()) {
        const QRectF tb = text->textBounds();
        drawAttributedText(m_painter, text->displayText(), text->font().value_or(StyleSheet::textFont()),
                           tb.topLeft(), tb.width(), text->displayAlignment(),
                           getDimmedColor(text->resolvedTextColor(), dimmed));
    }
}

// Draws box and pointer and returns true, or draws nothing and returns false, which leaves the box
// to paintText. The text must have a style, as it is read below without a check; paintText calls
// this only after finding a call-out in that style.
bool MindMapPainter::paintTextCallOut(MindMapText *text, const Color &fillColor, bool dimmed) {
    CompositeElement *holder = text->container();
    if (!holder)
        return false;
    const QRectF box = text->bounds();
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    const QPointF a = holder->location();
    const QPointF l = text->location();
    // The box's edges cut the plane into a 3 by 3 grid, numbered row by row, and the holder's cell
    // picks the side the pointer leaves from. With a box from (100, 50) to (200, 80) and a holder
    // at (250, 60), column 2 and row 1 give region 5, the right side. Region 4 is the box itself,
    // where no pointer is possible.
    const int column = a.x() < x ? 0 : (a.x() > x + w ? 2 : 1);
    const int row = a.y() < y ? 0 : (a.y() > y + h ? 2 : 1);
    const int region = column + 3 * row;
    if (region == 4)
        return false;
    enum Side { Top, Bottom, Left, Right } side = Top;
    switch (region) {
    case 1:
        side = Top;
        break;
    case 3:
        side = Left;
        break;
    case 5:
        side = Right;
        break;
    case 7:
        side = Bottom;
        break;
    default: {
        // From a corner cell two sides could serve, and the one the pointer would leave more
        // squarely wins; a tie goes to top or bottom. For a box from (0, 0) to (120, 30) with
        // location (60, 15) and a holder at (-30, -100), p1 is (40, 0) and p2 is (0, 10). t is 70
        // / 122 = 0.57 and lr is 110 / 114 = 0.96, so the top is chosen.
        const bool leftCorner = column == 0;
        const bool upperCorner = row == 0;
        const QPointF p1(leftCorner ? l.x() - w / 6 : l.x() + w / 6, upperCorner ? y : y + h);
        const QPointF p2(leftCorner ? x : x + w, upperCorner ? l.y() - h / 6 : l.y() + h / 6);
        const double d1 = pointsDistance(a, p1), d2 = pointsDistance(a, p2);
        const double t = d1 > 0 ? std::abs(p1.x() - a.x()) / d1 : 0;
        const double lr = d2 > 0 ? std::abs(p2.y() - a.y()) / d2 : 0;
        if (t <= lr)
            side = upperCorner ? Top : Bottom;
        else
            side = leftCorner ? Left : Right;
        break;
    }
    }
    // q is the middle of the pointer's base, a sixth of the side's length from the text's location
    // towards the holder. v is half the base along that side, signed so that q + v comes before q
    // - v when the outline runs clockwise on screen.
    QPointF q, v;
    switch (side) {
    case Top:
        q = QPointF(l.x() + sign(a.x() - l.x()) * w / 6, y);
        v = QPointF(-5, 0);
        break;
    case Bottom:
        q = QPointF(l.x() + sign(a.x() - l.x()) * w / 6, y + h);
        v = QPointF(5, 0);
        break;
    case Left:
        q = QPointF(x, l.y() + sign(a.y() - l.y()) * h / 6);
        v = QPointF(0, 5);
        break;
    case Right:
        q = QPointF(x + w, l.y() + sign(a.y() - l.y()) * h / 6);
        v = QPointF(0, -5);
        break;
    }
    QRectF g;
    if (holder->elementType() == ElementTypeNode)
        g = holder->bounds().adjusted(-5, -5, 5, 5);
    else
        g = QRectF(a.x() - 5, a.y() - 5, 10, 10);
    QPointF tip;
    const double dist = pointsDistance(q, a);
    // So close to the holder the pointer ends right at its location. This also keeps a zero
    // distance away from the division below.
    if (dist <= 20) {
        tip = a;
    } else {
        // The pointer stays 20 long even where the anchor area begins sooner. With q at (100, 0),
        // the holder at (0, 0) and an area reaching to x = 90, the tip is (80, 0), inside the
        // area. Otherwise the tip comes from where a straight line to the holder meets the area.
        const QPointF p20 = q + (a - q) * (20.0 / dist);
        if (g.contains(p20)) {
            tip = p20;
        } else {
            RelationPath straight;
            straight.setStraightLine(q, a);
            tip = straight.calcTargetArrowPosition(g).point;
        }
    }
    Color stroke, fill;
    if (!fillColor.isClear()) {
        stroke = getDimmedColor(QmColorScheme::getReducedLuminanceStrokeColor(fillColor), dimmed);
        fill = getDimmedColor(fillColor, dimmed);
    } else {
        stroke = getDimmedColor(normalizedDarkGrayColor(), dimmed);
    }
    const bool selected = m_designing && text->isSelected();
    StrokeParams params;
    params.color = stroke.toQColor();
    params.width = selected ? 2.5 : 1.0;
    if (text->style()->callOut() == CallOutTapered) {
        // Box and pointer form one closed outline, so no border line crosses the pointer's base.
        // The path starts just below the upper left corner, rounds it and goes on clockwise.
        QPainterPath path;
        path.moveTo(x, y + 3);
        quadCurveTo(path, QPointF(x + 3, y), QPointF(x, y));
        auto topRight = [&] {
            path.lineTo(x + w - 3, y);
            quadCurveTo(path, QPointF(x + w, y + 3), QPointF(x + w, y));
        };
        auto bottomRight = [&] {
            path.lineTo(x + w, y + h - 3);
            quadCurveTo(path, QPointF(x + w - 3, y + h), QPointF(x + w, y + h));
        };
        auto bottomLeft = [&] {
            path.lineTo(x + 3, y + h);
            quadCurveTo(path, QPointF(x, y + h - 3), QPointF(x, y + h));
        };
        auto pointer = [&] {
            path.lineTo(q + v);
            path.lineTo(tip);
            path.lineTo(q - v);
        };
        // The pointer is inserted just before the corner that ends its side, which keeps the
        // outline free of crossings. For the left side it comes last, and closing the path draws
        // the rest of that edge.
        switch (side) {
        case Top:
            pointer();
            topRight();
            bottomRight();
            bottomLeft();
            break;
        case Right:
            topRight();
            pointer();
            bottomRight();
            bottomLeft();
            break;
        case Bottom:
            topRight();
            bottomRight();
            pointer();
            bottomLeft();
            break;
        case Left:
            topRight();
            bottomRight();
            bottomLeft();
            pointer();
            break;
        }
        path.closeSubpath();
        if (!fill.isClear())
            fillPath(m_painter, path, fill.toQColor());
        strokePath(m_painter, path, params);
    } else {
        // The plain pointer is drawn before the box, so a filled box covers the half of the round
        // cap that reaches inside.
        QPainterPath line;
        line.moveTo(q);
        line.lineTo(tip);
        StrokeParams lineParams = params;
        lineParams.cap = Qt::RoundCap;
        strokePath(m_painter, line, lineParams);
        QPainterPath boxPath;
        boxPath.addRoundedRect(box, 4, 4);
        if (!fill.isClear())
            fillPath(m_painter, boxPath, fill.toQColor());
        if (selected)
            strokePath(m_painter, boxPath, params);
    }
    return true;
}

void MindMapPainter::paintCustomImage(MindMapImage *image) {
    const QRectF b = image->bounds();
    if (culled(b))
        return;
    // Pictures carry no search match, so a running search dims them all.
    const bool dimmed = m_searching || (m_autoFocus && !image->isAutoFocused());
    if (dimmed && m_suppressDimmed)
        return;
    const QImage &picture = image->image();
    if (!picture.isNull() && picture.width() > 0 && picture.height() > 0) {
        drawImageInRect(m_painter, picture, b, dimmed ? 0.35 : 1.0);
    } else {
        // Without a usable picture a white box with a red cross stands in for it. The cross is
        // half as wide as the box: for 80 by 60 it is a 40 by 40 square about the centre.
        QPainterPath box;
        box.addRect(b);
        const Color white = Color::fromRgb(1, 1, 1);
        fillAndStroke(box, &white, &m_toolStrokeColor, 1.0);
        const double s = b.width() / 2;
        const QRectF square(b.center().x() - s / 2, b.center().y() - s / 2, s, s);
        QPainterPath cross;
        cross.moveTo(square.topLeft());
        cross.lineTo(square.bottomRight());
        cross.moveTo(square.bottomLeft());
        cross.lineTo(square.topRight());
        StrokeParams params;
        params.color = Qt::red;
        params.width = 4;
        strokePath(m_painter, cross, params);
    }
    if (m_designing && image->isSelected()) {
        const bool multi = m_mindMap->hasMultipleSelection();
        // A single selection gets a thin frame 3 outside the picture, a multiple selection a 3
        // wide one drawn 1 outside, close against the picture.
        const double grow = multi ? 1 : 3;
        QPainterPath frame;
        frame.addRoundedRect(b.adjusted(-grow, -grow, grow, grow), 4, 4);
        fillAndStroke(frame, nullptr, &m_toolStrokeColor, multi ? 3 : 1);
    }
}

} // namespace quorvix
