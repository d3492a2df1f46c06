#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace quorvix {

class MindMapViewer;

// The canvas's special pointing modes.
enum class FeedbackMode : int { AddingCrossLink = 0, EditingGroupBorders = 1 };

// The slim bar at the canvas's top left that names the pointing mode the canvas
// is in, with a close button that ends it.
class FeedbackModeView : public QFrame {
    Q_OBJECT
public:
    FeedbackModeView(MindMapViewer *editor, FeedbackMode mode);

    FeedbackMode mode() const { return m_mode; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QToolButton *closeButton() const { return m_closeButton; }

private:
    MindMapViewer *m_editor; // the canvas; it owns the bar
    FeedbackMode m_mode;
    QLabel *m_title;
    QLabel *m_message;
    QToolButton *m_closeButton;
};

} // namespace quorvix
