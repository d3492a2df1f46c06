/*
 * Stacks a toolbar item's view over a small label, and uses a segmented control as the view in the
 * segmented variant. The base constructor installs the box layout that setView later relies on.
 * The segmented variant passes validation and target release on to a SegmentedControlItem, which
 * is a child of the control, so replacing the view destroys both and the guarded pointer turns
 * null.
 */
#include "window/kit/toolbar_item.h"

#include <QVBoxLayout>

#include "window/kit/segmented_control.h"

namespace quorvix {

const QString ToolbarItem::SpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
const QString ToolbarItem::FlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
const QString ToolbarItem::SeparatorItemIdentifier = QStringLiteral("NSToolbarSeparatorItem");

bool ToolbarItem::isStandardItem(const QString &identifier) {
    return identifier == SpaceItemIdentifier || identifier == FlexibleSpaceItemIdentifier ||
           identifier == SeparatorItemIdentifier;
}

ToolbarItem::ToolbarItem(const QString &identifier, QWidget *parent)
    : QWidget(parent), m_identifier(identifier), m_labelField(new QLabel(this)) {
    setObjectName(identifier);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 2, 3, 0);
    layout->setSpacing(1);
    m_labelField->setTextFormat(Qt::PlainText);
    m_labelField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = m_labelField->font();
    // A 10 point font gives a label of 8.5 points.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    m_labelField->setFont(font);
    layout->addWidget(m_labelField);
}

void ToolbarItem::setLabel(const QString &label) {
    m_label = label;
    m_labelField->setText(label);
}

// The former view is deleted, not handed back, so callers must not go on using it. Passing null
// leaves the label alone in the box.
void ToolbarItem::setView(QWidget *view) {
    delete m_view;
    m_view = view;
    // Index 0 keeps the view above the label, which the constructor added first.
    if (view)
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, view, 0, Qt::AlignHCenter);
}

void ToolbarItem::setLabelVisible(bool visible) {
    m_labelField->setVisible(visible);
}

SegmentedToolbarItem::SegmentedToolbarItem(const QString &identifier, const ToolbarSegments &segments,
                                           QWidget *parent)
    : ToolbarItem(identifier, parent) {
    m_controlItem = new SegmentedControlItem(segments, this);
    setView(m_controlItem->segmentedControl());
}

SegmentedControl *SegmentedToolbarItem::segmentedControl() const {
    return m_controlItem ? m_controlItem->segmentedControl() : nullptr;
}

void SegmentedToolbarItem::validate() {
    if (m_controlItem)
        m_controlItem->validate();
}

void SegmentedToolbarItem::dropTargetReferences() {
    if (m_controlItem)
        m_controlItem->dropTargetReferences();
}

} // namespace quorvix
