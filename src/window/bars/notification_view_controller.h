#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;

namespace quorvix {

class FeedbackItem;

// The box of an editor notification: a rounded rectangle (radius 7) in its
// background colour.
class NotificationView : public QWidget {
    Q_OBJECT
public:
    explicit NotificationView(QWidget *parent = nullptr);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor = Qt::white;
};

// Shows editor notifications over the canvas: a box 320 wide with a caption
// and a message that grows in 0.3 s out of the canvas's lower left corner,
// stays for the duration and vanishes, or goes when its close button is
// clicked; over a canvas narrower than 320 the box is as wide as the canvas.
// The box is 94 high, or as high as its wrapped text needs up to 220 (and no
// higher than the canvas); the rest of a longer message scrolls.
// The box takes the colour of its level (information light blue, warning
// amber, error red, each at alpha 0.8); a notification never replaces a more
// severe one that is showing.
class NotificationViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int BoxWidth = 320;
    static constexpr int BoxHeight = 94;
    static constexpr int MaxBoxHeight = 220;
    static constexpr int GrowMilliseconds = 300;

    explicit NotificationViewController(QObject *parent = nullptr);
    ~NotificationViewController() override;

    // `anchor` is the canvas; the box goes into its parent, above it.
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration, QWidget *anchor);
    void hideEditorNotification();
    // The level, clamped to 2; a change recolours the box.
    void setNotifyLevel(qint64 level);
    qint64 notifyLevel() const { return m_notifyLevel; }
    static QColor colorForLevel(qint64 level);

    bool isShowing() const;
    NotificationView *notificationView();
    QLabel *captionText() const { return m_captionText; }
    QLabel *detailsText() const { return m_detailsText; }
    QToolButton *hideButton() const { return m_hideButton; }
    // The pending automatic hide (for tests and the window).
    const QTimer &hideTimer() const { return m_hideTimer; }

private:
    void loadView();

    qint64 m_notifyLevel = -1;
    QPointer<NotificationView> m_view;
    QLabel *m_captionText = nullptr;
    QLabel *m_detailsText = nullptr;
    QScrollArea *m_detailsScroller = nullptr;
    QToolButton *m_hideButton = nullptr;
    QPointer<QPropertyAnimation> m_animation;
    QTimer m_hideTimer;
};

} // namespace quorvix
