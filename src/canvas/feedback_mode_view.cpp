/*
 * Builds a framed bar with a title, a message and a close button, choosing its texts once from the
 * mode given at construction. The bar changes no mode itself: a click on the button is passed to
 * the canvas, which ends the mode.
 */
#include "canvas/feedback_mode_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "canvas/mind_map_viewer.h"
#include "platform/string_table.h"

namespace quorvix {

FeedbackModeView::FeedbackModeView(MindMapViewer *editor, FeedbackMode mode)
    : QFrame(editor), m_editor(editor), m_mode(mode), m_title(new QLabel(this)), m_message(new QLabel(this)),
      m_closeButton(new QToolButton(this)) {
    setObjectName(QStringLiteral("feedbackModeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // Every mode other than AddingCrossLink gets the group border texts, so a mode added to the
    // enum would show them too.
    const bool crossLink = mode == FeedbackMode::AddingCrossLink;
    m_title->setText(localizedString(crossLink ? QStringLiteral("action_add_cross_link")
                                               : QStringLiteral("mindmap_group_border")));
    m_message->setText(localizedString(crossLink ? QStringLiteral("cross_link_bar_message")
                                                 : QStringLiteral("group_border_edit_mode_bar_message")));
    // Texts that come from the string table, never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);
    // A copy of the label's own font, so only the weight changes and the family and size stay.
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_closeButton->setObjectName(QStringLiteral("feedbackModeClose"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_closeButton->setToolTip(localizedString(QStringLiteral("close_button_title")));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 4, 4);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_closeButton);
    // Passing `this` as context ties the connection to the bar's lifetime.
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (m_editor)
            m_editor->externalCancelFeedbackMode(true);
    });
}

} // namespace quorvix
