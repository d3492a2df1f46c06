#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

namespace quorvix {

// A small window that pops up next to a rectangle of a view and holds one
// content widget (the colour grid, the date picker). It closes when the user
// clicks elsewhere, which tells its owner nothing; the owner closes it itself
// when a choice was made. The preferred edge is the rectangle's side it opens
// on; when the screen has no room there it opens on the opposite side.
class AnchoredPopup : public QFrame {
    Q_OBJECT
public:
    enum Edge { MinYEdge = 1, MaxYEdge = 3 }; // above and below the rectangle on screen

    explicit AnchoredPopup(QWidget *parent = nullptr);

    // Takes the widget as its content (owned), sized to it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // Closes it when shown, then shows it next to `rect` (in `view`'s coordinates).
    void popupAtRect(const QRect &rect, QWidget *view, Edge preferredEdge = MinYEdge);
    // Where the popup goes for a rectangle on the screen (global coordinates) within `screen`.
    static QPoint placement(const QSize &size, const QRect &anchor, const QRect &screen, Edge preferredEdge);

private:
    QPointer<QWidget> m_content;
};

} // namespace quorvix
