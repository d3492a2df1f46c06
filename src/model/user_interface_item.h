#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace quorvix {

// The editing actions whose menu items and toolbar buttons the map enables. Some are carried out
// by other components (links, groups, checkboxes, layout, rotation); the map answers for them all
// the same because they depend only on its state.
enum class MapAction {
    CopyAsOutline,
    CopyAsImage,
    EditMindMapStyle,
    AddCentralTheme,
    EditProperties,
    Copy,
    Cut,
    Delete,
    CopySelectionAsOutline,
    CopySelectionAsImage,
    ClearStyleCustomization,
    AddContactLink,
    ShowIconPickerPanel,
    ShowDatePickerPanel,
    SetupCheckboxes,
    ToggleCheckedState,
    ResetCheckedState,
    AddURLLink,
    DeleteAlt,
    AddCustomImage,
    AddUnlinkedImage,
    InvokeEmbeddedImagePicker,
    ToggleShowHull,
    AddNodeGroup,
    ChangeBorderStyle,
    ChangeLineStyle,
    ChangeStrokeWidth,
    AddImageAsTopic,
    ClearEmbeddedImage,
    ChangeTextAlignment,
    ApplyDefaultWordWrap,
    ChangePathStyle,
    ClearPathCustomization,
    ChangeSourceArrowStyle,
    ChangeTargetArrowStyle,
    ToggleCrossLinkStyledAsHierarchy,
    AddChildNode,
    MakeMainCentralTheme,
    AddSiblingNode,
    InsertSiblingNode,
    InsertNode,
    ApplyPaletteIndex,
    Paste,
    PasteAsCentralTheme,
    PasteTextAsList,
    ChangeLayoutMode,
    CopyStyle,
    PasteStyle,
    ToggleCollapsed,
    FullExpand,
    FullCollapse,
    ExpandChildren,
    CollapseChildren,
    Collapse,
    Expand,
    HideSelected,
    HideChildren,
    FullHide,
    ShowSelected,
    ShowChildren,
    FullShow,
    Rotate90CW,
    Rotate90CCW,
    Rotate180,
    FlipBranchHorizontal,
    FlipBranchVertical,
    ClearHyperlink,
    EditText,
    EditImage,
    EditImageLink,
    ToggleImagePositionLocked,
    OrderContainedElementBackward,
    OrderContainedElementForward,
    OrderElementForward,
    OrderElementBackward,
    OrderUpSelectedNode,
    OrderDownSelectedNode,
    AddText,
    Count
};

// The action's name, as menu items and toolbar buttons carry it: the command's method name
// ("copy", "addChildNode", "delete").
QString mapActionName(MapAction action);
// The action of a name; none for a name the map does not know.
std::optional<MapAction> mapActionFromName(QStringView name);

// What validation sees of a menu item or toolbar button: its action's name and, for a menu item,
// its title, which validation may change.
struct UserInterfaceItem {
    QString action;
    bool isMenuItem = false;
    QString title;
};

} // namespace quorvix
