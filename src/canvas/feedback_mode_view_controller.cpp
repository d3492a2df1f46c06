/*
 * Builds the mode bar as a panel with a separate controller, which fills it with a title, a
 * message and a close button. The panel is a child of the canvas and the controller becomes a
 * child of the panel, so deleting the panel frees the controller, labels and button together. The
 * button's clicks reach the canvas through the controller.
 */
#include "canvas/feedback_mode_view_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "canvas/mind_map_viewer.h"
#include "platform/string_table.h"

namespace quorvix {

CrossLinkBarContainer::CrossLinkBarContainer(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("feedbackModeBar"));
    setFocusPolicy(Qt::ClickFocus);
}

// Accepting the press keeps it from travelling on to the canvas underneath.
void CrossLinkBarContainer::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// Draws lines only along the bottom and right edges.
void CrossLinkBarContainer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    painter.drawLine(rect().topRight(), rect().bottomRight());
}

FeedbackModeViewController::FeedbackModeViewController(MindMapViewer *editor, FeedbackMode mode)
    : QObject(nullptr), m_editor(editor), m_mode(mode), m_view(new CrossLinkBarContainer(editor)),
      m_title(new QLabel(m_view)), m_label(new QLabel(m_view)), m_closeButton(new QToolButton(m_view)) {
    // The QObject base is built before m_view exists, so the parent can only be set here.
    setParent(m_view);
    // Texts that come from the string table, never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_label->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("feedbackModeTitle"));
    m_label->setObjectName(QStringLiteral("feedbackModeMessage"));
    if (mode == FeedbackMode::AddingCrossLink) {
        m_title->setText(localizedString(QStringLiteral("action_add_cross_link")));
        m_label->setText(localizedString(QStringLiteral("cross_link_bar_message")));
    } else if (mode == FeedbackMode::EditingGroupBorders) {
        // There is no final else: a value outside the two modes leaves both labels empty.
        m_title->setText(localizedString(QStringLiteral("mindmap_group_border")));
        m_label->setText(localizedString(QStringLiteral("group_border_edit_mode_bar_message")));
    }
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_closeButton->setObjectName(QStringLiteral("feedbackModeClose"));
    m_closeButton->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus where it was.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setIcon(m_view->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setToolTip(localizedString(QStringLiteral("close_button_title")));
    auto *layout = new QHBoxLayout(m_view);
    layout->setContentsMargins(10, 4, 4, 4);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_label);
    layout->addWidget(m_closeButton);
    connect(m_closeButton, &QToolButton::clicked, this, &FeedbackModeViewController::closeButtonClick);
}

QSize FeedbackModeViewController::fittingSize() const {
    return m_view->sizeHint();
}

// The canvas may remove the bar, and this controller with it, during the call, so no member is
// used afterwards.
void FeedbackModeViewController::closeButtonClick() {
    if (m_editor)
        m_editor->externalCancelFeedbackMode(true);
}

} // namespace quorvix
