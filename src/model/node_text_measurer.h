#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include "base/attributed_string.h"

namespace quorvix {

// How topics measure their texts: the display text, the outline number, the
// date line and the minimum text box of a font. The default measurer uses the
// program's one text measurer (TextSizeCalculator) and the minimum text box
// calculator; another can be installed, for instance one with fixed metrics.
// Main thread only.
class NodeTextMeasurer {
public:
    virtual ~NodeTextMeasurer() = default;

    virtual QSizeF sizeForText(const QString &text, const QFont &font) = 0;
    virtual QSizeF sizeForAttributedString(const AttributedString &text, const QFont &defaultFont) = 0;
    virtual QSizeF minTextSizeForFont(const QFont &font) = 0;

    // The installed measurer, the default one when none is installed.
    static NodeTextMeasurer &instance();
    // Installs a measurer (not owned); nullptr brings back the default.
    static void setInstance(NodeTextMeasurer *measurer);
    // Whether texts are measured by the program's text measurer (no other measurer is installed).
    static bool measuresWithTextSizeCalculator();
};

} // namespace quorvix
