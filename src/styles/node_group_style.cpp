/*
 * Holds the look of a group border and reports changes. Each setter stores and calls changed()
 * only for a value that differs, and assign runs the setters in one batch, so copying an equal
 * style brings no change from them. The visibility checks are worked out from the stored width and
 * colours on request.
 */
#include "styles/node_group_style.h"

#include "styles/rgb_normalization.h"

#include <QDebug>

namespace quorvix {

NodeGroupStyle::NodeGroupStyle()
    : m_fillColor(materialColor(QStringLiteral("Blue100"))),
      m_strokeColor(materialColor(QStringLiteral("Blue700"))) {}

void NodeGroupStyle::assign(const NodeGroupStyle *other) {
    if (!other) {
        qWarning() << "NodeGroupStyle.assign(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    setBorderStyle(other->m_borderStyle);
    setBorderWidth(other->m_borderWidth);
    setStrokeStyle(other->m_strokeStyle);
    setFillColor(other->m_fillColor);
    setStrokeColor(other->m_strokeColor);
    setPadding(other->m_padding);
}

void NodeGroupStyle::setBorderStyle(GroupBorderStyle v) {
    if (m_borderStyle != v) {
        m_borderStyle = v;
        changed();
    }
}
void NodeGroupStyle::setStrokeStyle(BorderStrokeStyle v) {
    if (m_strokeStyle != v) {
        m_strokeStyle = v;
        changed();
    }
}
void NodeGroupStyle::setBorderWidth(double v) {
    // Compared exactly, with no tolerance: 4 and 4.0001 count as different widths.
    if (m_borderWidth != v) {
        m_borderWidth = v;
        changed();
    }
}
void NodeGroupStyle::setFillColor(const Color &v) {
    if (m_fillColor != v) {
        m_fillColor = v;
        changed();
    }
}
void NodeGroupStyle::setStrokeColor(const Color &v) {
    if (m_strokeColor != v) {
        m_strokeColor = v;
        changed();
    }
}
void NodeGroupStyle::setPadding(qint64 v) {
    if (m_padding != v) {
        m_padding = v;
        changed();
    }
}

bool NodeGroupStyle::isBorderVisible() const {
    // Both conditions are needed: width 4 with a clear stroke is invisible, and so is a blue
    // stroke of width 0.
    return m_borderWidth > 0 && !isNormalizedClearColor(m_strokeColor);
}

bool NodeGroupStyle::isFilled() const {
    return !isNormalizedClearColor(m_fillColor);
}

} // namespace quorvix
