#pragma once

#include <QColor>
#include <QWidget>

namespace quorvix {

// The rounded frame behind the in-place editor's text, in the element's fill
// and stroke colours.
class InplaceEditorBorder : public QWidget {
public:
    explicit InplaceEditorBorder(QWidget *parent = nullptr);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color);
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color);
    double scale() const { return m_scale; }
    void setScale(double scale);
    double strokeWidth() const { return m_scale * 3.0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fillColor = Qt::white;
    QColor m_strokeColor = Qt::darkGray;
    double m_scale = 1.0;
};

} // namespace quorvix
