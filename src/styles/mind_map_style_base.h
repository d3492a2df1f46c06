#pragma once

#include "base/value_sets.h"
#include "base/color.h"
#include "styles/element_style.h"
#include "styles/node_style_base.h"
#include "styles/relation_style.h"
#include "styles/text_style.h"

#include <memory>

namespace quorvix {

// The map-wide style: connection style, background and checkbox colours, and
// four sub-styles (topic, parent line, cross link, free text) that element
// styles inherit from. Concrete kinds create the sub-styles and then call
// finishInit().
class MindMapStyleBase : public ElementStyle, public ElementStyleListener {
public:
    enum : CustomizedProps { ConnectionStyleBit = 1, BackgroundColorBit = 2, CheckboxColorBit = 4 };

    ~MindMapStyleBase() override;

    bool isPropDefined(CustomizedProps bits) const override;
    void setUpdating(bool updating) override;
    void styleChanged(ElementStyle *style) override;
    void nodeStyleChanged();

    void reset();
    void clearElementCustomization();
    virtual void assign(const MindMapStyleBase *other);
    bool equals(const MindMapStyleBase *other) const;

    ConnectionStyle connectionStyle() const;
    void setConnectionStyle(ConnectionStyle style);
    // White when nothing in the chain holds a background.
    virtual Color backgroundColor() const;
    void setBackgroundColor(const OptionalColor &color);
    // The clear colour when nothing in the chain holds one.
    Color checkboxColor() const;
    void setCheckboxColor(const OptionalColor &color);
    bool tintedCheckboxColor() const;

    const std::shared_ptr<MindMapStyleBase> &parentStyle() const { return m_parentStyle; }
    const std::shared_ptr<NodeStyleBase> &nodeStyleBase() const { return m_nodeStyleBase; }
    const std::shared_ptr<RelationStyleBase> &parentRelationStyleBase() const {
        return m_parentRelationStyleBase;
    }
    const std::shared_ptr<RelationStyle> &crossLinkStyle() const { return m_crossLinkStyle; }
    const std::shared_ptr<TextStyle> &textStyle() const { return m_textStyle; }
    NodeStyleListener *nodeStyleListener() const { return m_nodeStyleListener; }
    void setNodeStyleListener(NodeStyleListener *listener) { m_nodeStyleListener = listener; }

protected:
    explicit MindMapStyleBase(std::shared_ptr<MindMapStyleBase> parent);
    // Called by the concrete kind once the four sub-styles exist.
    void finishInit();
    void deriveCrossLinkStyle();

    std::shared_ptr<NodeStyleBase> m_nodeStyleBase;
    std::shared_ptr<RelationStyleBase> m_parentRelationStyleBase;
    std::shared_ptr<RelationStyle> m_crossLinkStyle;
    std::shared_ptr<TextStyle> m_textStyle;

private:
    OptionalColor ownOrParentBackground() const;
    OptionalColor ownOrParentCheckbox() const;

    ConnectionStyle m_connectionStyle = ConnectionCentered;
    OptionalColor m_backgroundColor;
    OptionalColor m_checkboxColor;
    NodeStyleListener *m_nodeStyleListener = nullptr;
    bool m_nodeStyleChanged = false;
    std::shared_ptr<MindMapStyleBase> m_parentStyle;
};

} // namespace quorvix
