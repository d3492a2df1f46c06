#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "panels/stylesheets/style_sheet_browser.h"
#include "window/shell/inspector_panel.h"

class QAction;
class QMenu;
class QToolButton;

namespace quorvix {

class EditorWindowController;
class StyleSheet;

// The inspector's Stylesheet tab: every registered sheet as a preview in the
// user's order, where a click applies the sheet to the map (changeStyleSheet
// along the window's command chain). A small toolbar switches edit mode
// (reorder by dragging, open a sheet in the style-sheet editor, delete a
// custom sheet) and holds the settings of the built-in sheets (classic look;
// automatic, light or dark variants). The browser follows the registry's
// notifications; the window keeps its selection on the map's sheet.
class StyleSelectorViewController : public QObject, public InspectorPanel, public StyleSheetBrowserDelegate {
    Q_OBJECT
public:
    // Opens a sheet in the style-sheet editor; none is installed until the editor exists.
    using StyleSheetEditor = std::function<void(const std::shared_ptr<StyleSheet> &sheet)>;
    static void setStyleSheetEditor(StyleSheetEditor editor);
    static bool hasStyleSheetEditor();

    StyleSelectorViewController(EditorWindowController *window,
                                const std::shared_ptr<StyleSheet> &styleSheet);
    ~StyleSelectorViewController() override;

    // ---- InspectorPanel ----
    QWidget *view() override;
    void setHidden(bool hidden) override;
    void mindMapStylesheetChanged(MindMap *map) override;
    void windowWillClose() override;

    // Unless the panel is applying a sheet itself, selects the sheet in the browser.
    void selectStyleSheet(const std::shared_ptr<StyleSheet> &sheet);
    std::shared_ptr<StyleSheet> selectedStyleSheet() const;

    // ---- StyleSheetBrowserDelegate ----
    void applyStyleSheet(const std::shared_ptr<StyleSheet> &sheet) override;
    void updateButtonsState() override;

    bool isEditing() const { return m_editing; }
    void toggleEditMode();
    void setEditing(bool editing);
    void editStyleSheet();
    void deleteCustomStyleSheet();
    // Pops the settings menu up at the settings button (its ticks set first).
    void settingsButtonClicked();
    void updateSettingsMenu();
    void toggleClassicStyle();
    void changeStyleColorMode(quint64 mode);

    StyleSheetBrowserBase *styleSheetBrowser() const { return m_styleSheetBrowser; }
    QToolButton *editModeButton() const { return m_editModeButton; }
    QToolButton *editButton() const { return m_editButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *settingsButton() const { return m_settingsButton; }
    QMenu *settingsMenu() const { return m_settingsMenu; }
    QAction *classicStylesItem() const { return m_classicStylesItem; }
    QAction *automaticModeItem() const { return m_automaticModeItem; }
    QAction *lightModeItem() const { return m_lightModeItem; }
    QAction *darkModeItem() const { return m_darkModeItem; }

private:
    void viewDidLoad();
    void styleManagerChangedNotify(const QString &name);
    void styleManagerStyleOptionsChangedNotify();

    QPointer<EditorWindowController> m_window;
    std::weak_ptr<StyleSheet> m_initialStyleSheet;
    bool m_editing = false;
    int m_selecting = 0;
    QPointer<QWidget> m_view;
    StyleSheetBrowserBase *m_styleSheetBrowser = nullptr;
    QWidget *m_containerView = nullptr;
    QToolButton *m_editModeButton = nullptr;
    QToolButton *m_editButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QAction *m_classicStylesItem = nullptr;
    QAction *m_automaticModeItem = nullptr;
    QAction *m_lightModeItem = nullptr;
    QAction *m_darkModeItem = nullptr;
};

} // namespace quorvix
