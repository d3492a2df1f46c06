#include "model/node_text_measurer.h"

#include "layout/min_text_size_calculator.h"
#include "layout/text_size_calculator.h"

namespace quorvix {

namespace {

class DefaultNodeTextMeasurer : public NodeTextMeasurer {
public:
    QSizeF sizeForText(const QString &text, const QFont &font) override {
        return TextSizeCalculator::instance().sizeForText(text, font);
    }
    QSizeF sizeForAttributedString(const AttributedString &text, const QFont &defaultFont) override {
        return TextSizeCalculator::instance().sizeForAttributedString(text, defaultFont);
    }
    QSizeF minTextSizeForFont(const QFont &font) override {
        return MinTextSizeCalculator::instance().minTextSizeForFont(font);
    }
};

NodeTextMeasurer *installedMeasurer = nullptr;

} // namespace

NodeTextMeasurer &NodeTextMeasurer::instance() {
    if (installedMeasurer)
        return *installedMeasurer;
    static DefaultNodeTextMeasurer *fallback = new DefaultNodeTextMeasurer(); // lives for the process
    return *fallback;
}

void NodeTextMeasurer::setInstance(NodeTextMeasurer *measurer) {
    installedMeasurer = measurer;
}

} // namespace quorvix
