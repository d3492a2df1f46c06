/*
 * Keeps a style's customisation bits and reports changes to its one listener. Batches nest by a
 * counter: while one is open, changed() only sets a flag, and closing the outermost sends a single
 * signal if the flag was set.
 */
#include "styles/element_style.h"

namespace quorvix {

void ElementStyle::setCustomizedProps(CustomizedProps props) {
    if (props == m_customizedProps)
        return;
    m_customizedProps = props;
    changed();
}

bool ElementStyle::isPropCustomized(CustomizedProps bits) const {
    return (m_customizedProps & bits) != 0;
}

void ElementStyle::setPropCustomized(CustomizedProps bits, bool customized) {
    setCustomizedProps(customized ? (m_customizedProps | bits) : (m_customizedProps & ~bits));
}

bool ElementStyle::isPropDefined(CustomizedProps bits) const {
    return isPropCustomized(bits);
}

bool ElementStyle::isStored() const {
    return m_customizedProps != 0;
}

void ElementStyle::setUpdating(bool updating) {
    if (updating) {
        m_changed = false;
    } else if (m_changed) {
        m_changed = false;
        changed();
    }
}

void ElementStyle::beginUpdate() {
    if (m_updateCount++ == 0)
        setUpdating(true);
}

void ElementStyle::endUpdate() {
    // The count is already 0 when setUpdating() runs, so its call of changed() reaches the
    // listener.
    if (m_updateCount-- == 1)
        setUpdating(false);
}

void ElementStyle::changed() {
    if (m_updateCount > 0) {
        m_changed = true;
        return;
    }
    if (m_listener)
        m_listener->styleChanged(this);
}

} // namespace quorvix
