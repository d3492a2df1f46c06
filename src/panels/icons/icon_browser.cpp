/*
 * Drives the strip above an icon grid and the grid's selection, and keeps the two in step. Clicks
 * in the strip go to its current delegate, a browser controller, which pushes its editing mode and
 * delete state back. Several browsers may point at one strip, but only the one set as delegate
 * changes it, so useSharedToolbar() hands over the parts, mode and delete state on a switch. The
 * icon size choice lives in the user defaults, and a notification carries it to the other strips.
 * Selection changes made by code are held back from selectionChanged() by a counter.
 */
#include "panels/icons/icon_browser.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "model/icon_provider.h"
#include "panels/icons/collection_image_view_item.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/cached_look_buttons.h"
#include "window/kit/segmented_control.h"
#include "window/kit/window_images.h"

namespace quorvix {

// ---- toolbar strip --------------------------------------------------------

namespace {

QToolButton *makeStripToolButton(QWidget *parent, const QIcon &icon, const QString &toolTip) {
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

// Builds only the select half of the strip; the edit half waits for ensureEditToolbar(). The view
// has no parent until insertInTabView() puts it in a page, and the destructor depends on that.
IconPickerToolbarController::IconPickerToolbarController() {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("IconPickerToolbar"));
    auto *outer = new QHBoxLayout(m_view);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(0);

    m_selectToolbar = new QWidget(m_view);
    auto *select = new QHBoxLayout(m_selectToolbar);
    select->setContentsMargins(0, 0, 0, 0);
    select->setSpacing(4);
    auto *sizeLabel =
        new CachedLookLabel(localizedString(QStringLiteral("icon_size_label")), m_selectToolbar);
    sizeLabel->setLookCached(true);
    m_sizeLabel = sizeLabel;
    m_sizeSegments = new SegmentedControl(m_selectToolbar);
    // The strip is drawn again on every page switch, mostly in the same looks.
    m_sizeSegments->setLooksCached(true);
    m_sizeSegments->setSegmentCount(2);
    m_sizeSegments->setTrackingMode(SegmentedControl::TrackingSelectOne);
    m_sizeSegments->setLabel(0, QStringLiteral("a"));
    m_sizeSegments->setLabel(1, QStringLiteral("A"));
    m_sizeSegments->setToolTip(0, localizedString(QStringLiteral("icon_size_small")));
    m_sizeSegments->setToolTip(1, localizedString(QStringLiteral("icon_size_large")));
    for (int segment = 0; segment < 2; ++segment)
        if (QToolButton *button = m_sizeSegments->segmentButton(segment))
            button->setMinimumWidth(24);
    // Comes after the labels and minimum widths, so that the size takes them into account.
    m_sizeSegments->sizeToFit();
    auto *editButton =
        new CachedLookPushButton(localizedString(QStringLiteral("editor_menu_edit_group")), m_selectToolbar);
    editButton->setLookCached(true);
    m_editButton = editButton;
    m_editButton->setToolTip(localizedString(QStringLiteral("icon_picker_edit_toggle_button_hint")));
    select->addWidget(m_sizeLabel);
    select->addWidget(m_sizeSegments);
    select->addStretch(1);
    select->addWidget(m_editButton);
    // The pages hide different parts; hidden parts keep their room (the
    // stretch between them takes it anyway), so a page switch never changes
    // the strip's size and so never lays the window out again.
    for (QWidget *part : {static_cast<QWidget *>(m_sizeLabel), static_cast<QWidget *>(m_sizeSegments),
                          static_cast<QWidget *>(m_editButton)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }

    outer->addWidget(m_selectToolbar);

    // The delegate is looked up at the click, not captured, so a shared strip serves whichever
    // browser holds it at that moment.
    connect(m_editButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->toggleEditing();
    });
    connect(m_sizeSegments, &SegmentedControl::clicked, this, [this] { iconSizeSegmentsChanged(); });

    restoreLargeIconSize();
    // Keeps several strips on the same size. The strip that posted the change passes itself as the
    // object and skips it, since its segments already show the choice. The last argument is the
    // owner that the destructor uses to remove the observer.
    m_sizeObserver = NotificationCenter::defaultCenter().addObserver(
        IconSizeChangedNotification, nullptr,
        [this](const Notification &note) {
            if (note.object != this)
                restoreLargeIconSize();
        },
        this);
}

IconPickerToolbarController::~IconPickerToolbarController() {
    // The observer's callback captures this, so it must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    // Once in a page, the view belongs to its parent widget and is deleted with it; only a view
    // never placed is deleted here.
    if (m_view && !m_view->parent())
        delete m_view;
}

// Creates the edit half once, on the first switch to editing. State set earlier was only
// remembered in m_removedParts, m_deleteEnabled and m_editing, so it is applied to the new widgets
// here. For example, after removeParts(DeleteButton) the delete button starts out hidden.
void IconPickerToolbarController::ensureEditToolbar() {
    if (m_editToolbar || !m_view)
        return;
    m_editToolbar = new QWidget(m_view);
    auto *edit = new QHBoxLayout(m_editToolbar);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(4);
    m_addButton =
        makeStripToolButton(m_editToolbar, windowImage(QStringLiteral("plus_32"), QStringLiteral("plus")),
                            localizedString(QStringLiteral("image_drop_handler_add_as_icon")));
    m_deleteButton = makeStripToolButton(m_editToolbar,
                                         windowImage(QStringLiteral("ic8_48_trash"), QStringLiteral("trash")),
                                         localizedString(QStringLiteral("action_remove_icon")));
    auto *doneButton =
        new CachedLookPushButton(localizedString(QStringLiteral("done_button_title")), m_editToolbar);
    doneButton->setLookCached(true);
    m_doneButton = doneButton;
    m_doneButton->setToolTip(m_editButton->toolTip());
    edit->addWidget(m_addButton);
    edit->addWidget(m_deleteButton);
    edit->addStretch(1);
    edit->addWidget(m_doneButton);
    m_addButton->setVisible(!(m_removedParts & AddButton));
    m_deleteButton->setVisible(!(m_removedParts & DeleteButton));
    m_deleteButton->setEnabled(m_deleteEnabled);
    m_editToolbar->setVisible(m_editing);
    if (auto *outer = qobject_cast<QBoxLayout *>(m_view->layout()))
        outer->addWidget(m_editToolbar);

    connect(m_doneButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->toggleEditing();
    });
    connect(m_addButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->addIcon();
    });
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->deleteIcon();
    });
}

// The flag is kept even while the button does not exist yet; ensureEditToolbar() reads it when it
// creates the button.
void IconPickerToolbarController::setDeleteEnabled(bool enabled) {
    m_deleteEnabled = enabled;
    if (m_deleteButton)
        m_deleteButton->setEnabled(enabled);
}

// With a box layout the strip becomes the page's first item. Otherwise it only becomes a child of
// the page, and no position is set here.
void IconPickerToolbarController::insertInTabView(QWidget *page) {
    if (auto *layout = qobject_cast<QBoxLayout *>(page->layout()))
        layout->insertWidget(0, m_view);
    else
        m_view->setParent(page);
}

void IconPickerToolbarController::setEditing(bool editing) {
    if (editing == m_editing)
        return;
    // Set before ensureEditToolbar(), which takes the new half's visibility from it.
    m_editing = editing;
    if (editing)
        ensureEditToolbar();
    m_selectToolbar->setVisible(!editing);
    if (m_editToolbar)
        m_editToolbar->setVisible(editing);
}

bool IconPickerToolbarController::largeSizeIcons() const {
    return m_sizeSegments->selectedSegment() == 1;
}

void IconPickerToolbarController::restoreLargeIconSize() {
    m_sizeSegments->setSelectedSegment(
        UserDefaults::standardUserDefaults().boolForKey(IconPickerLargeIconSizeKey) ? 1 : 0);
}

void IconPickerToolbarController::iconSizeSegmentsChanged() {
    // Stored before the notification goes out, because the other strips answer it by reading the
    // default again; in the reverse order they would restore the old size.
    UserDefaults::standardUserDefaults().setBool(IconPickerLargeIconSizeKey, largeSizeIcons());
    NotificationCenter::defaultCenter().postNotification(IconSizeChangedNotification, this);
}

void IconPickerToolbarController::resetParts() {
    m_removedParts = 0;
    applyParts();
}

// Runs several part changes as one. The counter lets calls nest, with the widgets updated only
// when the outermost one ends. If a part is restored by resetParts() and removed again inside
// change, the mask ends as it began and that widget stays as it was.
void IconPickerToolbarController::changeParts(const std::function<void()> &change) {
    // Parts shown and hidden again in between are never touched: a widget
    // shown for a moment costs its polish and a layout pass.
    ++m_deferParts;
    change();
    --m_deferParts;
    applyParts();
}

void IconPickerToolbarController::applyParts() {
    if (m_deferParts)
        return;
    // isHidden() equal to the wanted visibility means the widget is in the wrong state. The null
    // test covers the add and delete buttons before the edit half exists.
    const auto show = [](QWidget *widget, bool visible) {
        // A part never shown or hidden yet still follows its parent: set it.
        if (widget &&
            (widget->isHidden() == visible || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            widget->setVisible(visible);
    };
    show(m_editButton, !(m_removedParts & EditButton));
    show(m_sizeLabel, !(m_removedParts & SizeSelector));
    show(m_sizeSegments, !(m_removedParts & SizeSelector));
    show(m_addButton, !(m_removedParts & AddButton));
    show(m_deleteButton, !(m_removedParts & DeleteButton));
}

// Removals add up over calls, as the bits are only ORed in; resetParts() is what brings parts
// back.
void IconPickerToolbarController::removeParts(int parts) {
    m_removedParts |= parts;
    applyParts();
}

// ---- browser base ---------------------------------------------------------

IconBrowserViewController::IconBrowserViewController(IconSelectorTarget *delegate, QWidget *gridParent)
    : m_delegate(delegate), m_gridParent(gridParent) {}

// The strip's delegate is cleared only while it is still this browser, since another one may have
// taken over a shared strip. Deleting the view also deletes its item, which setUpBrowser() made
// its child.
IconBrowserViewController::~IconBrowserViewController() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (ownsToolbarFocus())
        m_toolbar->setDelegate(nullptr);
    delete m_browserView.data();
}

// Creates the view, model and item and joins them. A passed item is taken over by the view; null
// gives a plain CollectionImageViewItem.
void IconBrowserViewController::setUpBrowser(IconBrowserModel::Source source, QSize itemSize, int spacing,
                                             QMargins insets, CollectionImageViewItem *item) {
    m_browserView = new IconBrowserListView(this, m_gridParent);
    // The highlight shows as a frame around pictures that fill their item;
    // pictures are decoded at the size they are drawn, so painting them
    // scales nothing.
    constexpr int padding = 2;
    // The padding comes off both sides: a 32x32 item gets 28x28 pictures, which is the box left by
    // the item's own padding of 2 and so is copied unscaled.
    m_model = new IconBrowserModel(std::move(source),
                                   itemSize.shrunkBy(QMargins(padding, padding, padding, padding)), this);
    if (!item)
        item = new CollectionImageViewItem(itemSize, m_browserView);
    else
        item->setParent(m_browserView);
    item->setPadding(padding);
    m_browserView->setItem(item);
    m_browserView->setItemSize(itemSize);
    m_browserView->setSpacing(spacing);
    m_browserView->setInsets(insets.left(), insets.top(), insets.right(), insets.bottom());
    m_browserView->setModel(m_model);
    // Passes on the user's selection changes only; selectRow() and reloadData() raise m_selecting
    // around theirs. An emptied selection arrives as row -1.
    connect(m_browserView, &IconBrowserListView::selectionChanged, this, [this] {
        if (m_selecting)
            return;
        selectionChanged(selectedRow());
    });
}

void IconBrowserViewController::insertInTabView(QWidget *page, int topOffset, int bottomOffset) {
    m_enabled = true;
    (void)topOffset;
    (void)bottomOffset;
    // Stretch 1 gives the grid the room that the strip, inserted without stretch, leaves over.
    if (auto *layout = qobject_cast<QBoxLayout *>(page->layout()))
        layout->addWidget(m_browserView, 1);
    else
        m_browserView->setParent(page);
}

// Takes ownership of the toolbar and deletes the one owned before. The old strip's delegate has to
// be cleared first, while that strip still exists. Passing the toolbar already in use changes
// nothing, not even who owns it.
void IconBrowserViewController::setToolbar(IconPickerToolbarController *toolbar) {
    if (m_toolbar == toolbar)
        return;
    if (ownsToolbarFocus())
        m_toolbar->setDelegate(nullptr);
    m_ownToolbar.reset(toolbar);
    m_toolbar = toolbar;
    if (m_toolbar) {
        m_toolbar->setDelegate(this);
        configureToolbar(m_toolbar);
    }
}

// Uses a strip owned elsewhere and drops an owned one. An inactive browser only remembers the
// pointer; the active one becomes the delegate and sets the strip up, unless it is the delegate
// already.
void IconBrowserViewController::useSharedToolbar(IconPickerToolbarController *toolbar, bool active) {
    if (m_toolbar != toolbar) {
        if (ownsToolbarFocus())
            m_toolbar->setDelegate(nullptr);
        m_ownToolbar.reset();
        m_toolbar = toolbar;
    }
    if (!toolbar || !active || toolbar->delegate() == this)
        return;
    // Must come first: updateDeleteButton() below does nothing unless this browser is the
    // delegate.
    toolbar->setDelegate(this);
    toolbar->changeParts([this, toolbar] {
        toolbar->resetParts();
        configureToolbar(toolbar);
    });
    // The strip may still show the mode of the browser that held it before. The parts are settled
    // by now, so an edit half created here starts with the right buttons.
    toolbar->setEditing(m_editing);
    updateDeleteButton();
}

bool IconBrowserViewController::ownsToolbarFocus() const {
    return m_toolbar && m_toolbar->delegate() == this;
}

void IconBrowserViewController::setEditing(bool editing) {
    m_editing = editing;
    if (ownsToolbarFocus())
        m_toolbar->setEditing(editing);
    if (m_browserView)
        m_browserView->setDragEnabled(editing);
    clearSelection();
    // Runs last so that the button follows the selection as clearSelection() leaves it.
    updateDeleteButton();
}

bool IconBrowserViewController::largeSizeIcons() const {
    return m_toolbar && m_toolbar->largeSizeIcons();
}

// Any row outside the model clears the selection: with 10 rows, both -1 and 10 do.
// selectionChanged() is not called for either outcome.
void IconBrowserViewController::selectRow(int row) {
    if (!m_browserView)
        return;
    // Nothing to clear in a grid never selected in.
    if (row < 0 && !m_browserView->existingSelectionModel()) {
        updateDeleteButton();
        return;
    }
    // A counter rather than a flag, so an inner call that ends does not lift the guard of an outer
    // one.
    ++m_selecting;
    QItemSelectionModel *selection = m_browserView->selectionModel();
    if (row < 0 || row >= m_model->rowCount()) {
        selection->clearSelection();
        // clearSelection() leaves the current index in place, so it is dropped separately;
        // NoUpdate keeps this from touching the selection.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex index = m_model->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_browserView->scrollTo(index, IconBrowserListView::PositionAtCenter);
    }
    --m_selecting;
    // The change handler was held back, so the button is brought up to date by hand.
    updateDeleteButton();
}

int IconBrowserViewController::selectedRow() const {
    if (!m_browserView)
        return -1;
    const QModelIndexList rows = m_browserView->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Call after setUpBrowser(), which creates the model. Selection changes caused by the reload are
// not reported, but the delete button still follows whatever is selected afterwards.
void IconBrowserViewController::reloadData() {
    ++m_selecting;
    m_model->reload();
    --m_selecting;
    updateDeleteButton();
}

// A browser that does not hold the strip leaves it alone; its own state is pushed when
// useSharedToolbar() makes it the delegate.
void IconBrowserViewController::updateDeleteButton() {
    if (ownsToolbarFocus())
        m_toolbar->setDeleteEnabled(selectedRow() >= 0);
}

} // namespace quorvix
