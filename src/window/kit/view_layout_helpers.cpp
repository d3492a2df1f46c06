/*
 * Collects small helpers for panes and dialogs: placing a view in a container, colouring an
 * editing pane, following palette changes, building a button row and recording where buttons show
 * their images. The functions share no variables; what has to last is kept on the widgets, as a
 * child object of the pane or as a dynamic property of the button. buttonImagePosition reads the
 * property that the recursive update writes.
 */
#include "window/kit/view_layout_helpers.h"
#include "window/kit/editing_pane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace quorvix {

namespace {

constexpr const char *ImagePositionProperty = "quorvixImagePosition";

} // namespace

void embedViewWithMargins(QWidget *view, QWidget *container, bool top) {
    if (!view || !container)
        return;
    auto *layout = qobject_cast<QVBoxLayout *>(container->layout());
    if (!layout) {
        // A widget holds one layout at a time, so another kind has to go before the new box can be
        // installed. An existing vertical box is reused, and the view is added after what it
        // already holds.
        delete container->layout();
        layout = new QVBoxLayout(container);
    }
    view->setParent(container);
    view->resize(view->sizeHint());
    layout->setContentsMargins(20, top ? 12 : std::max(0, view->y()), 20, 20);
    layout->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
    // Changing the parent hides a widget, so it has to be shown again.
    view->show();
    layout->activate();
}

void setEditingPaneBackground(QWidget *pane, bool enabled, bool readOnly, bool darkMode) {
    QColor background = QApplication::palette().color(QPalette::Base);
    if (!darkMode) {
        if (!enabled)
            background = QColor::fromRgbF(0.7, 0.7, 0.7);
        else if (readOnly)
            background = QColor::fromRgbF(0.9, 0.9, 0.9);
    }
    QPalette palette = pane->palette();
    // All three groups get the colour, so it does not change when the window loses focus or the
    // pane is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, background);
    pane->setPalette(palette);
}

namespace {

// Calls its owner's update when the pane it watches has another palette.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget *pane, QObject *context, std::function<void()> update)
        : QObject(pane), m_context(context), m_update(std::move(update)) {
        pane->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        // An update that sets the pane's palette causes another palette change inside this call;
        // the flag stops that from recursing. Once the context is gone the update is no longer
        // called. The update must not delete the pane, because the flag is written afterwards.
        if (event->type() == QEvent::PaletteChange && !m_updating && m_context) {
            m_updating = true;
            m_update();
            m_updating = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_update;
    bool m_updating = false;
};

} // namespace

bool isApplicationPaletteDark() {
    return QApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

// The follower belongs to the pane and is deleted with it. The update is not called here, so the
// caller applies the first state itself.
void followApplicationPalette(QWidget *pane, QObject *context, std::function<void()> update) {
    if (pane && context && update)
        new PaletteFollower(pane, context, std::move(update));
}

QHBoxLayout *dialogButtonRow(QPushButton *cancel, QPushButton *ok, std::initializer_list<QWidget *> leading) {
    // The row has no parent yet; the caller has to add it to a layout or install it on a widget.
    auto *row = new QHBoxLayout;
    for (QWidget *button : leading)
        row->addWidget(button);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

bool hasRtlLayout(const QWidget *view) {
    return view && view->layoutDirection() == Qt::RightToLeft;
}

ButtonImagePosition buttonImagePosition(const QAbstractButton *button) {
    if (!button)
        return ButtonImageLeft;
    // A position recorded earlier takes precedence over one worked out from the button's style,
    // icon and text.
    const QVariant kept = button->property(ImagePositionProperty);
    if (kept.isValid())
        return ButtonImagePosition(kept.toInt());
    const auto *tool = qobject_cast<const QToolButton *>(button);
    if ((tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) ||
        (!button->icon().isNull() && button->text().isEmpty()))
        return ButtonImageOnly;
    return ButtonImageLeft;
}

void updateButtonImagePositionsRecursive(QWidget *view, bool recursive) {
    // A view that is not right to left ends the descent here, so its children are not visited even
    // if their own direction differs.
    if (!hasRtlLayout(view))
        return;
    const QList<QWidget *> children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (auto *button = qobject_cast<QAbstractButton *>(child))
            if (buttonImagePosition(button) != ButtonImageOnly)
                button->setProperty(ImagePositionProperty, int(ButtonImageRight));
        if (recursive)
            updateButtonImagePositionsRecursive(child, true);
    }
}

void updateButtonImagePositions(QWidget *view) {
    updateButtonImagePositionsRecursive(view, false);
}

} // namespace quorvix
