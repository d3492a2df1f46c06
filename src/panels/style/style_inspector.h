#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "base/mind_map_types.h"
#include "styles/element_style.h"
#include "window/kit/toolbar_background.h"
#include "window/kit/toolbar_segment.h"
#include "window/shell/inspector_panel.h"

class QLabel;
class QToolButton;

namespace quorvix {

class ColorWell;
class EditorWindowController;
class MindMap;
class MindMapEditor;
class MindMapElement;

// One section of the style inspector: a small panel of controls for one
// group of style properties. The inspector hands it the focused element on
// every refresh; a section shows that element's values (touching a control
// only when its value changed), sends its changes to the canvas's map as one
// undoable command for the whole selection, and enables a reset button only
// while the element's own style customises that property and the window is
// writable.
class StyleInspectorSubViewController : public QObject {
    Q_OBJECT
public:
    StyleInspectorSubViewController(MindMapEditor *editor, const QString &name);
    ~StyleInspectorSubViewController() override;

    QWidget *view() const { return m_view; }
    MindMapEditor *editor() const { return m_editor; }
    MindMap *mindMap() const;
    // The stack was just rebuilt for the element's kind.
    virtual void selectedTypeChanged(MindMapElement *element) { (void)element; }
    // Every refresh: show the element's values, enable the controls.
    virtual void updateWithSelected(MindMapElement *element, bool readWrite) {
        (void)element;
        (void)readWrite;
    }
    virtual void setHidden(bool hidden) { m_hidden = hidden; }
    bool hidden() const { return m_hidden; }
    virtual bool isColorWellActive() const { return false; }
    // The tool tip of every reset button.
    static QString clearCustomizationTooltip();

protected:
    // A caption over the section's rows.
    QLabel *addCaption(const QString &text);
    // A small reset button with the shared tool tip.
    QToolButton *makeResetButton();
    // A reset button that takes the selected elements' customisation of `aspects` away.
    QToolButton *makeResetButton(CustomizedProps aspects);
    // Sends the colour a well announced through `commands` (map commands). The dialog sends a colour
    // at every move of a drag and every key typed into its fields: the colours one opening of the
    // dialog sends to one selection join the steps the first of them took, while nothing else has
    // changed the map's steps since.
    void sendPickedColor(ColorWell *well, const std::function<void(MindMap *)> &commands);

    QPointer<QWidget> m_view;
    MindMapEditor *m_editor;
    bool m_hidden = false;

private:
    // The last colour pick that took or joined a step, and the undo manager's change count after it.
    struct ColorPick {
        QPointer<ColorWell> well;
        quint64 session = 0;
        const void *undoManager = nullptr;
        quint64 changeCount = 0;
        QList<std::weak_ptr<MindMapElement>> selection;
    };
    ColorPick m_lastPick;
};

class FontStyleViewController;
class ShapeStyleViewController;
class LabelStyleViewController;
class GroupStyleViewController;
class ColorStyleViewController;
class SizeStyleViewController;
class RelationStyleViewController;
class MapStyleViewController;

// The panel of the "Style" tab: a strip of five style commands (presets,
// copy, paste, clear) over a stack of sections chosen by the kind of the
// focused element. The window hands it the focused element after every window
// update; the stack is rebuilt only when the kind (or, with nothing selected,
// whether a map is loaded) changes. Hidden, it does nothing.
class StyleInspectorViewController : public QObject, public InspectorPanel {
    Q_OBJECT
public:
    explicit StyleInspectorViewController(EditorWindowController *window);
    ~StyleInspectorViewController() override;

    // ---- InspectorPanel ----
    QWidget *view() override { return m_view; }
    void setHidden(bool hidden) override;
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }
    void selectionChanged(MindMapElement *element) override;

    bool hidden() const { return m_hidden; }
    bool readOnly() const { return m_readOnly; }
    bool isColorWellActive() const;
    ToolbarBackground *toolbar() const { return m_toolbar; }
    QWidget *container() const { return m_container; }
    SegmentedControlItem *commandItem() const { return m_commandItem; }
    const QList<StyleInspectorSubViewController *> &styleViewControllers() const {
        return m_styleViewControllers;
    }
    const QList<StyleInspectorSubViewController *> &visibleViewControllers() const {
        return m_visibleViewControllers;
    }
    // How many times the stack was rebuilt (for tests and benchmarks).
    int rebuildCount() const { return m_rebuildCount; }

    FontStyleViewController *fontSection() const { return m_fontStyleController; }
    ShapeStyleViewController *shapeSection() const { return m_shapeStyleController; }
    LabelStyleViewController *labelSection() const { return m_labelStyleController; }
    GroupStyleViewController *groupSection() const { return m_groupStyleController; }
    ColorStyleViewController *colorSection() const { return m_colorStyleController; }
    SizeStyleViewController *sizeSection() const { return m_sizeStyleController; }
    RelationStyleViewController *relationSection() const { return m_relationStyleController; }
    MapStyleViewController *mapSection() const { return m_mapStyleController; }

    void showViewControllers(const QList<StyleInspectorSubViewController *> &sections);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupToolbar();
    void addStyleViewController(StyleInspectorSubViewController *section);
    void layOut();

    bool m_rtl = false;
    QPointer<EditorWindowController> m_controller;
    MindMapEditor *m_editor = nullptr;
    QPointer<QWidget> m_view;
    QPointer<ToolbarBackground> m_toolbar;
    QPointer<QWidget> m_container;
    QPointer<SegmentedControlItem> m_commandItem;
    QList<StyleInspectorSubViewController *> m_styleViewControllers;
    QList<StyleInspectorSubViewController *> m_visibleViewControllers;
    FontStyleViewController *m_fontStyleController = nullptr;
    ShapeStyleViewController *m_shapeStyleController = nullptr;
    LabelStyleViewController *m_labelStyleController = nullptr;
    GroupStyleViewController *m_groupStyleController = nullptr;
    ColorStyleViewController *m_colorStyleController = nullptr;
    SizeStyleViewController *m_sizeStyleController = nullptr;
    RelationStyleViewController *m_relationStyleController = nullptr;
    MapStyleViewController *m_mapStyleController = nullptr;
    ElementType m_elementType = ElementTypeNone;
    bool m_isMindMap = false;
    bool m_readOnly = true;
    bool m_hidden = true;
    int m_rebuildCount = 0;
};

} // namespace quorvix
