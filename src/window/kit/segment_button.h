#pragma once

#include "window/kit/cached_look_buttons.h"

namespace quorvix {

// A segment of a SegmentedControl. The segments of a row share their borders
// and round the row's ends; the "segment" property says which segment this is
// ("only", "first", "middle" or "last"). Their look is the style sheet below,
// but the segments carry no style sheet themselves: a style sheet on every
// control is parsed, matched and polished again for each of them, which cost
// a window's dozen controls milliseconds before its first frame. The style
// sheet's style measures and draws a segment over a hidden pattern button of
// its kind instead, one set of patterns for all segments with the same colours
// and direction, so that a segment has the size and the pixels it would have
// with the style sheet on its control.
class SegmentButton : public CachedLookToolButton {
    Q_OBJECT
public:
    using CachedLookToolButton::CachedLookToolButton;

    QSize sizeHint() const override;

    // The segments' look, as a style sheet for a row of QToolButtons.
    static const char *lookStyleSheet();

protected:
    void drawLook(QPainter *painter, const QStyleOptionToolButton &option) override;
};

} // namespace quorvix
