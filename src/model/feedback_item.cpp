/*
 * Builds a message from the given values and stamps it with the current local time, which no
 * setter changes later.
 */
#include "model/feedback_item.h"

namespace quorvix {

FeedbackItem::FeedbackItem(const QString &title, const QString &message, quint64 state, const QImage &image,
                           const QString &guid)
    : m_state(state), m_title(title), m_message(message), m_image(image), m_guid(guid),
      m_timeStamp(QDateTime::currentDateTime()) {}

} // namespace quorvix
