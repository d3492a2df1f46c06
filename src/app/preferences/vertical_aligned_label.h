#pragma once

#include <QLabel>
#include <QRect>

namespace quorvix {

// A label that draws its text centred vertically within its height; a text
// taller than the label keeps the label's own text rectangle (from the top).
class VerticalAlignedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The rectangle the text is drawn into for the given bounds.
    QRect titleRectForBounds(const QRect &bounds) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvix
