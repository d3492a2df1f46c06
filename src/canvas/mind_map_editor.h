#pragma once

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

#include "canvas/inplace_editing_view.h"
#include "canvas/mind_map_viewer.h"
#include "formats/outputs/contact_handler_editor.h"

#include <QMenu>

namespace quorvix {

class BaseContactHandler;
class ContactStore;
class MindMapSpellChecker;
class MindMapText;
struct UserInterfaceItem;

// The submenus of the main menu the canvas's context menus copy.
enum class EditorSubmenu { Edit, Style, CollapseExpand, Zoom };

// The editing canvas: the viewer turned into an editor. It adds in-place text
// editing of topics and free texts, the keyboard commands that add and
// delete topics, the context menus, the date picker popover, the checkbox
// click and the whole-map spell check. Every change goes through the map's
// editing commands, which take the undo snapshots.
class MindMapEditor : public MindMapViewer, public InplaceEditorDelegate, public ContactHandlerEditor {
    Q_OBJECT
public:
    // Gives a fresh menu (owned by the caller) with the items of one main-menu submenu; null for
    // none. The application's menu builder installs one; until then the editor's own items serve.
    using SubmenuProvider = std::function<QMenu *(EditorSubmenu submenu, QWidget *parent)>;
    // Makes the content of the date picker popover: a widget that calls `picked` with the chosen
    // day, or an invalid date for the clear button. The window installs its date picker; without
    // one the editor offers none.
    using DatePickerFactory =
        std::function<QWidget *(const QDateTime &initial, std::function<void(const QDateTime &)> picked)>;
    // Makes the content of an element's action bar (topic 1, cross link 2, parent line 4, free
    // picture 8, free text 16), null for none. Until the window installs one, no bar is shown. A
    // content with an "elementPopupBounds" property (a QRectF in map coordinates) is pointed there.
    // The canvas keeps one popup per element type and hands it as `parent` each time: a factory
    // may answer the content it made there before, brought up to date, in place of a new one.
    using ActionBarFactory =
        std::function<QWidget *(int elementType, MindMapElement *element, QWidget *parent)>;
    // Fills the setup menu of a topic's progress icon. Until one is installed the editor lists the
    // checkbox modes.
    using CheckboxMenuFiller = std::function<void(QMenu *menu, MindMap *map)>;

    explicit MindMapEditor(QWidget *parent = nullptr);
    ~MindMapEditor() override;

    // ---- in-place editing ----
    void startEditingNewNode(MindMapNode *node, const QByteArray &undoState) override;
    void startEditingExistingNode(MindMapNode *node) override;
    void startEditingText(MindMapText *text, const QByteArray &undoState, bool creatingText) override;
    void startEditingElement(MindMapElement *element, const QByteArray &undoState, bool creatingElement);
    void stopEditing(int reason) override;
    QPointF mapToViewSpace(const QPointF &mapPoint) const override {
        return MindMapViewer::mapToViewSpace(mapPoint);
    }
    bool isInplaceEditing() const override { return m_editingView != nullptr; }
    InplaceEditingView *editingView() const { return m_editingView; }
    MindMapElement *editingElement() const { return m_editingElement.lock().get(); }
    void clearDelayedUndoState();
    void performCancelEditorModes() override;
    void mindMapLoaded(MindMapLoadKind kind) override;

    // ---- keyboard and menu commands ----
    void insertTab();
    void insertNewline();
    void insertLineBreak();
    void deleteBackward();
    void deleteForward();
    void deleteWordBackward();
    void addChildNode();
    void addSiblingNode();
    void addText();
    void deleteSelection();
    // Menu and toolbar enabling, by the action's name ("addChildNode", "checkSpelling:" …).
    bool validateUserInterfaceItem(UserInterfaceItem &item) const;

    // ---- context menus ----
    void setSubmenuProvider(SubmenuProvider provider) { m_submenuProvider = std::move(provider); }
    // The menu for a secondary click at a view point (selects what is hit first); kept by the editor.
    QMenu *menuForEvent(const QPointF &viewPoint);
    // The menu of the selection as it is (the menu key's).
    QMenu *menuForSelection();
    QMenu *readWriteEditorMenu();
    QMenu *readOnlyEditorMenu();
    QMenu *slideShowEditorMenu();
    void addSubMenu(QMenu *submenu, QMenu *menu);

    // ---- action bars ----
    void setActionBarFactory(ActionBarFactory factory);
    void invokeElementActionBar() override;
    // The action bar on screen, or null.
    QWidget *actionBar() const { return m_actionBar && m_actionBar->isVisible() ? m_actionBar.data() : nullptr; }

    // ---- date picker ----
    void setDatePickerFactory(DatePickerFactory factory) { m_datePickerFactory = std::move(factory); }
    void invokeDatePicker();
    void popoverDatePicked(const QDateTime &date);
    QWidget *datePickerPopover() const { return m_datePickerPopover; }
    bool isActionBarVisible() const override;

    // ---- checkbox ----
    void setCheckboxMenuFiller(CheckboxMenuFiller filler) { m_checkboxMenuFiller = std::move(filler); }
    bool handleCheckboxClick(MindMapNode *node, const QPointF &mapPoint) override;
    // The setup menu the last progress-icon click popped up (for tests and the window).
    QMenu *checkboxMenu() const { return m_checkboxMenu; }

    // ---- contacts ----
    // The canvas's contact handler, made on first use over the address book (or the given store).
    BaseContactHandler *contactHandler();
    void setContactStore(std::shared_ptr<ContactStore> store);
    // Opens the contact picker next to the selected topic; a picked number or address links it.
    void addContactLink();
    bool handleContactLink(int linkType, const QString &linkId) override;
    MindMap *mindMap() const override { return MindMapViewer::mindMap(); }
    QRectF mapRectToViewRect(const QRectF &rect) const override {
        return MindMapViewer::mapRectToViewRect(rect);
    }
    void showContactCard(const std::shared_ptr<ContactCardModel> &card, const QRectF &relativeTo,
                         RectEdge preferredEdge) override;
    void showContactPicker(const std::shared_ptr<ContactPickerModel> &picker, const QRectF &relativeTo,
                           RectEdge preferredEdge) override;
    void closeContactCard(ContactCardModel *card) override;
    void closeContactPicker(ContactPickerModel *picker) override;
    // The open card and picker popups (for the window and tests).
    QWidget *contactCardPopup() const { return m_contactCardPopup; }
    QWidget *contactPickerPopup() const { return m_contactPickerPopup; }

    // ---- spelling ----
    void checkSpelling();
    void changeSpelling(const QString &replacement);
    void ignoreSpelling(const QString &word);
    MindMapSpellChecker *spellChecker() const { return m_spellChecker.get(); }
    // The auto-focus mode the spell check saves and sets to "selected elements only". The element
    // tools' auto focus installs its own accessors; until then the mode is kept here.
    void setAutoFocusModeAccessors(std::function<int()> getter, std::function<void(int)> setter);
    int autoFocusMode() const;
    void setAutoFocusMode(int mode);

signals:
    // The context menus' exit-full-screen and stop-slideshow items (the window toggles its mode).
    void togglePresentationModeRequested();

protected:
    bool performEditingKey(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The menu of the canvas's state: the slide show's, the read-only one or the editing one.
    QMenu *editorMenu();
    QMenu *defaultSubmenu(EditorSubmenu submenu, QWidget *parent);
    QMenu *submenu(EditorSubmenu which, QWidget *parent);
    void closeDatePicker();
    void closeActionBar();
    void placePopup(QWidget *popup, const QRectF &relativeTo, RectEdge edge);

    std::weak_ptr<MindMapElement> m_editingElement;
    QPointer<InplaceEditingView> m_editingView;
    // The view of the last edit, hidden until the next one.
    QPointer<InplaceEditingView> m_spareEditingView;
    QByteArray m_undoState;
    std::unique_ptr<MindMapSpellChecker> m_spellChecker;
    QPointer<QWidget> m_datePickerPopover;
    QPointer<QMenu> m_contextMenu, m_readOnlyMenu, m_slideShowMenu, m_checkboxMenu;
    SubmenuProvider m_submenuProvider;
    DatePickerFactory m_datePickerFactory;
    ActionBarFactory m_actionBarFactory;
    QPointer<QWidget> m_actionBar;
    // The popups of the action bars by element type, made on first use and kept.
    std::map<int, QPointer<QWidget>> m_actionBarPopups;
    CheckboxMenuFiller m_checkboxMenuFiller;
    std::unique_ptr<BaseContactHandler> m_contactHandler;
    std::shared_ptr<ContactStore> m_contactStore;
    QPointer<QWidget> m_contactCardPopup;
    QPointer<QWidget> m_contactPickerPopup;
    std::function<int()> m_autoFocusGetter;
    std::function<void(int)> m_autoFocusSetter;
    int m_autoFocusMode = 0;
    bool m_stopping = false;
};

} // namespace quorvix
