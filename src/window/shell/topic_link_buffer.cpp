/*
 * Builds the shared buffer on first use and never deletes it, so a buffered link can outlive the
 * windows.
 */
#include "window/shell/topic_link_buffer.h"

#include "model/diagram_link.h"

namespace quorvix {

TopicLinkBuffer &TopicLinkBuffer::instance() {
    static TopicLinkBuffer *buffer = new TopicLinkBuffer;
    return *buffer;
}

const std::shared_ptr<DiagramLink> &TopicLinkBuffer::assureLink() {
    if (!m_link)
        m_link = std::make_shared<DiagramLink>(nullptr);
    return m_link;
}

} // namespace quorvix
