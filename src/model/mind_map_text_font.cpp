#include "styles/min_text_size_calculator.h"
#include "model/mind_map_text.h"

// Kept apart from the rest of the label: the minimum-size calculator and the style
// sheet both declare the style-fonts notification name.
namespace quorvix {

void MindMapText::setFont(const std::optional<QFont> &font) {
    if (font == m_font)
        return;
    m_font = font;
    includeTextUpdateState(UpdateFont);
    if (m_font)
        setMinSize(MinTextSizeCalculator::instance().minTextSizeForFont(*m_font));
}

} // namespace quorvix
