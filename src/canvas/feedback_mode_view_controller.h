#pragma once

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QSize>

class QLabel;
class QToolButton;

namespace quorvix {

class MindMapViewer;

// The canvas's special pointing modes.
enum class FeedbackMode : int { AddingCrossLink = 0, EditingGroupBorders = 1 };

// The mode bar's panel: the sidebar material; a click on its background takes
// the keyboard focus.
class CrossLinkBarContainer : public QFrame {
    Q_OBJECT
public:
    explicit CrossLinkBarContainer(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The slim bar at the canvas's top that names the pointing mode the canvas is
// in (drawing a cross link, editing group borders), with a close button that
// ends it. The canvas creates it with the mode and removes it when the mode
// ends; the controller belongs to its view.
class FeedbackModeViewController : public QObject {
    Q_OBJECT
public:
    FeedbackModeViewController(MindMapViewer *editor, FeedbackMode mode);

    CrossLinkBarContainer *view() const { return m_view; }
    FeedbackMode mode() const { return m_mode; }
    QLabel *title() const { return m_title; }
    QLabel *label() const { return m_label; }
    QToolButton *closeButton() const { return m_closeButton; }
    QSize fittingSize() const;
    // Ends the mode (the canvas's externalCancelFeedbackMode), which removes the bar.
    void closeButtonClick();

private:
    QPointer<MindMapViewer> m_editor;
    FeedbackMode m_mode;
    CrossLinkBarContainer *m_view;
    QLabel *m_title;
    QLabel *m_label;
    QToolButton *m_closeButton;
};

} // namespace quorvix
