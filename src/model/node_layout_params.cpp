/*
 * Converts a branch layout between three forms: the triple of mode, direction and flow, an older
 * single direction code, and strings in the user defaults. Going from the older code starts with
 * the mode's defaults and overrides some of them; going back drops what one code cannot express.
 * The layout for new maps is saved under the current keys and read from them, or from the older
 * pair when no mode is stored under the current key.
 */
#include "model/node_layout_params.h"

#include "base/value_set_strings.h"
#include "model/mind_map_node.h"
#include "platform/user_defaults.h"

#include <initializer_list>

namespace quorvix {

LayoutDirection defaultLayoutDirection2(int mode) {
    switch (mode) {
    case LayoutFree:
        return DirectionManual;
    case LayoutTopDown:
        return DirectionBottom;
    case LayoutHLinear:
        return DirectionAlternatingCompact;
    // The strict modes and the list land here, as does any int outside the value set.
    default:
        return DirectionAuto;
    }
}

LayoutFlow defaultLayoutFlow(int mode) {
    switch (mode) {
    case LayoutList:
        return FlowAuto;
    case LayoutTopDown:
    case LayoutHLinear:
        return FlowLtr;
    // Free form and the strict modes land here, as does any int outside the value set.
    default:
        return FlowDefault;
    }
}

NodeLayoutParams::NodeLayoutParams() = default;

NodeLayoutParams::NodeLayoutParams(int mode, int direction, quint64 flow)
    : m_mode(mode), m_direction(direction), m_flow(flow) {}

// The member defaults do not show through, because setLayoutMode() assigns all three values.
NodeLayoutParams NodeLayoutParams::fromDirection1(int mode, int direction1) {
    NodeLayoutParams params;
    params.setLayoutMode(mode, direction1);
    return params;
}

// Takes a snapshot that does not follow later changes of the topic. The node is read at once, so
// it must not be null.
NodeLayoutParams::NodeLayoutParams(const MindMapNode *node)
    : m_mode(node->layoutMode()), m_direction(node->layoutDirection()), m_flow(node->layoutFlow()) {}

void NodeLayoutParams::setLayoutMode(int mode, int direction1) {
    // The mode's own direction and flow, and what an older direction code changes of them
    // (-1: the mode's own stays).
    struct FromDirection1 {
        int mode;
        int direction1;
        int direction;
        int flow;
    };
    // A pair without a row keeps the mode's defaults. LayoutTopDown with Direction1Bottom needs
    // none, since its defaults are already DirectionBottom and FlowLtr. Each pair is listed once,
    // so the order of the rows does not matter.
    static constexpr FromDirection1 changes[] = {
        {LayoutStrictHorizontal, Direction1Left, DirectionLeft, -1},
        {LayoutStrictHorizontal, Direction1Right, DirectionRight, -1},
        {LayoutStrictHorizontal, Direction1Manual, DirectionManual, -1},
        {LayoutStrictVertical, Direction1Top, DirectionTop, -1},
        {LayoutStrictVertical, Direction1Bottom, DirectionBottom, -1},
        {LayoutStrictVertical, Direction1Manual, DirectionManual, -1},
        {LayoutList, Direction1Left, -1, FlowRtl},
        {LayoutList, Direction1TopLtr, DirectionTop, -1},
        {LayoutList, Direction1TopRtl, DirectionTop, FlowRtl},
        {LayoutTopDown, Direction1Top, DirectionTop, -1},
        {LayoutTopDown, Direction1TopRtl, DirectionTop, FlowRtl},
        {LayoutTopDown, Direction1BottomRtl, -1, FlowRtl},
        {LayoutHLinear, Direction1Right, DirectionAlternating, -1},
        {LayoutHLinear, Direction1Top, DirectionTop, -1},
        {LayoutHLinear, Direction1Bottom, DirectionBottom, FlowRtl},
    };
    m_mode = mode;
    // Defaults go in before the table is searched, because a row may replace just one of the two.
    // LayoutList with Direction1Left changes the flow to FlowRtl and keeps DirectionAuto.
    m_direction = defaultLayoutDirection2(mode);
    m_flow = defaultLayoutFlow(mode);
    for (const FromDirection1 &change : changes) {
        if (change.mode != mode || change.direction1 != direction1)
            continue;
        // A negative entry means keep, so a direction or flow listed in the table has to be zero
        // or above.
        if (change.direction >= 0)
            m_direction = change.direction;
        if (change.flow >= 0)
            m_flow = quint64(change.flow);
        break;
    }
}

namespace {
struct Direction1Of {
    int direction;
    int direction1;
};

// The older code listed for the direction, or the fallback.
int direction1Of(int direction, std::initializer_list<Direction1Of> table, int fallback) {
    for (const Direction1Of &entry : table)
        if (entry.direction == direction)
            return entry.direction1;
    return fallback;
}
} // namespace

// Flow counts only for LayoutList and LayoutTopDown. The other modes drop it, so a trip through
// the older code and back resets it to the mode's default.
int NodeLayoutParams::getLayoutDirection1() const {
    const int fallback = m_mode == LayoutTopDown ? Direction1Bottom : Direction1Auto;
    switch (m_mode) {
    case LayoutStrictHorizontal:
        return direction1Of(m_direction,
                            {{DirectionRight, Direction1Right},
                             {DirectionLeft, Direction1Left},
                             {DirectionManual, Direction1Manual}},
                            fallback);
    case LayoutStrictVertical:
        return direction1Of(m_direction,
                            {{DirectionTop, Direction1Top},
                             {DirectionBottom, Direction1Bottom},
                             {DirectionManual, Direction1Manual}},
                            fallback);
    case LayoutList:
        // For a list the flow picks the side, and the direction only separates top from the rest:
        // FlowRtl gives Direction1TopRtl with DirectionTop and Direction1Left otherwise.
        if (m_flow == FlowRtl)
            return m_direction == DirectionTop ? Direction1TopRtl : Direction1Left;
        if (m_flow == FlowLtr)
            return m_direction == DirectionTop ? Direction1TopLtr : Direction1Right;
        return Direction1Auto;
    case LayoutTopDown:
        // Here the direction picks the edge first, and flow only singles out right-to-left; other
        // flows share the plain code.
        if (m_direction == DirectionTop)
            return m_flow == FlowRtl ? Direction1TopRtl : Direction1Top;
        if (m_direction == DirectionBottom)
            return m_flow == FlowRtl ? Direction1BottomRtl : Direction1Bottom;
        // Other directions have no code in this mode and are reported as its default, bottom.
        return Direction1Bottom;
    case LayoutHLinear:
        // Alternating travels as Direction1Right and the compact form as Direction1Auto.
        // setLayoutMode() restores both, the second because it has no row and the mode's default
        // is DirectionAlternatingCompact.
        return direction1Of(m_direction,
                            {{DirectionTop, Direction1Top},
                             {DirectionBottom, Direction1Bottom},
                             {DirectionAlternating, Direction1Right},
                             {DirectionAlternatingCompact, Direction1Auto}},
                            fallback);
    // Free form and unknown modes give the automatic code whatever their direction and flow, so
    // both are lost in it.
    default:
        return Direction1Auto;
    }
}

namespace {
const QString kNewMode = QStringLiteral("NewMindMap.LayoutMode");
const QString kNewDirection = QStringLiteral("NewMindMap.LayoutDirection");
const QString kNewFlow = QStringLiteral("NewMindMap.LayoutFlow");
// Older keys, still read but never written.
const QString kOldMode = QStringLiteral("newMindMapLayoutMode2");
const QString kOldDirection = QStringLiteral("newMindMapLayoutDirection2");
} // namespace

void NodeLayoutParams::saveNewMindMapLayoutParams(const NodeLayoutParams &params) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A mode outside the range is not written. Removing the key also keeps an earlier mode from
    // being paired with the new direction and flow; the next read then goes to the older keys and
    // ignores the two strings stored below.
    if (params.mode() >= LayoutFree && params.mode() <= highLayoutMode)
        defaults.setString(kNewMode, layoutModeToString(params.mode()));
    else
        defaults.removeObjectForKey(kNewMode);
    defaults.setString(kNewDirection, layoutDirection2ToString(params.direction()));
    defaults.setString(kNewFlow, layoutFlowToString(int(params.flow())));
}

NodeLayoutParams NodeLayoutParams::getNewMindMapLayoutParams() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QVariant stored = defaults.objectForKey(kNewMode);
    // The mode key alone decides which set of keys is read.
    if (stored.isValid() && !stored.isNull()) {
        // The mode has to be known first, because it selects the fallbacks passed for direction
        // and flow.
        const int mode = stringToLayoutMode(stored.toString());
        const LayoutDirection direction =
            stringToLayoutDirection2(defaults.stringForKey(kNewDirection), defaultLayoutDirection2(mode));
        const LayoutFlow flow = stringToLayoutFlow(defaults.stringForKey(kNewFlow), defaultLayoutFlow(mode));
        return NodeLayoutParams(mode, direction, flow);
    }
    const int mode = stringToLayoutMode(defaults.stringForKey(kOldMode));
    // The older pair has no separate flow, so fromDirection1() derives it. LayoutTopDown with the
    // fallback code Direction1Bottom becomes DirectionBottom and FlowLtr.
    const LayoutDirection1 code = stringToLayoutDirection1(
        defaults.stringForKey(kOldDirection), mode == LayoutTopDown ? Direction1Bottom : Direction1Auto);
    return fromDirection1(mode, code);
}

} // namespace quorvix
