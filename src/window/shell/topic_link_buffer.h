#pragma once

#include <memory>

namespace quorvix {

class DiagramLink;

// The one process-wide buffer of the last copied topic link: Copy Link fills
// it, Paste Link gives its link to the selected topic of any window.
class TopicLinkBuffer {
public:
    static TopicLinkBuffer &instance();

    const std::shared_ptr<DiagramLink> &link() const { return m_link; }
    void setLink(std::shared_ptr<DiagramLink> link) { m_link = std::move(link); }
    bool hasLink() const { return m_link != nullptr; }
    // The buffered link, first making an empty one when there is none.
    const std::shared_ptr<DiagramLink> &assureLink();
    void clear() { m_link.reset(); }

private:
    std::shared_ptr<DiagramLink> m_link;
};

} // namespace quorvix
