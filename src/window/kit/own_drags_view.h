#pragma once

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPointer>

namespace quorvix {

// An item view that takes drops only from its own drags, never from another view, program or
// process: every drag event `isOwnDrag` refuses is ignored before the view sees it. The adapter
// that fills the view and answers for its drags is kept without being owned.
template <typename View, typename Adapter> class OwnDragsView : public View {
public:
    using View::View;
    void setAdapter(Adapter *adapter) { m_adapter = adapter; }
    // Whether a drop event comes from this view's own drag.
    virtual bool isOwnDrag(const QDropEvent *event) const = 0;
    bool isEditing() const { return this->state() == View::EditingState; }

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

    QPointer<Adapter> m_adapter;
};

} // namespace quorvix
