#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <memory>

#include "window/kit/action_router.h"
#include "window/kit/installed_service.h"

class QLineEdit;
class QWidget;

namespace quorvix {

class ColorPopover;
class EditorWindowController;
class InspectorPanel;
class MainEditorWindowController;
class MindMapDialogs;
class MindMapElement;
class MindMapProvider;
class SegmentedControlItem;
class StylePreset;

// What the window asks of the style, icon and image panels, which sit above
// it: the Icon, Stylesheet and Style tabs of the inspector, the items of the
// style toolbar strip, the colour popover, the preset picker and the style
// property dialogs. The panels library installs its factory at start-up;
// until then every answer is null and the window shows placeholders.
class WindowPanelFactory : public InstalledService<WindowPanelFactory> {
public:
    virtual ~WindowPanelFactory() = default;

    // instance(): the factory installed at start-up (a base one that makes nothing, until then).

    // The controller of an inspector tab ("Icon", "Stylesheet", "Style"), or null.
    virtual InspectorPanel *makeInspectorPanel(const QString &identifier, EditorWindowController *window);
    // The items of the style toolbar strip, their controls children of `parent`.
    virtual QList<SegmentedControlItem *> makeStyleToolbarItems(EditorWindowController *window,
                                                                QWidget *parent);
    // The colour grid popover (a child of `parent`), or null.
    virtual ColorPopover *makeColorPopover(EditorWindowController *window, QWidget *parent);
    // Runs the style preset picker for the element modally and answers the
    // chosen preset; null when cancelled or when the element has no presets.
    virtual std::shared_ptr<StylePreset> pickStylePresetForElement(EditorWindowController *window,
                                                                   MindMapElement *element);
    // The map style, group-border and picture-link dialogs, or null for the map's defaults.
    virtual MindMapDialogs *styleDialogs(EditorWindowController *window);
};

// The explorer behind a sidebar entry, as the main window drives it: the
// commands it creates or imports maps with (newDocument, importDocument,
// importPdf) through the command chain's protocol, its activation, its
// revalidation on window updates and the toolbar's search field.
class SidebarExplorer : public ActionResponder {
public:
    virtual void setActive(bool active) { (void)active; }
    virtual void windowDidUpdate() {}
    virtual bool isSearchTarget() const { return false; }
    virtual void setSearchBar(QLineEdit *field) { (void)field; }
};

// One entry of the main window's sidebar: the view it shows, its button's
// icon and tool tip, whether it has a button now, and its provider.
class SidebarEntry {
public:
    virtual ~SidebarEntry() = default;
    // Owned by the window once it is shown in the sidebar.
    virtual QWidget *view() = 0;
    virtual QString title() const = 0;
    virtual QIcon icon() const { return QIcon(); }
    virtual bool enabled() const { return true; }
    virtual MindMapProvider *provider() const { return nullptr; }
    virtual void setActive(bool active) { (void)active; }
    // The entry's explorer; null for the cloud set-up list.
    virtual SidebarExplorer *explorer() { return nullptr; }
};
using SidebarEntries = QList<std::shared_ptr<SidebarEntry>>;

// Makes the sidebar's entries, in order: the local store, Dropbox, Google
// Drive, OneDrive, Nextcloud, Nutstore, maps anywhere on disk, the cloud
// set-up list. The explorers' library installs its factory at start-up (the
// application always has it); the base one makes stand-ins for tests of the
// window alone.
class SidebarEntryFactory : public InstalledService<SidebarEntryFactory> {
public:
    virtual ~SidebarEntryFactory() = default;

    virtual SidebarEntries makeSidebarEntries(MainEditorWindowController *window);
};

} // namespace quorvix
