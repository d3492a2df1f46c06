#pragma once

#include <QSize>
#include <QWidget>

#include <functional>

namespace quorvix {

// A widget whose children are laid out by hand, by its owner, whenever it is
// resized; its size hints are given by the owner as well.
class LaidOutWidget : public QWidget {
public:
    LaidOutWidget(const QString &name, std::function<void()> layout, QSize hint = QSize(),
                  QSize minimumHint = QSize(0, 0))
        : m_layout(std::move(layout)), m_hint(hint), m_minimumHint(minimumHint) {
        setObjectName(name);
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_minimumHint; }
    void setHint(QSize hint) { m_hint = hint; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        if (m_layout)
            m_layout();
    }

private:
    std::function<void()> m_layout;
    QSize m_hint;
    QSize m_minimumHint;
};

} // namespace quorvix
