#pragma once

#include <QtGlobal>

#include "base/font_style.h"

namespace quorvix {

// One bit per property; the meaning of each bit depends on the style class.
using CustomizedProps = quint64;

// The text size that a font scale of 1.0 stands for, in points.
inline constexpr double cTextBaseFontSize = 14.0;

class ElementStyle;
class MindMapStyleBase;

// Told of every change of the style it listens to.
class ElementStyleListener {
public:
    virtual ~ElementStyleListener() = default;
    virtual void styleChanged(ElementStyle *style) = 0;
};

// Told when a map style's topic style changed (the whole map is restyled then).
class NodeStyleListener {
public:
    virtual ~NodeStyleListener() = default;
    virtual void nodeStyleChanged(MindMapStyleBase *style) = 0;
};

// The base of every style: per-property customisation bits, one listener and
// update batches that fold any number of changes into one signal.
class ElementStyle {
public:
    ElementStyle() = default;
    ElementStyle(const ElementStyle &) = delete;
    ElementStyle &operator=(const ElementStyle &) = delete;
    virtual ~ElementStyle() = default;

    virtual void setCustomizedProps(CustomizedProps props);
    virtual bool isPropCustomized(CustomizedProps bits) const;
    virtual void setPropCustomized(CustomizedProps bits, bool customized);
    virtual bool isPropDefined(CustomizedProps bits) const;
    virtual bool isStored() const;
    virtual void setUpdating(bool updating);

    void beginUpdate();
    void endUpdate();
    void changed();

    CustomizedProps customizedProps() const { return m_customizedProps; }
    ElementStyleListener *listener() const { return m_listener; }
    void setListener(ElementStyleListener *listener) { m_listener = listener; }
    qint64 updateCount() const { return m_updateCount; }

protected:
    // The user's change of a property: customised with the value, or no longer customised when the
    // parent gives that value already (`inherited` answers the parent's value; asked only when the
    // style has a parent).
    template <typename T, typename Inherited, typename Set>
    void changeCustomized(CustomizedProps bit, const T &value, bool hasParent, Inherited inherited, Set set);

    bool m_changed = false;
    qint64 m_updateCount = 0;
    CustomizedProps m_customizedProps = 0;
    ElementStyleListener *m_listener = nullptr;
};

// Stores a property value; answers whether it changed (the caller then reports it).
template <typename T> bool storeIfChanged(T &field, const T &value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

// Opens an update batch on a style for the life of the object.
class StyleUpdateBatch {
public:
    explicit StyleUpdateBatch(ElementStyle *style) : m_style(style) { m_style->beginUpdate(); }
    ~StyleUpdateBatch() { m_style->endUpdate(); }
    StyleUpdateBatch(const StyleUpdateBatch &) = delete;
    StyleUpdateBatch &operator=(const StyleUpdateBatch &) = delete;

private:
    ElementStyle *m_style;
};

template <typename T, typename Inherited, typename Set>
void ElementStyle::changeCustomized(CustomizedProps bit, const T &value, bool hasParent, Inherited inherited,
                                    Set set) {
    if (isPropCustomized(bit) && hasParent && inherited() == value) {
        setPropCustomized(bit, false);
        return;
    }
    StyleUpdateBatch batch(this);
    setPropCustomized(bit, true);
    set(value);
}

} // namespace quorvix
