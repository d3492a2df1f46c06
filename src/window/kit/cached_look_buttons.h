#pragma once

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <functional>

class QStyleOption;
class QStyleOptionToolButton;

namespace quorvix {

// The switch every widget below shares: its look is drawn from the kept
// picture only once `setLookCached(true)` was called.
template <class Widget> class CachedLook : public Widget {
public:
    using Widget::Widget;
    void setLookCached(bool cached) { m_lookCached = cached; }
    bool lookCached() const { return m_lookCached; }

private:
    bool m_lookCached = false;
};

// Buttons that draw their look from a picture kept for the process, one per
// look: everything the style option, the font, the style and the style sheets
// decide goes into the picture's key, so a button drawn again as it looked
// before (a strip shown on another page, another window's copy of it) costs
// one copy instead of the style's drawing. Off until `setLookCached(true)`.
class CachedLookToolButton : public CachedLook<QToolButton> {
    Q_OBJECT
public:
    using CachedLook<QToolButton>::CachedLook;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Draws the look `option` describes, kept or not: the style's tool button.
    virtual void drawLook(QPainter *painter, const QStyleOptionToolButton &option);
};

class CachedLookPushButton : public CachedLook<QPushButton> {
    Q_OBJECT
public:
    using CachedLook<QPushButton>::CachedLook;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label of one line of plain text drawn from a kept picture of its look,
// as the buttons above are; any other label (rich text, a picture, a movie,
// a frame, wrapping, selectable text, a buddy) is drawn by QLabel itself.
class CachedLookLabel : public CachedLook<QLabel> {
    Q_OBJECT
public:
    using CachedLook<QLabel>::CachedLook;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A scroll bar drawn from a kept picture of its look while the mouse
// neither hovers nor presses it (a bar shown at the same place again, a new
// page's bar at the top, costs one copy); otherwise drawn by QScrollBar.
class CachedLookScrollBar : public CachedLook<QScrollBar> {
    Q_OBJECT
public:
    using CachedLook<QScrollBar>::CachedLook;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The key of a widget's look as `option` describes it, with `extra` for
// what the option leaves out.
QString cachedLookKey(const QWidget *widget, const QStyleOption &option, const QString &extra);
// Draws the picture kept under `key` on `widget`, made first with `draw` on
// a transparent picture of the widget's size if there is none yet.
void drawCachedLook(QWidget *widget, const QString &key, const std::function<void(QPainter *)> &draw);
// Pictures kept so far (tests).
int cachedLookCount();

} // namespace quorvix
