#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

#include "base/color.h"

class QWidget;

namespace quorvix {

class ColorPopover;

// Hears of the colour picked in a colour popover (not of a popover closed by a click elsewhere).
class PopoverColorPickerDelegate {
public:
    virtual ~PopoverColorPickerDelegate() = default;
    virtual void popoverColorPicked(ColorPopover *popover, const Color &color) = 0;
};

// The colour grid popover as the window drives it: the window keeps one, sets
// its tag to the colour aspect it asks for, opens it next to the selected
// element and hears of the pick as its delegate. The panels library makes it
// (WindowPanelFactory::makeColorPopover).
class ColorPopover : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the popover next to `rect` of `view` (closing it first when it is
    // shown) on the preferred edge (1: above the rectangle on screen); the
    // transparent choice is enabled only when `transparency` is set.
    virtual void popupAtFrame(const QRectF &rect, QWidget *view, int preferredEdge, bool transparency) = 0;
    virtual bool isShown() const = 0;
    virtual void close() = 0;

    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    PopoverColorPickerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PopoverColorPickerDelegate *delegate) { m_delegate = delegate; }

private:
    qint64 m_tag = 0;
    PopoverColorPickerDelegate *m_delegate = nullptr;
};

} // namespace quorvix
