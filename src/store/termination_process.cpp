#include "store/termination_process.h"

namespace quorvix {

TerminationProcess::TerminationProcess(const QString &title, const QImage &icon)
    : m_title(title), m_iconImage(icon) {}

void TerminationProcess::setAction(const QString &action) {
    // The same text object tells nobody; an equal copy is a new report.
    if (action.constData() == m_action.constData() && action.size() == m_action.size())
        return;
    m_action = action;
    if (m_delegate)
        m_delegate->terminationProcessActionChanged(this);
}

void TerminationProcess::setCompleted() {
    if (m_completed)
        return;
    m_completed = true;
    if (m_delegate)
        m_delegate->terminationProcessCompleted(this);
}

} // namespace quorvix
