#pragma once

#include <QPointer>
#include <QToolButton>

#include "base/color.h"

class QColorDialog;

namespace quorvix {

// A swatch button for one colour. A click makes it the well that the one
// shared, non-modal colour dialog (with alpha) edits: one well is active at a
// time, and every colour the user picks there is taken into the active well
// and announced with colorSelected(). The dialog opens as a child of the window
// holding the active well. The clear colour shows the transparent picture.
// Colours from anywhere but the dialog are ignored.
class ColorWell : public QToolButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget *parent = nullptr);
    ~ColorWell() override;

    const Color &color() const { return m_color; }
    // Shows a colour; announces nothing.
    void setColor(const Color &color);
    bool isActive() const;
    // Grows with every opening of the dialog on this well: the colours of one pick share its number.
    quint64 pickSession() const { return m_pickSession; }
    // Opens the dialog on this well (the previous well lets go).
    void activate();
    void deactivate();

    static QColorDialog *sharedColorDialog();
    static ColorWell *activeWell();

signals:
    void colorSelected();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void takeDialogColor(const QColor &color);

    Color m_color;
    quint64 m_pickSession = 0;
    int m_loading = 0;
};

} // namespace quorvix
