#pragma once

#include "base/color.h"

namespace quorvix {

// The branch-border settings of one topic; the topic holds one exactly while it
// shows a branch border.
class NodeHullStyle {
public:
    const Color &fillColor() const { return m_fillColor; }
    void setFillColor(const Color &color) { m_fillColor = color; }
    bool customColor() const { return m_customColor; }
    void setCustomColor(bool custom) { m_customColor = custom; }

private:
    bool m_customColor = false;
    Color m_fillColor;
};

} // namespace quorvix
