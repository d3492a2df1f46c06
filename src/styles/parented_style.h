#pragma once

#include "styles/element_style.h"

#include <memory>

namespace quorvix {

// A style that answers every property it does not customise from a parent style (a single style or,
// for topics and lines, a leveled one). Without a parent its own values count.
template <class Base, class Parent> class ParentedStyle : public Base {
public:
    const std::shared_ptr<Parent> &parentStyle() const { return m_parentStyle; }
    // Takes another parent that holds the same values (an element moving to another map's styles):
    // nothing resolves differently, so nothing is reported.
    void rebindParentStyle(std::shared_ptr<Parent> parent) { m_parentStyle = std::move(parent); }

protected:
    explicit ParentedStyle(std::shared_ptr<Parent> parent) : m_parentStyle(std::move(parent)) {}

    // Replaces the parent and reports it (a later parent makes uncustomised properties inherit).
    void setParentStyle(std::shared_ptr<Parent> parent) {
        if (parent == m_parentStyle)
            return;
        m_parentStyle = std::move(parent);
        this->changed();
    }

    // Customised here, or defined by the parent (asked at `level` where the parent has levels).
    template <typename... Level> bool definedHereOrByParent(CustomizedProps bits, Level... level) const {
        return this->isPropCustomized(bits) ||
               (m_parentStyle && m_parentStyle->isPropDefined(bits, level...));
    }
    bool ownValue(CustomizedProps bit) const { return this->isPropCustomized(bit) || !m_parentStyle; }

    // The user's change of a property (see changeCustomized): `inherited` is the parent's getter of
    // it, asked at `level` where the parent has levels, and `set` the style's own setter.
    template <typename T, class Style, typename... Level>
    void changeOwn(CustomizedProps bit, T value, T (Parent::*inherited)(Level...) const,
                   void (Style::*set)(T), Level... level) {
        this->changeCustomized(
            bit, value, m_parentStyle != nullptr, [&] { return (m_parentStyle.get()->*inherited)(level...); },
            [&](T v) { (static_cast<Style *>(this)->*set)(v); });
    }

    std::shared_ptr<Parent> m_parentStyle;
};

} // namespace quorvix
