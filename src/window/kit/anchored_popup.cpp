/*
 * Holds one owned widget in a frame kept at its layout's size hint, and maps a view's rectangle to
 * global coordinates to place the popup beside it.
 */
#include "window/kit/anchored_popup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "base/geometry_functions.h"

namespace quorvix {

namespace {
// The gap between the rectangle and the popup.
constexpr int cPopupGap = 4;
} // namespace

AnchoredPopup::AnchoredPopup(QWidget *parent) : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AnchoredPopup::setContent(QWidget *content) {
    // Setting the same widget again must stop here, or the next step would delete it.
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
    }
    adjustSize();
}

QPoint AnchoredPopup::placement(const QSize &size, const QRect &anchor, const QRect &screen,
                                Edge preferredEdge) {
    return popupPlacement(size, anchor, screen, preferredEdge == MinYEdge, cPopupGap);
}

void AnchoredPopup::popupAtRect(const QRect &rect, QWidget *view, Edge preferredEdge) {
    // Runs before the null check, so a call without a view still closes an open popup.
    if (isVisible())
        hide();
    if (!view)
        return;
    adjustSize();
    // The anchor is the part of the rectangle that the view shows.
    const QRect visible = rect.intersected(view->rect()).isEmpty() ? rect : rect.intersected(view->rect());
    // A rectangle 50 high from y -30 gives an anchor 20 high from y 0; one wholly outside the view
    // stays uncut.
    const QRect anchor(view->mapToGlobal(visible.topLeft()), visible.size());
    QScreen *screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    // Without a screen, a 4000 by 4000 area around the anchor stands in.
    const QRect area =
        screen ? screen->availableGeometry() : QRect(anchor.center() - QPoint(2000, 2000), QSize(4000, 4000));
    move(placement(sizeHint(), anchor, area, preferredEdge));
    show();
    raise();
}

} // namespace quorvix
