/*
 * Resolves map-wide values along a chain of parent styles and gathers change reports from four
 * sub-styles. A getter takes the own value when its bit is set or no parent exists, and otherwise
 * asks the parent. Sub-style changes arrive in styleChanged, which reports the map as changed and
 * passes topic changes on to nodeStyleChanged. The sub-styles do not exist after this base
 * constructor; the concrete kind must create them and call finishInit before they are used.
 */
#include "styles/mind_map_style_base.h"

#include "styles/rgb_normalization.h"
#include "styles/style_setter.h"

#include <QDebug>

namespace quorvix {

MindMapStyleBase::MindMapStyleBase(std::shared_ptr<MindMapStyleBase> parent)
    : m_checkboxColor(normalizedClearColor()), m_parentStyle(std::move(parent)) {}

// A sub-style that meanwhile reports to someone else keeps its listener, and the null check covers
// sub-styles never created.
MindMapStyleBase::~MindMapStyleBase() {
    // element styles may still hold the sub-styles as parents
    for (ElementStyle *sub : {static_cast<ElementStyle *>(m_nodeStyleBase.get()),
                              static_cast<ElementStyle *>(m_parentRelationStyleBase.get()),
                              static_cast<ElementStyle *>(m_crossLinkStyle.get()),
                              static_cast<ElementStyle *>(m_textStyle.get())})
        if (sub && sub->listener() == this)
            sub->setListener(nullptr);
}

void MindMapStyleBase::finishInit() {
    // Derived before the listeners are attached, so this set-up does not reach styleChanged.
    deriveCrossLinkStyle();
    m_nodeStyleBase->setListener(this);
    m_parentRelationStyleBase->setListener(this);
    m_crossLinkStyle->setListener(this);
    m_textStyle->setListener(this);
}

void MindMapStyleBase::deriveCrossLinkStyle() {
    m_crossLinkStyle->deriveCrossLinkLineStyle(m_parentRelationStyleBase->getLineStyle(0), true);
}

bool MindMapStyleBase::isPropDefined(CustomizedProps bits) const {
    if (isPropCustomized(bits))
        return true;
    return m_parentStyle && m_parentStyle->isPropDefined(bits);
}

void MindMapStyleBase::nodeStyleChanged() {
    // While an update is running only the flag is set, so several topic changes do not each call
    // the listener.
    if (m_updateCount < 1) {
        m_nodeStyleChanged = false;
        if (m_nodeStyleListener)
            m_nodeStyleListener->nodeStyleChanged(this);
    } else {
        m_nodeStyleChanged = true;
    }
}

void MindMapStyleBase::setUpdating(bool updating) {
    if (updating) {
        m_nodeStyleChanged = false;
    } else if (m_nodeStyleChanged) {
        nodeStyleChanged();
    }
    ElementStyle::setUpdating(updating);
}

void MindMapStyleBase::styleChanged(ElementStyle *style) {
    changed();
    if (style == m_nodeStyleBase.get())
        nodeStyleChanged();
}

// The parent and the listeners stay, so afterwards the values come from the parent where there is
// one.
void MindMapStyleBase::reset() {
    m_customizedProps = 0;
    m_connectionStyle = ConnectionCentered;
    m_backgroundColor.reset();
    m_checkboxColor = normalizedClearColor();
    clearElementCustomization();
}

void MindMapStyleBase::clearElementCustomization() {
    m_nodeStyleBase->reset();
    m_textStyle->reset();
    m_crossLinkStyle->reset();
    m_parentRelationStyleBase->reset();
    // Must come last: it reads the line style of the parent line, which has to be reset by then,
    // and a later reset of the cross link would undo it.
    deriveCrossLinkStyle();
}

void MindMapStyleBase::assign(const MindMapStyleBase *other) {
    if (!other) {
        qWarning() << "MindMapStyle.assign(nil)";
        return;
    }
    StyleUpdateBatch batch(this);
    setCustomizedProps(other->customizedProps());
    // The getters give resolved values, so a connection style that other inherits is stored here
    // as well, but the copied bits leave it marked as not customised.
    setConnectionStyle(other->connectionStyle());
    setBackgroundColor(other->backgroundColor());
    setCheckboxColor(other->checkboxColor());
    m_nodeStyleBase->assign(other->m_nodeStyleBase.get());
    m_textStyle->assign(other->m_textStyle.get());
    m_crossLinkStyle->assign(other->m_crossLinkStyle.get());
    m_parentRelationStyleBase->assign(other->m_parentRelationStyleBase.get());
}

bool MindMapStyleBase::equals(const MindMapStyleBase *other) const {
    if (!other || other->customizedProps() != customizedProps())
        return false;
    // Only customised values count. If both hold just BackgroundColorBit, p is 2 and differing
    // connection styles or checkbox colours left in the fields are ignored; parents are not
    // compared.
    const CustomizedProps p = customizedProps();
    if ((p & ConnectionStyleBit) && m_connectionStyle != other->m_connectionStyle)
        return false;
    if ((p & BackgroundColorBit) && m_backgroundColor != other->m_backgroundColor)
        return false;
    if ((p & CheckboxColorBit) && m_checkboxColor != other->m_checkboxColor)
        return false;
    return m_nodeStyleBase->equals(other->m_nodeStyleBase.get()) &&
           m_parentRelationStyleBase->equals(other->m_parentRelationStyleBase.get()) &&
           m_crossLinkStyle->equals(other->m_crossLinkStyle.get()) &&
           m_textStyle->equals(other->m_textStyle.get());
}

ConnectionStyle MindMapStyleBase::connectionStyle() const {
    if (isPropCustomized(ConnectionStyleBit) || !m_parentStyle)
        return m_connectionStyle;
    return m_parentStyle->connectionStyle();
}

void MindMapStyleBase::setConnectionStyle(ConnectionStyle style) {
    storeAndReport(this, m_connectionStyle, style);
}

OptionalColor MindMapStyleBase::ownOrParentBackground() const {
    // A background customised as empty is returned empty and turns white in backgroundColor,
    // without asking the parent.
    if (isPropCustomized(BackgroundColorBit) || !m_parentStyle)
        return m_backgroundColor;
    return m_parentStyle->backgroundColor();
}

Color MindMapStyleBase::backgroundColor() const {
    const OptionalColor color = ownOrParentBackground();
    return color ? *color : normalizedWhiteColor();
}

void MindMapStyleBase::setBackgroundColor(const OptionalColor &color) {
    storeAndReport(this, m_backgroundColor, color);
}

OptionalColor MindMapStyleBase::ownOrParentCheckbox() const {
    if (isPropCustomized(CheckboxColorBit) || !m_parentStyle)
        return m_checkboxColor;
    return m_parentStyle->checkboxColor();
}

Color MindMapStyleBase::checkboxColor() const {
    const OptionalColor color = ownOrParentCheckbox();
    return color ? *color : normalizedClearColor();
}

void MindMapStyleBase::setCheckboxColor(const OptionalColor &color) {
    storeAndReport(this, m_checkboxColor, color);
}

// True when no style in the chain customises the checkbox colour or the resolved colour is the
// clear one; a customised opaque red gives false.
bool MindMapStyleBase::tintedCheckboxColor() const {
    return !isPropDefined(CheckboxColorBit) || isNormalizedClearColor(checkboxColor());
}

} // namespace quorvix
