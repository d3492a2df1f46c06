#include "model/mind_map_text.h"

#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "styles/mind_map_style.h"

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

// ---- stored with the map ----

namespace quorvix {

TextStyle *MindMapText::style() {
    if (!m_style) {
        std::shared_ptr<TextStyle> parent;
        if (MindMap *map = mindMap(); map && map->style())
            parent = map->style()->textStyle();
        m_style = std::make_shared<TextStyle>(parent);
    }
    return m_style.get();
}

} // namespace quorvix
