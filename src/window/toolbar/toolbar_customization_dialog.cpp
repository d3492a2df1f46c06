/*
 * Lets the user compose the toolbar from two lists, the current items on the left and the allowed
 * ones on the right. Each row carries its item identifier as user data, and the order of the left
 * rows is the configuration. Adding, removing, dragging and restoring the defaults change just the
 * left list; the toolbar is untouched until accept passes the identifiers to it, so cancelling
 * discards everything.
 */
#include "window/toolbar/toolbar_customization_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/string_table.h"
#include "window/kit/toolbar_item.h"
#include "window/toolbar/qv_toolbar.h"

namespace quorvix {

namespace {

// Expects a standard identifier, which makeRow checks first: whatever is not one of the two spaces
// is titled as a separator.
QString standardItemTitle(const QString &identifier) {
    if (identifier == ToolbarItem::SpaceItemIdentifier)
        return text("toolbar_item_space");
    if (identifier == ToolbarItem::FlexibleSpaceItemIdentifier)
        return text("toolbar_item_flexible_space");
    return text("toolbar_item_separator");
}

} // namespace

ToolbarCustomizationDialog::ToolbarCustomizationDialog(QvToolbar *toolbar, QWidget *parent)
    : QDialog(parent), m_toolbar(toolbar), m_current(new QListWidget(this)),
      m_allowed(new QListWidget(this)) {
    setObjectName(QStringLiteral("toolbarCustomizationDialog"));
    setWindowTitle(text("toolbar_customization_dialog_title"));
    m_current->setObjectName(QStringLiteral("currentToolbarItems"));
    m_allowed->setObjectName(QStringLiteral("allowedToolbarItems"));
    // Rows can be dragged within the list to reorder them, and chosenIdentifiers reads the
    // resulting order.
    m_current->setDragDropMode(QAbstractItemView::InternalMove);
    m_current->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_allowed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString &identifier : toolbar->toolbarAllowedItemIdentifiers())
        m_allowed->addItem(makeRow(identifier));
    fillCurrent(toolbar->itemIdentifiers());

    auto *add = new QPushButton(text("toolbar_customization_add"), this);
    auto *remove = new QPushButton(text("toolbar_customization_remove"), this);
    auto *defaults = new QPushButton(text("toolbar_customization_default_set"), this);
    connect(add, &QPushButton::clicked, this, &ToolbarCustomizationDialog::addSelected);
    connect(remove, &QPushButton::clicked, this, &ToolbarCustomizationDialog::removeSelected);
    connect(defaults, &QPushButton::clicked, this, &ToolbarCustomizationDialog::restoreDefaults);
    // A double click selects the row first, so addSelected finds it in the selection.
    connect(m_allowed, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizationDialog::addSelected);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(text("ok_button_title"));
    buttons->button(QDialogButtonBox::Cancel)->setText(text("cancel_button_title"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ToolbarCustomizationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ToolbarCustomizationDialog::reject);

    auto *layout = new QGridLayout(this);
    auto *currentTitle = new QLabel(text("toolbar_customization_current"), this);
    auto *allowedTitle = new QLabel(text("toolbar_customization_allowed"), this);
    layout->addWidget(currentTitle, 0, 0);
    layout->addWidget(allowedTitle, 0, 2);
    // The lists span rows 1 to 3, with the two buttons between them in column 1 and the bottom row
    // left for the rest.
    layout->addWidget(m_current, 1, 0, 3, 1);
    layout->addWidget(add, 1, 1);
    layout->addWidget(remove, 2, 1, Qt::AlignTop);
    layout->addWidget(m_allowed, 1, 2, 3, 1);
    layout->addWidget(defaults, 4, 0, Qt::AlignLeft);
    layout->addWidget(buttons, 4, 2);
}

// Makes an unowned row that the caller must add to a list. Standard items get their title here
// because the toolbar's factory returns null for them.
QListWidgetItem *ToolbarCustomizationDialog::makeRow(const QString &identifier) const {
    auto *row = new QListWidgetItem;
    row->setData(Qt::UserRole, identifier);
    if (ToolbarItem::isStandardItem(identifier)) {
        row->setText(standardItemTitle(identifier));
        return row;
    }
    // The palette's copy of the item: its palette label and picture.
    if (ToolbarItem *item = m_toolbar->itemForItemIdentifier(identifier, false)) {
        row->setText(item->paletteLabel());
        if (auto *segmented = qobject_cast<SegmentedToolbarItem *>(item))
            if (!segmented->controlItem()->segments().isEmpty())
                row->setIcon(segmented->controlItem()->segments().first()->image());
        // The copy was made for its label and picture and has no parent, so it is deleted once
        // both have been read.
        delete item;
    } else {
        // The factory gave nothing, as when the toolbar's window is gone; the identifier keeps the
        // row recognisable.
        row->setText(identifier);
    }
    return row;
}

void ToolbarCustomizationDialog::fillCurrent(const QStringList &identifiers) {
    m_current->clear();
    for (const QString &identifier : identifiers)
        m_current->addItem(makeRow(identifier));
}

QStringList ToolbarCustomizationDialog::chosenIdentifiers() const {
    QStringList identifiers;
    for (int i = 0; i < m_current->count(); ++i)
        identifiers << m_current->item(i)->data(Qt::UserRole).toString();
    return identifiers;
}

void ToolbarCustomizationDialog::addSelected() {
    // Taken once before the loop, which suffices because the allowed list names each ordinary item
    // a single time.
    const QStringList chosen = chosenIdentifiers();
    for (QListWidgetItem *row : m_allowed->selectedItems()) {
        const QString identifier = row->data(Qt::UserRole).toString();
        // Items appear once; spaces and separators as often as wanted.
        if (chosen.contains(identifier) && !ToolbarItem::isStandardItem(identifier))
            continue;
        m_current->addItem(makeRow(identifier));
    }
}

void ToolbarCustomizationDialog::removeSelected() {
    // Deleting a QListWidgetItem also takes it out of its list, and selectedItems returns a
    // separate list, so the loop is not disturbed.
    qDeleteAll(m_current->selectedItems());
}

// Replaces the rows alone; the defaults are not stored before OK.
void ToolbarCustomizationDialog::restoreDefaults() {
    fillCurrent(m_toolbar->toolbarDefaultItemIdentifiers());
}

// Storing rebuilds the toolbar at once, while the dialog is still open, and then the dialog
// closes.
void ToolbarCustomizationDialog::accept() {
    m_toolbar->setItemIdentifiers(chosenIdentifiers());
    QDialog::accept();
}

} // namespace quorvix
