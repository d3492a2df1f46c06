#include "model/mind_map_text.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"

namespace quorvix {

MindMapText::MindMapText(CompositeElement *container) : ContainedElement(container) {}

QRectF MindMapText::bounds() {
    const QPointF c = absLocation();
    return QRectF(c.x() - m_size.width() / 2, c.y() - m_size.height() / 2, m_size.width(), m_size.height());
}

void MindMapText::setText(const QString &text, TextFormat format) {
    const QString cleaned = MindMapNode::validateNodeText(text.trimmed());
    if (cleaned == m_text && format == m_textFormat)
        return;
    m_text = cleaned;
    m_textFormat = format;
    if (MindMap *map = mindMap())
        map->invalidateSearchMatches();
}

} // namespace quorvix
