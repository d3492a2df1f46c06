/*
 * Shows the style presets that fit a map element as a grid of pictures and answers the one the
 * user picks. pickStylePresetForElement finds the preset list and a reference style for the
 * element, has the pictures drawn, runs the window and reads the selection once it ends with
 * PickedResult. The model keeps no copy but reads the shared preset list, so each change to the
 * list has to be followed by a notice to the model. m_editMode splits the behaviour: outside it
 * selecting a preset picks it at once, inside it presets can be deleted and dragged. A drag runs
 * from beginDrag, which notes the source row, through validateDrop to acceptDrop, which moves the
 * preset.
 */
#include "panels/presets/style_presets_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "panels/icons/collection_image_view_item.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_preset.h"
#include "styles/style_presets.h"
#include "styles/text_style.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

constexpr QSize cPresetItemSize{46, 46};
constexpr int cPresetInset = 4;

} // namespace

// ---- StylePresetListModel ---------------------------------------------------------------------

int StylePresetListModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is an item, and items have no children.
    return parent.isValid() || !m_presets ? 0 : int(m_presets->presets().size());
}

QVariant StylePresetListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !m_presets || index.row() >= m_presets->presets().size())
        return QVariant();
    const std::shared_ptr<StylePreset> &preset = m_presets->presets().at(index.row());
    if (role == Qt::DecorationRole)
        return preset->image();
    return QVariant();
}

// A reset makes the view ask for all pictures again. It also clears the selection without a
// selectionChanged signal, so callers that depend on the selection refresh the buttons themselves.
void StylePresetListModel::reload() {
    beginResetModel();
    endResetModel();
}

void StylePresetListModel::removeRowAt(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    endRemoveRows();
}

// ---- StylePresetsWindow -----------------------------------------------------------------------

namespace {

// A fresh style with the element's own look, the reference of its presets' pictures.
template <class Style, class Element> std::shared_ptr<ElementStyle> styleOfElement(MindMapElement *element) {
    // The cast is unchecked: Element must be the real class of the element, which
    // presetsForElement ensures by choosing it from elementType.
    auto style = std::make_shared<Style>();
    static_cast<Element *>(element)->assignToStyle(style.get());
    return style;
}

} // namespace

StylePresets *StylePresetsWindow::presetsForElement(MindMapElement *element,
                                                    std::shared_ptr<ElementStyle> *referenceStyle) {
    std::shared_ptr<ElementStyle> reference;
    StylePresets *presets = nullptr;
    // A null element is treated as ElementTypeNone and ends in the default case, with neither
    // presets nor a reference style.
    switch (element ? element->elementType() : ElementTypeNone) {
    case ElementTypeNode:
        reference = styleOfElement<NodeStyle, MindMapNode>(element);
        presets = &NodeStylePresets::nodeStylePresets();
        break;
    case ElementTypeCrossLink:
    case ElementTypeParentRelation:
        reference = styleOfElement<RelationStyle, MindMapRelation>(element);
        presets = &RelationStylePresets::relationStylePresets();
        break;
    case ElementTypeText:
        reference = styleOfElement<TextStyle, MindMapText>(element);
        presets = &TextStylePresets::textStylePresets();
        break;
    // Groups have presets but no reference style, so their pictures are updated with a null
    // reference.
    case ElementTypeGroup:
        presets = &NodeGroupStylePresets::nodeGroupStylePresets();
        break;
    default:
        break;
    }
    if (referenceStyle)
        *referenceStyle = reference;
    return presets;
}

std::shared_ptr<StylePreset> StylePresetsWindow::pickStylePresetForElement(MindMapElement *element,
                                                                           QWidget *parent) {
    std::shared_ptr<ElementStyle> reference;
    StylePresets *presets = presetsForElement(element, &reference);
    // Elements without presets leave here, and so does a null element, before it is dereferenced
    // below.
    if (!presets)
        return nullptr;
    QPointer<QWidget> keyWindow = QApplication::activeWindow();
    StylePresetsWindow window(presets, reference, parent ? parent->window() : keyWindow.data());
    // The constructor does not draw the pictures, so this has to happen before exec.
    window.updatePresetImages();
    // The pictures stand on the map's background.
    if (MindMap *map = element->mindMap(); map && map->style()) {
        QPalette palette = window.m_collectionView->palette();
        palette.setColor(QPalette::Base, map->style()->backgroundColor().toQColor());
        window.m_collectionView->setPalette(palette);
    }
    const int result = window.exec();
    // The selection is read while the window still exists; the shared pointer keeps the preset
    // alive after the window is gone.
    std::shared_ptr<StylePreset> picked = result == PickedResult ? window.selectedPreset() : nullptr;
    window.hide();
    if (keyWindow)
        keyWindow->activateWindow();
    return picked;
}

StylePresetsWindow::StylePresetsWindow(StylePresets *presets, std::shared_ptr<ElementStyle> referenceStyle,
                                       QWidget *parent)
    : QDialog(parent), m_stylePresets(presets), m_refStyle(std::move(referenceStyle)) {
    setObjectName(QStringLiteral("stylePresetsWindow"));
    setWindowTitle(text("style_presets"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    m_collectionView = new ReorderingListView(this, cPresetInset / 2, this);
    m_collectionView->setObjectName(QStringLiteral("stylePresetsView"));
    m_model = new StylePresetListModel(presets, this);
    m_itemDelegate = new CollectionImageViewItem(cPresetItemSize, this);
    m_itemDelegate->setPadding(3);
    QListView *view = m_collectionView;
    view->setSpacing(cPresetInset / 2);
    view->setItemDelegate(m_itemDelegate);
    view->setModel(m_model);
    // Room for six by four cells: 6 * (46 + 4) + 2 * 4 + 20 = 328 pixels wide and 4 * (46 + 4) + 2
    // * 4 = 208 high. The window may still grow.
    view->setMinimumSize(6 * (cPresetItemSize.width() + cPresetInset) + 2 * cPresetInset + 20,
                         4 * (cPresetItemSize.height() + cPresetInset) + 2 * cPresetInset);
    // Has to follow setModel, which gives the view a new selection model.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StylePresetsWindow::selectionChanged);
    layout->addWidget(view, 1);

    m_editModeButton = new QToolButton(this);
    m_editModeButton->setObjectName(QStringLiteral("editModeButton"));
    m_editModeButton->setCheckable(true);
    m_editModeButton->setText(text("editor_menu_edit_group"));
    m_editModeButton->setToolTip(text("preset_browser_edit_mode_hint"));
    connect(m_editModeButton, &QToolButton::clicked, this, [this] { editModeButtonClicked(); });
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setIcon(windowImage(QStringLiteral("delete"), QStringLiteral("trash")));
    m_deleteButton->setToolTip(text("presets_browser_delete_preset"));
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { deleteButtonClicked(); });
    m_cancelButton = new QPushButton(text("cancel_button_title"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Otherwise the cancel button would become the default when focused, and Enter would cancel
    // instead of confirming.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
    m_okButton = new QPushButton(text("ok_button_title"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { okButtonClicked(); });
    layout->addLayout(dialogButtonRow(m_cancelButton, m_okButton, {m_editModeButton, m_deleteButton}));
    // Nothing is selected yet, so both delete and OK start disabled.
    updateButtonStates();
}

StylePresetsWindow::~StylePresetsWindow() = default;

void StylePresetsWindow::updatePresetImages() {
    if (!m_stylePresets)
        return;
    // Each preset stores its own picture, which the model merely hands out; the reload afterwards
    // makes the view fetch the new ones.
    for (const std::shared_ptr<StylePreset> &preset : m_stylePresets->presets())
        preset->updateImage(m_refStyle.get());
    m_model->reload();
}

int StylePresetsWindow::selectedIndex() const {
    const QModelIndexList selected = m_collectionView->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

std::shared_ptr<StylePreset> StylePresetsWindow::selectedPreset() const {
    const int row = selectedIndex();
    // The row comes from the view and the list from the presets, so the range is checked before
    // the two are combined.
    if (!m_stylePresets || row < 0 || row >= m_stylePresets->presets().size())
        return nullptr;
    return m_stylePresets->presets().at(row);
}

void StylePresetsWindow::updateButtonStates() {
    const bool selected = selectedPreset() != nullptr;
    // Delete and OK are never enabled together: one needs edit mode, the other its absence.
    m_deleteButton->setEnabled(m_editMode && selected);
    m_okButton->setEnabled(selected && !m_editMode);
}

void StylePresetsWindow::selectionChanged() {
    updateButtonStates();
    // A selection made by mouse or keyboard closes the window at once. Losing the selection also
    // arrives here, hence the check for a preset.
    if (!m_editMode && selectedPreset())
        okButtonClicked();
}

void StylePresetsWindow::okButtonClicked() {
    if (selectedPreset())
        done(PickedResult);
}

void StylePresetsWindow::cancelButtonClicked() {
    done(AbortResult);
}

void StylePresetsWindow::closeEvent(QCloseEvent *event) {
    // The close box: no preset.
    setResult(AbortResult);
    // The base handler may reject the dialog, which sets its own result code; done runs afterwards
    // so that AbortResult is what remains.
    QDialog::closeEvent(event);
    if (event->isAccepted())
        done(AbortResult);
}

void StylePresetsWindow::keyPressEvent(QKeyEvent *event) {
    // Handled here so that Escape ends with AbortResult like the cancel button, not with the base
    // class's code.
    if (event->key() == Qt::Key_Escape) {
        cancelButtonClicked();
        return;
    }
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_editMode) {
        deleteButtonClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void StylePresetsWindow::editModeButtonClicked() {
    // The click has already toggled the checkable button; setting it from m_editMode keeps the two
    // in step. Leaving edit mode with a preset selected does not pick it, since the selection does
    // not change, but it enables OK.
    m_editMode = !m_editMode;
    m_editModeButton->setChecked(m_editMode);
    m_collectionView->setDragEnabled(m_editMode);
    updateButtonStates();
}

void StylePresetsWindow::deleteButtonClicked() {
    const int row = selectedIndex();
    // The delete key reaches this without passing the button's enabled state, so all conditions
    // are checked again.
    if (!m_editMode || row < 0 || !m_stylePresets || row >= m_stylePresets->presets().size())
        return;
    m_stylePresets->deletePresetAtIndex(row);
    m_model->removeRowAt(row);
    updateButtonStates();
}

// ---- reordering -------------------------------------------------------------------------------

QMimeData *StylePresetsWindow::beginDrag(int row) {
    if (!m_editMode || row < 0 || row >= m_model->rowCount())
        return nullptr;
    // The source row travels in this member, not in the mime data, whose content is only a marker:
    // takesDrag tests for the format and does not read the bytes.
    m_dragSourceIndex = row;
    auto *data = new QMimeData;
    data->setData(DragDataType, QByteArrayLiteral("Hello"));
    return data;
}

// Finds what lies under the point: an item, or a gap given as the row it stands before. Answers
// false, leaving both outputs unset, when no item shares the point's height, as between two lines
// or in an empty list.
bool StylePresetsWindow::dropPosition(const QPoint &point, int *position, bool *onItem) const {
    const int count = m_model->rowCount();
    int before = -1;
    int beforeLeft = 0;
    int lastLeftOf = -1;
    for (int row = 0; row < count; ++row) {
        const QRect rect = m_collectionView->visualRect(m_model->index(row, 0));
        if (rect.contains(point)) {
            *position = row;
            *onItem = true;
            return true;
        }
        // Only items on the point's own line count, so a gap at a line's end is not matched with
        // an item of the next line.
        if (point.y() < rect.top() || point.y() > rect.bottom())
            continue;
        // Keeps the nearest item to the right. With items at x 0 to 45, 50 to 95 and 100 to 145, a
        // point at 97 gives before = 2 and lastLeftOf = 1, so the gap is 2.
        if (rect.left() > point.x() && (before < 0 || rect.left() < beforeLeft)) {
            before = row;
            beforeLeft = rect.left();
        } else if (rect.right() < point.x()) {
            lastLeftOf = std::max(lastLeftOf, row);
        }
    }
    // Past a line's last item there is nothing to the right, and the gap is the one after it:
    // behind row 5 the position is 6.
    if (before < 0 && lastLeftOf < 0)
        return false;
    *position = before >= 0 ? before : lastLeftOf + 1;
    *onItem = false;
    return true;
}

bool StylePresetsWindow::takesDrag(const QMimeData *data) const {
    return m_editMode && m_dragSourceIndex >= 0 && data->hasFormat(DragDataType);
}

void StylePresetsWindow::showDropTarget(const QPoint &point, int target) {
    int position = -1;
    bool onItem = false;
    // Only a preset under the point is marked; a gap or a refused drop, with a negative target,
    // passes an invalid index and so clears the mark.
    const bool onSomething = target >= 0 && dropPosition(point, &position, &onItem) && onItem;
    m_itemDelegate->setDropTarget(onSomething ? m_model->index(position, 0) : QModelIndex());
}

QPixmap StylePresetsWindow::dragPixmap(const QModelIndex &index, qreal devicePixelRatio) const {
    return CollectionImageViewItem::pictureOf(index, cPresetItemSize, devicePixelRatio);
}

int StylePresetsWindow::validateDrop(const QPoint &point, const QObject *source) const {
    // Only a drag that began in this window's own view counts, as the source row means nothing for
    // another list.
    if (source != m_collectionView || !m_editMode || m_dragSourceIndex < 0)
        return -1;
    int position = -1;
    bool onItem = false;
    if (!dropPosition(point, &position, &onItem))
        return -1;
    const int from = m_dragSourceIndex;
    // On itself, or in the gaps right before or after it, the preset stays where it is.
    if (onItem ? position == from : (position == from || position == from + 1))
        return -1;
    // The answer is a gap counted with the dragged preset still in its place. Dropped on a later
    // item it goes behind it, on an earlier one before it: from 2, item 5 gives 6 and item 0 gives
    // 0.
    return onItem && position > from ? position + 1 : position;
}

bool StylePresetsWindow::acceptDrop(const QPoint &point, const QObject *source) {
    // validateDrop reads m_dragSourceIndex, so it runs before the index is cleared. Clearing comes
    // ahead of the early return, so a refused drop ends the drag too.
    const int target = validateDrop(point, source);
    const int from = m_dragSourceIndex;
    m_dragSourceIndex = -1;
    if (target < 0 || !m_stylePresets)
        return false;
    m_stylePresets->movePresetFromIndex(from, target);
    m_model->reload();
    // The reload dropped the selection silently, so the buttons would otherwise keep their old
    // state.
    updateButtonStates();
    return true;
}

} // namespace quorvix
