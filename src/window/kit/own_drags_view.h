#pragma once

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace quorvix {

// An item view that takes drops only from its own drags, never from another view, program or
// process: every drag event `isOwnDrag` refuses is ignored before the view sees it.
template <typename View> class OwnDragsView : public View {
public:
    using View::View;
    // Whether a drop event comes from this view's own drag.
    virtual bool isOwnDrag(const QDropEvent *event) const = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override {
        if (isOwnDrag(event))
            View::dragEnterEvent(event);
        else
            event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *event) override {
        if (isOwnDrag(event))
            View::dragMoveEvent(event);
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override {
        if (isOwnDrag(event))
            View::dropEvent(event);
        else
            event->ignore();
    }
};

} // namespace quorvix
