#pragma once

#include <QRectF>

#include <memory>

namespace quorvix {

class ContactCardModel;
class ContactPickerModel;
class MindMap;

// The edge of a rectangle a popover is shown at.
enum class RectEdge : int { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

// What a contact handler needs of the canvas view it belongs to: the map it
// shows, its coordinates, and showing and closing the contact card and the
// contact picker. The canvas implements it with its widgets.
class ContactHandlerEditor {
public:
    virtual ~ContactHandlerEditor() = default;

    virtual MindMap *mindMap() const = 0;
    // A rectangle in map coordinates in the view's coordinates.
    virtual QRectF mapRectToViewRect(const QRectF &rect) const = 0;

    // Shows the card or picker next to the rectangle's edge, in the view; the
    // view tells the model when the user closes it.
    virtual void showContactCard(const std::shared_ptr<ContactCardModel> &card, const QRectF &relativeTo,
                                 RectEdge preferredEdge) = 0;
    virtual void showContactPicker(const std::shared_ptr<ContactPickerModel> &picker,
                                   const QRectF &relativeTo, RectEdge preferredEdge) = 0;
    // Closes them when the handler cancels them.
    virtual void closeContactCard(ContactCardModel *card) = 0;
    virtual void closeContactPicker(ContactPickerModel *picker) = 0;
};

} // namespace quorvix
