/*
 * Turns the number of a style value into a picture name, an icon, a localised title or a menu of
 * choices. Constant tables hold one row per value and the row's index is the value, so lookups,
 * titles and menu tags depend on the order of the rows. A name function finds the row, its icon
 * function loads the picture of that name, and a filler tags each item with the number that
 * styleItemTag later reads back. The transparent colour has no named picture and is painted
 * instead.
 */
#include "panels/style/style_images.h"

#include <QAction>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/string_table.h"
#include "window/kit/menu_action.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

struct StyleEntry {
    const char *image;
    const char *title;
};

// N comes from the array itself, so the range check follows a table that grows or shrinks. With
// the four rows of strokeStyles, 3 gives the last row, while 4 and -1 give nullptr, which imageOf
// and titleOf turn into a null string.
template <std::size_t N> const StyleEntry *entryOf(const StyleEntry (&table)[N], int value) {
    return value >= 0 && value < int(N) ? &table[value] : nullptr;
}

// A row's position is its style value, from 0 for rounded to 11 for no border. A row put in the
// middle would renumber the rows after it, in the lookups and in the menu tags alike.
const StyleEntry nodeBorders[] = {
    {"border_round_rect_16", "node_border_style_rounded"},
    {"border_half_round_16", "node_border_style_half_round"},
    {"border_drop_rect_16", "node_border_style_drop_round_rect"},
    {"border_ellipse_16", "node_border_style_ellipse"},
    {"border_circle_16", "node_border_style_circle"},
    {"border_rectangle_16", "node_border_style_rectangle"},
    {"border_diamond_16", "node_border_style_diamond"},
    {"border_cloud_16", "node_border_style_cloud"},
    {"border_right_arrow", "node_border_style_right_arrow"},
    {"border_left_arrow", "node_border_style_left_arrow"},
    {"border_parallelogram", "node_border_style_parallelogram"},
    {"border_none_16", "node_border_style_none"},
};

// Shares pictures and titles with the topic borders but numbers them differently: the rectangle is
// 1 here and 5 in nodeBorders, so a value only makes sense with the table of its own kind.
const StyleEntry groupBorders[] = {
    {"border_round_rect_16", "node_border_style_rounded"},
    {"border_rectangle_16", "node_border_style_rectangle"},
    {"border_ellipse_16", "node_border_style_ellipse"},
    {"border_circle_16", "node_border_style_circle"},
    {"border_diamond_16", "node_border_style_diamond"},
    {"border_cloud_16", "node_border_style_cloud"},
    {"hull_16", "group_border_style_hull"},
    {"border_cloud_hull", "group_border_style_rounded_hull"},
};

// The numbering differs from lineStyles: solid is 0 here and 1 there, and line_1_16 stands for
// small dashes here but for the cable there.
const StyleEntry strokeStyles[] = {
    {"line_2_16", "rel_line_style_solid"},
    {"line_1_16", "line_style_small_dashes"},
    {"line_medium_dash", "line_style_medium_dashes"},
    {"line_large_dash", "line_style_large_dashes"},
};

const StyleEntry lineStyles[] = {
    {"line_1_16", "rel_line_style_cable"},
    {"line_2_16", "rel_line_style_solid"},
    {"line_3_16", "rel_line_style_double"},
    {"line_4_16", "rel_line_style_thin_solid"},
    {"line_5_16", "rel_line_style_wide_dash"},
    {"line_6_16", "rel_line_style_dashed_double"},
    {"line_7_16", "rel_line_style_dashed_thin"},
    {"line_tapered_16", "rel_line_style_tapered"},
    {"line_tapered_reverse_16", "rel_line_style_reverse_tapered"},
    {"line_tapered_auto_16", "rel_line_style_auto_tapered"},
};

const StyleEntry pathStyles[] = {
    {"path_bezier16", "relation_path_style_bezier"},
    {"path_ortho16", "relation_path_style_orthogonal"},
    {"path_ortho_rounded16", "relation_path_style_orthogonal_rounded"},
    {"path_straight16", "relation_path_style_straight"},
};

// Target-end picture, source-end picture, title.
struct ArrowEntry {
    const char *target;
    const char *source;
    const char *title;
};
// Rows 1 to 4 have a mirrored picture for the source end; the others name one picture for both
// ends.
const ArrowEntry arrowStyles[] = {
    {"arrow_none16", "arrow_none16", "rel_arrow_style_none"},
    {"arrow_single16", "arrow_single_rev16", "rel_arrow_style_single"},
    {"arrow_filled16", "arrow_filled_rev16", "rel_arrow_style_filled"},
    {"arrow_open16", "arrow_open_rev16", "rel_arrow_style_open"},
    {"arrow_inhibit_16", "arrow_inhibit_rev_16", "rel_arrow_style_inhibit"},
    {"circle_open_16", "circle_open_16", "rel_arrow_style_circle_open"},
    {"circle_filled_16", "circle_filled_16", "rel_arrow_style_circle_filled"},
    {"diamond_open_16", "diamond_open_16", "rel_arrow_style_diamond_open"},
    {"diamond_filled_16", "diamond_filled_16", "rel_arrow_style_diamond_filled"},
};

// Centre is value 0 and so comes first, which is why fillTextAlignmentMenu gives its own order
// instead of walking this table.
const StyleEntry alignments[] = {
    {"align_center_16", "node_style_align_center"},
    {"align_left_16", "node_style_align_left"},
    {"align_right_16", "node_style_align_right"},
};

// Call-outs have only pictures here and the two tables below only titles, so their readers check
// the range themselves instead of using entryOf.
const char *const callOuts[] = {"callout_none_16", "callout_tapered_16", "callout_line_16"};
const char *const autoNumberTitles[] = {"auto_number_style_disabled_condensed",
                                        "auto_number_style_inside_condensed",
                                        "auto_number_style_below_condensed"};
const char *const connectionTitles[] = {"relations_center_connected_condensed",
                                        "relations_baseline_connected_condensed",
                                        "relations_left_right_connected_condensed"};

QString imageOf(const StyleEntry *entry) {
    return entry ? QString::fromLatin1(entry->image) : QString();
}

QString titleOf(const StyleEntry *entry) {
    return entry ? localizedString(QString::fromLatin1(entry->title)) : QString();
}

// An empty name means the value had no row; it gives a null icon without asking the resources.
QIcon iconNamed(const QString &name) {
    return name.isEmpty() ? QIcon() : windowImage(name);
}

// The menu owns the new item. The tag is what ties the item to its value; title and picture are
// for display only.
QAction *addStyleItem(QMenu *menu, const QString &title, const QIcon &image, qint64 tag) {
    QAction *item = menu->addAction(title);
    item->setIcon(image);
    setMenuActionTag(item, tag);
    return item;
}

// The transparent colour's picture, drawn each time at the size it is shown.
class TransparentColorEngine : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        // The image gets as many pixels as the device shows in the rectangle: 16 x 16 at a ratio
        // of 2 is drawn as 32 x 32, so the diagonal stays sharp. A painter without a device counts
        // as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, transparentColorImage(rect.width(), rect.height(), ratio));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
        return QPixmap::fromImage(transparentColorImage(size.width(), size.height()));
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new TransparentColorEngine; }
    QString key() const override { return QStringLiteral("TransparentColorEngine"); }
};

} // namespace

QString nodeBorderStyleImageName(int style) {
    return imageOf(entryOf(nodeBorders, style));
}
QString groupBorderStyleImageName(int style) {
    return imageOf(entryOf(groupBorders, style));
}
QString borderStrokeStyleImageName(int style) {
    return imageOf(entryOf(strokeStyles, style));
}
QString relationLineStyleImageName(int style) {
    return imageOf(entryOf(lineStyles, style));
}
QString relationPathStyleImageName(int style) {
    return imageOf(entryOf(pathStyles, style));
}
QString textAlignmentImageName(int alignment) {
    return imageOf(entryOf(alignments, alignment));
}
QString callOutStyleImageName(int style) {
    return style >= 0 && style < int(std::size(callOuts)) ? QString::fromLatin1(callOuts[style]) : QString();
}
QString relationArrowStyleImageName(int style, bool sourceEnd) {
    if (style < 0 || style >= int(std::size(arrowStyles)))
        return QString();
    return QString::fromLatin1(sourceEnd ? arrowStyles[style].source : arrowStyles[style].target);
}

QIcon nodeBorderStyleImage(int style) {
    return iconNamed(nodeBorderStyleImageName(style));
}
QIcon groupBorderStyleImage(int style) {
    return iconNamed(groupBorderStyleImageName(style));
}
QIcon borderStrokeStyleImage(int style) {
    return iconNamed(borderStrokeStyleImageName(style));
}
QIcon relationLineStyleImage(int style) {
    return iconNamed(relationLineStyleImageName(style));
}
QIcon relationPathStyleImage(int style) {
    return iconNamed(relationPathStyleImageName(style));
}
QIcon callOutStyleImage(int style) {
    return iconNamed(callOutStyleImageName(style));
}
QIcon textAlignmentImage(int alignment) {
    return iconNamed(textAlignmentImageName(alignment));
}
QIcon relationArrowStyleImage(int style, bool sourceEnd) {
    return iconNamed(relationArrowStyleImageName(style, sourceEnd));
}
QIcon styleControlImage(const QString &name) {
    return iconNamed(name);
}

QString nodeBorderStyleTitle(int style) {
    return titleOf(entryOf(nodeBorders, style));
}
QString groupBorderStyleTitle(int style) {
    return titleOf(entryOf(groupBorders, style));
}
QString borderStrokeStyleTitle(int style) {
    return titleOf(entryOf(strokeStyles, style));
}
QString relationLineStyleTitle(int style) {
    return titleOf(entryOf(lineStyles, style));
}
QString relationPathStyleTitle(int style) {
    return titleOf(entryOf(pathStyles, style));
}
QString relationArrowStyleTitle(int style) {
    if (style < 0 || style >= int(std::size(arrowStyles)))
        return QString();
    return localizedString(QString::fromLatin1(arrowStyles[style].title));
}
QString textAlignmentTitle(int alignment) {
    return titleOf(entryOf(alignments, alignment));
}
QString autoNumberStyleShortTitle(int style) {
    if (style < 0 || style >= int(std::size(autoNumberTitles)))
        return QStringLiteral("");
    return localizedString(QString::fromLatin1(autoNumberTitles[style]));
}
QString connectionStyleShortTitle(int style) {
    if (style < 0 || style >= int(std::size(connectionTitles)))
        return QStringLiteral("");
    return localizedString(QString::fromLatin1(connectionTitles[style]));
}

namespace {

// One item for each entry of a table, tagged with its index.
template <std::size_t N> void addTableItems(QMenu *menu, const StyleEntry (&table)[N]) {
    for (int v = 0; v < int(N); ++v)
        addStyleItem(menu, titleOf(&table[v]), iconNamed(imageOf(&table[v])), v);
}

} // namespace

void fillNodeBorderStyleMenu(QMenu *menu) {
    // Clearing first lets a menu be filled again when it switches between two lists. It also
    // deletes items that only this menu holds, so pointers to earlier items must not be kept
    // across a refill.
    menu->clear();
    addTableItems(menu, nodeBorders);
}

void fillGroupBorderStyleMenu(QMenu *menu) {
    menu->clear();
    addTableItems(menu, groupBorders);
}

// Appends after whatever the menu already holds; a caller that wants only these four items has to
// clear it first.
void addBorderStrokeStyleItems(QMenu *menu) {
    addTableItems(menu, strokeStyles);
}

void fillRelationLineStyleMenu(QMenu *menu) {
    menu->clear();
    addTableItems(menu, lineStyles);
}

void fillRelationPathStyleMenu(QMenu *menu) {
    menu->clear();
    addTableItems(menu, pathStyles);
    menu->addSeparator();
    QAction *clear =
        addStyleItem(menu, localizedString(QStringLiteral("undoable_op_clear_path_customization")),
                     styleControlImage(QStringLiteral("clear_custom_path")), 3);
    // Tag 3 is also the tag of the straight path, so the item is told apart by its own command and
    // not by its number.
    setMenuAction(clear, QStringLiteral("clearPathCustomization"), 3);
}

void fillTextAlignmentMenu(QMenu *menu) {
    menu->clear();
    for (int v : {int(1), int(0), int(2)})
        addStyleItem(menu, textAlignmentTitle(v), textAlignmentImage(v), v);
}

void fillRelationArrowStyleMenu(QMenu *menu, bool targetEnd) {
    menu->clear();
    // The picture function asks for the source end, hence the negation.
    for (int v = 0; v < int(std::size(arrowStyles)); ++v)
        addStyleItem(menu, relationArrowStyleTitle(v), relationArrowStyleImage(v, !targetEnd), v);
}

qint64 styleItemTag(const QAction *item) {
    // A null item and an item without the property both give 0, which is also a real style value,
    // so 0 alone does not prove that a value was set.
    return item ? item->property(MenuActionProperty::Tag).toLongLong() : 0;
}

QImage transparentColorImage(double width, double height, double devicePixelRatio) {
    // Each side is rounded to whole pixels and kept at 1 or more, because an image with an empty
    // side is null and cannot be painted on. 16 at a ratio of 1.5 gives 24; 0.3 at a ratio of 1
    // rounds to 0 and becomes 1.
    const QSize pixels(qMax(1, qRound(width * devicePixelRatio)), qMax(1, qRound(height * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before the painter starts, painting uses logical units, so the triangle
    // below is given in width and height and not in pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath upperLeft;
    upperLeft.moveTo(0, 0);
    upperLeft.lineTo(width, 0);
    upperLeft.lineTo(0, height);
    upperLeft.closeSubpath();
    painter.fillPath(upperLeft, Qt::black);
    return image;
}

QIcon transparentColorIcon() {
    // QIcon takes ownership of the engine.
    return QIcon(new TransparentColorEngine);
}

QString autoColorTitle() {
    return QStringLiteral("Auto");
}

} // namespace quorvix
