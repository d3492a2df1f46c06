/*
 * Decides when a changed index is written: at once, after a delay, or at the end of the outermost
 * batch.
 */
#include "clouds/common/cloud_index_batch.h"

namespace quorvix {

CloudIndexBatch::CloudIndexBatch(std::function<bool()> save) : m_save(std::move(save)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { flush(); });
}

CloudIndexBatch::~CloudIndexBatch() {
    // Stops the timer without saving, so the owner must call flush() first to keep a waiting
    // change.
    m_timer.stop();
}

void CloudIndexBatch::changed() {
    if (m_lockCount > 0) {
        m_modified = true;
    } else if (m_writeBehindMs > 0) {
        m_modified = true;
        // A running timer is not restarted, so steady changes cannot keep postponing the write.
        if (!m_timer.isActive())
            m_timer.start(m_writeBehindMs);
    } else {
        save();
    }
}

void CloudIndexBatch::beginUpdate() {
    if (m_lockCount == 0)
        m_modified = false;
    ++m_lockCount;
}

void CloudIndexBatch::endUpdate() {
    if (m_lockCount <= 0)
        return;
    if (--m_lockCount == 0 && m_modified) {
        // The count is 0 again, so changed() starts the delay.
        if (m_writeBehindMs > 0)
            changed();
        else
            save();
    }
}

bool CloudIndexBatch::save() {
    m_timer.stop();
    m_modified = false;
    ++m_saveCount;
    return m_save ? m_save() : false;
}

void CloudIndexBatch::flush() {
    if (m_lockCount == 0 && (m_modified || m_timer.isActive()))
        save();
}

} // namespace quorvix
