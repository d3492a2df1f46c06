/*
 * Builds the drop-down menus for stroke width, line and border style, text alignment, arrows, path
 * style and palette, and acts on the item clicked. The styling menus share a base that sends one
 * named command through ActionRouter, with the chosen value carried in the item's data. Those
 * whose list depends on the focused element ask a StylingMapSource for the map and swap their
 * items just before showing. The palette menus follow the map's style sheet instead: they rebuild
 * at drop-down when the sheet was replaced or marked stale, and a pick goes straight to the map.
 */
#include "panels/style/element_styling_menu.h"

#include <QAction>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include "model/mind_map.h"
#include "model/mind_map_element.h"
#include "panels/style/style_images.h"
#include "platform/string_table.h"
#include "styles/qm_color_scheme.h"
#include "styles/style_notifications.h"
#include "styles/style_sheet.h"
#include "window/kit/action_router.h"
#include "window/kit/menu_action.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

namespace {

// Marks the items a styling menu sends its own command for.
constexpr const char *HookedItem = "quorvixStylingItem";

// Falls back to ElementTypeNone at whichever step is missing: no source, no map or nothing
// focused. Callers therefore need a sensible answer for that type too.
ElementType focusedType(const StylingMapSource &source) {
    MindMap *map = source ? source() : nullptr;
    MindMapElement *element = map ? map->focusedElement() : nullptr;
    return element ? element->elementType() : ElementTypeNone;
}

// A width of 0 becomes the "no border" entry. The relation list starts at 1, so it offers no such
// entry.
const double nodeBorderWidths[] = {0, 0.25, 0.5, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 7};
const double groupBorderWidths[] = {0, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const double relationLineWidths[] = {1, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// The palette entry's preview, drawn when it is shown.
class PalettePreviewEngine : public QIconEngine {
public:
    // Keeps copies of the two colours, so the preview does not follow later changes of the scheme;
    // the menu has to be rebuilt for that.
    PalettePreviewEngine(QColor fill, QColor stroke) : m_fill(fill), m_stroke(stroke) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The picture is laid out on a 16 by 16 grid and stretched to the rectangle: at 32 pixels
        // wide the scale is 2. The pen is 2 units wide around an outline inset by 1, so the stroke
        // covers units 0 to 2 and just reaches the edge without being cut off.
        const double scale = rect.width() / 16.0;
        // Moving comes before scaling, because the offset is in the painter's own units and would
        // otherwise be multiplied by the scale.
        painter->translate(rect.topLeft());
        painter->scale(scale, rect.height() / 16.0);
        QPainterPath path;
        path.addRoundedRect(QRectF(1, 1, 14, 14), 2, 2);
        painter->fillPath(path, m_fill);
        painter->setPen(QPen(m_stroke, 2));
        painter->drawPath(path);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap has undefined contents, and the rounded corners are never painted over.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // The caller owns the copy; QIcon asks for one when it detaches.
    QIconEngine *clone() const override { return new PalettePreviewEngine(m_fill, m_stroke); }
    QString key() const override { return QStringLiteral("PalettePreviewEngine"); }

private:
    QColor m_fill, m_stroke;
};

} // namespace

// The source looks up the active map anew at each call, so a menu follows a change of map. The
// guarded pointer lets the source outlive the window: it then answers null.
StylingMapSource windowMapSource(EditorWindowController *window) {
    QPointer<EditorWindowController> guard(window);
    return [guard]() -> MindMap * { return guard ? guard->getActiveMindMap() : nullptr; };
}

// ---- ElementStylingMenu ---------------------------------------------------------------------

ElementStylingMenu::ElementStylingMenu(const QString &action, QWidget *parent)
    : QMenu(parent), m_action(action) {
    // Runs before the menu appears, so a subclass can still exchange its items for the element
    // focused at that moment.
    connect(this, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(); });
    connect(this, &QMenu::triggered, this, &ElementStylingMenu::itemTriggered);
}

// Has to be called from a subclass constructor: during the base constructor a virtual call would
// not reach the subclass's defineItems().
void ElementStylingMenu::setupMenuItems() {
    defineItems();
    hookActionToItems();
}

// Claims the items that have no command of their own. Separators and items with their own action
// name are left alone, and items already claimed are skipped, so calling this again after a refill
// touches only the new ones.
void ElementStylingMenu::hookActionToItems() {
    for (QAction *item : actions()) {
        if (item->isSeparator() || !menuActionName(item).isEmpty() || item->property(HookedItem).toBool())
            continue;
        item->setProperty(HookedItem, true);
        item->setData(QVariant::fromValue<qint64>(styleItemTag(item)));
    }
}

// A claimed item sends the menu's command; an item with its own action name sends that one with
// its own tag; anything else does nothing. The router is looked up from the parent widget, or from
// the menu itself when it has no parent.
void ElementStylingMenu::itemTriggered(QAction *item) {
    const QWidget *anchor = parentWidget() ? parentWidget() : this;
    if (item->property(HookedItem).toBool()) {
        menuItemClicked(item);
    } else if (const QString own = menuActionName(item); !own.isEmpty()) {
        if (ActionRouter *router = ActionRouter::routerForWidget(anchor))
            router->sendAction(own, menuActionTag(item), item);
    }
}

void ElementStylingMenu::menuItemClicked(QAction *item) {
    if (!item || !item->property(HookedItem).toBool() || m_action.isEmpty())
        return;
    const QWidget *anchor = parentWidget() ? parentWidget() : this;
    // The tag argument is 0 because the value travels in the data of the item, which is passed
    // along as the sender.
    if (ActionRouter *router = ActionRouter::routerForWidget(anchor))
        router->sendAction(m_action, 0, item);
}

// ---- StrokeWidthMenu ------------------------------------------------------------------------

StrokeWidthMenu::StrokeWidthMenu(StylingMapSource map, QWidget *parent)
    : ElementStylingMenu(QStringLiteral("changeStrokeWidth"), parent), m_map(std::move(map)) {
    // The list loaded here and the type recorded next must agree, since menuNeedsUpdate() compares
    // only the type to decide whether to rebuild.
    loadNodeBorderWidths();
    m_strokeWidthType = NodeBorderWidths;
}

// Appends without clearing, so a caller replacing a list clears first. Titles have two decimals:
// 1.5 reads "1.50".
void StrokeWidthMenu::loadStrokeWidths(const double *widths, int count) {
    for (int i = 0; i < count; ++i) {
        const double width = widths[i];
        const QString title = width == 0 ? localizedString(QStringLiteral("border_width_no_border"))
                                         : leftToRightMark + QString::asprintf("%.2f", width);
        QAction *item = addAction(title);
        // The items are marked here rather than by hookActionToItems(), which would overwrite the
        // data with an integer tag; a width such as 0.25 needs a double.
        item->setProperty(HookedItem, true);
        // Going through float rounds to single precision. The listed widths are multiples of 0.25
        // and come out unchanged.
        item->setData(QVariant::fromValue<double>(double(float(width))));
    }
}

void StrokeWidthMenu::loadNodeBorderWidths() {
    loadStrokeWidths(nodeBorderWidths, int(std::size(nodeBorderWidths)));
}

void StrokeWidthMenu::loadGroupBorderWidths() {
    loadStrokeWidths(groupBorderWidths, int(std::size(groupBorderWidths)));
}

void StrokeWidthMenu::loadRelationLineWidths() {
    loadStrokeWidths(relationLineWidths, int(std::size(relationLineWidths)));
}

// Starts from the list already shown, so with nothing focused, or an element of another kind, the
// menu stays as it was. Moving from a node to a cross link, for example, changes the type, clears
// the 12 node widths and loads the 14 relation widths.
void StrokeWidthMenu::menuNeedsUpdate() {
    WidthType type = m_strokeWidthType;
    switch (focusedType(m_map)) {
    case ElementTypeNode:
        type = NodeBorderWidths;
        break;
    case ElementTypeCrossLink:
    case ElementTypeParentRelation:
        type = RelationLineWidths;
        break;
    case ElementTypeGroup:
        type = GroupBorderWidths;
        break;
    default:
        break;
    }
    if (type == m_strokeWidthType)
        return;
    m_strokeWidthType = type;
    clear();
    if (type == NodeBorderWidths)
        loadNodeBorderWidths();
    else if (type == GroupBorderWidths)
        loadGroupBorderWidths();
    else
        loadRelationLineWidths();
}

// ---- TwoListStylingMenu ----------------------------------------------------------------------

TwoListStylingMenu::TwoListStylingMenu(const QString &action, StylingMapSource map,
                                       bool (*firstFor)(ElementType type), Fill fillFirst, Fill fillSecond,
                                       QWidget *parent)
    : ElementStylingMenu(action, parent), m_map(std::move(map)), m_firstFor(firstFor), m_fillFirst(fillFirst),
      m_fillSecond(fillSecond) {
    // Runs in the constructor body because defineItems() needs m_fillFirst, which the initialiser
    // list has set by then.
    setupMenuItems();
}

void TwoListStylingMenu::defineItems() {
    m_fillFirst(this);
    m_showsFirst = true;
}

// Unlike the stroke width menu, this one does not keep its list when nothing is focused: the
// predicate is asked about ElementTypeNone as well. LineStyleMenu then shows its border list and
// BorderStyleMenu its node list.
void TwoListStylingMenu::menuNeedsUpdate() {
    const bool first = m_firstFor(focusedType(m_map));
    if (first == m_showsFirst)
        return;
    m_showsFirst = first;
    (first ? m_fillFirst : m_fillSecond)(this);
    // The refilled items are new and unmarked; without this a click on them would not send the
    // menu's command.
    hookActionToItems();
}

// ---- LineStyleMenu and BorderStyleMenu --------------------------------------------------------

LineStyleMenu::LineStyleMenu(StylingMapSource map, QWidget *parent)
    : TwoListStylingMenu(
          QStringLiteral("changeLineStyle"), std::move(map),
          [](ElementType type) { return type == ElementTypeCrossLink || type == ElementTypeParentRelation; },
          fillRelationLineStyleMenu,
          [](QMenu *menu) {
              // menuNeedsUpdate() does not clear the menu itself, so a fill function has to
              // replace the previous list, or the border styles would follow the relation styles.
              menu->clear();
              addBorderStrokeStyleItems(menu);
          },
          parent) {}

BorderStyleMenu::BorderStyleMenu(StylingMapSource map, QWidget *parent)
    : TwoListStylingMenu(
          QStringLiteral("changeBorderStyle"), std::move(map),
          [](ElementType type) { return type != ElementTypeGroup; }, fillNodeBorderStyleMenu,
          fillGroupBorderStyleMenu, parent) {}

// ---- the fixed lists ------------------------------------------------------------------------

TextAlignmentMenu::TextAlignmentMenu(QWidget *parent)
    : ElementStylingMenu(QStringLiteral("changeTextAlignment"), parent) {
    setupMenuItems();
}
void TextAlignmentMenu::defineItems() {
    fillTextAlignmentMenu(this);
}

SourceArrowStyleMenu::SourceArrowStyleMenu(QWidget *parent)
    : ElementStylingMenu(QStringLiteral("changeSourceArrowStyle"), parent) {
    setupMenuItems();
}
void SourceArrowStyleMenu::defineItems() {
    // One fill function serves both arrow menus; the flag is false for the source and true for the
    // target.
    fillRelationArrowStyleMenu(this, false);
}

TargetArrowStyleMenu::TargetArrowStyleMenu(QWidget *parent)
    : ElementStylingMenu(QStringLiteral("changeTargetArrowStyle"), parent) {
    setupMenuItems();
}
void TargetArrowStyleMenu::defineItems() {
    fillRelationArrowStyleMenu(this, true);
}

RelationPathStyleMenu::RelationPathStyleMenu(QWidget *parent)
    : ElementStylingMenu(QStringLiteral("changePathStyle"), parent) {
    setupMenuItems();
}
void RelationPathStyleMenu::defineItems() {
    fillRelationPathStyleMenu(this);
}

// ---- PaletteMenu -----------------------------------------------------------------------------

PaletteMenu::PaletteMenu(StylingMapSource map, const QString &title, QWidget *parent)
    : ToolbarSegmentMenu(title, parent), m_map(std::move(map)) {
    // A palette edited inside the sheet that is shown: rebuild at the next drop-down.
    m_observer = NotificationCenter::defaultCenter().addObserver(
        styleSheetChangedNotification, nullptr, [this](const Notification &note) {
            // Locking keeps the sheet alive while its address is compared. Once the sheet is gone
            // the lock gives null and the notification is ignored.
            const std::shared_ptr<StyleSheet> shown = m_styleSheet.lock();
            if (shown && note.object == static_cast<const void *>(shown.get()))
                m_stale = true;
        });
    connect(this, &QMenu::triggered, this, [this](QAction *item) {
        if (item->property(HookedItem).toBool())
            paletteMenuItemClicked(item->data().toLongLong());
    });
}

PaletteMenu::~PaletteMenu() {
    // The observer's callback captures this menu, so it must not stay registered after the menu is
    // destroyed.
    NotificationCenter::defaultCenter().removeObserver(m_observer);
}

MindMap *PaletteMenu::currentMindMap() const {
    return m_map ? m_map() : nullptr;
}

// With no map the sheet is null, which empties the menu.
void PaletteMenu::updateMenuBeforeDropDown() {
    MindMap *map = currentMindMap();
    validateColorPalette(map ? map->styleSheet() : nullptr);
}

// Rebuilds only when needed: on first use, after a stale mark, or for a different sheet. If the
// old sheet was destroyed and the new one is null, both sides compare equal as null; m_hadSheet
// tells this apart from an unchanged empty menu, so the old entries are still removed.
void PaletteMenu::validateColorPalette(const std::shared_ptr<StyleSheet> &sheet) {
    // Compared as a weak reference: a sheet made later at the same address is another sheet.
    if (m_shown && !m_stale && sheet == m_styleSheet.lock() && (sheet || !m_hadSheet))
        return;
    m_shown = true;
    m_stale = false;
    m_styleSheet = sheet;
    m_hadSheet = bool(sheet);
    clear();
    // The state above is already recorded, so an empty menu counts as up to date as well.
    if (!sheet || !sheet->colorScheme())
        return;
    const std::shared_ptr<QmColorScheme> &scheme = sheet->colorScheme();
    const QString format = localizedString(QStringLiteral("palette_color_number_fmt"));
    for (int i = 0; i < scheme->paletteCount(); ++i) {
        // Each entry starts from a fresh copy of the format, because replace() changes the string
        // in place. Titles count from 1 while tag and data count from 0: the entry for index 0
        // shows the number 1.
        QString title = format;
        title.replace(QLatin1String("%ld"), QString::number(i + 1));
        QAction *item = addAction(createPalettePreviewImage(scheme, i), title);
        item->setProperty(HookedItem, true);
        setMenuActionTag(item, qint64(i));
        item->setData(QVariant::fromValue<qint64>(i));
    }
}

QIcon PaletteMenu::createPalettePreviewImage(const std::shared_ptr<QmColorScheme> &scheme, int index) {
    if (!scheme)
        return QIcon();
    return QIcon(new PalettePreviewEngine(scheme->fillColorAtIndex(index).toQColor(),
                                          scheme->strokeColorAtIndex(index).toQColor()));
}

// The map is fetched at the click, not when the menu was filled; with no map the pick is dropped.
void ApplyPaletteIndexMenu::paletteMenuItemClicked(qint64 index) {
    if (MindMap *map = currentMindMap())
        map->applyPaletteIndex(index);
}

} // namespace quorvix
