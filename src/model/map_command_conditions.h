#pragma once

namespace quorvix {

class MindMap;

// When the map's topic commands can run, from the map's state alone (the
// selection, the focused topic, read-only). The menu validation adds its own
// outer rules (the map enabled, the canvas focused) before asking these.
namespace MapCommandConditions {

// A focused topic on a map that is not read-only: links, icons, dates,
// checkboxes, pictures and branch borders.
bool canEditFocusedTopic(const MindMap &map);
// toggleCollapsed, fullExpand, fullCollapse, expandChildren, collapseChildren.
bool canToggleCollapsed(const MindMap &map);
bool canCollapse(const MindMap &map);
bool canExpand(const MindMap &map);
// hideSelected, hideChildren, fullHide, showSelected, showChildren, fullShow.
bool canHideOrShow(const MindMap &map);
// The rotate and flip commands: one free-form root that nothing lays out.
bool canTransformBranch(const MindMap &map);
bool canClearHyperlink(const MindMap &map);
bool canClearEmbeddedImage(const MindMap &map);
bool canAddImageAsTopic(const MindMap &map);
bool canMakeMainCentralTheme(const MindMap &map);
// editImage and editImageLink.
bool canEditImage(const MindMap &map);
bool canToggleImagePositionLocked(const MindMap &map);
bool canOrderContainedElementBackward(const MindMap &map);
bool canOrderContainedElementForward(const MindMap &map);
// orderElementForward and orderElementBackward.
bool canOrderElement(const MindMap &map);
bool canOrderUpSelectedNode(const MindMap &map);
bool canOrderDownSelectedNode(const MindMap &map);

} // namespace MapCommandConditions

} // namespace quorvix
