#pragma once

#include <QObject>
#include <QPointer>

#include "model/mind_map_listeners.h"
#include "window/shell/inspector_panel.h"

class QMenu;

namespace quorvix {

class EditorInterface;
class MindMapNode;
class TextViewEx;

// What the note tab needs of its window: the map it shows and the editor
// document behind it.
class EmbeddedNotePanelControllerDelegate {
public:
    virtual ~EmbeddedNotePanelControllerDelegate() = default;
    virtual MindMap *getActiveMindMap() const = 0;
    virtual EditorInterface *editorInterface() const { return nullptr; }
};

// The Note tab of the inspector: the selected topic's note, edited in place.
// It is the map's modeless editor: before the selection changes it writes a
// pending edit into the topic that is being left (one undo step), after the
// change it shows the note of the newly focused topic. Typing has its own undo
// history, cleared whenever another note is shown.
class EmbeddedNotePanelController : public QObject, public InspectorPanel, public MindMapModelessEditor {
    Q_OBJECT
public:
    static const QString FontSizeKey; // "Note.FontSize"

    explicit EmbeddedNotePanelController(EmbeddedNotePanelControllerDelegate *delegate);
    ~EmbeddedNotePanelController() override;

    TextViewEx *noteMemo() const { return m_noteMemo; }
    bool isReadOnly() const { return m_readOnly; }
    bool isHidden() const { return m_hidden; }
    bool isEnabled() const { return m_enabled; }
    bool isModified() const { return m_modified; }
    int fontSize() const { return m_fontSize; }

    // ---- InspectorPanel ----
    QWidget *view() override { return m_view; }
    void setReadOnly(bool readOnly) override;
    void setHidden(bool hidden) override;
    void setEnabled(bool enabled) override;
    void windowWillClose() override;
    QWidget *firstResponder() override;

    // ---- MindMapModelessEditor ----
    void beforeChangingSelection(MindMapElement *element) override;
    void afterChangingSelection(MindMapElement *element) override;
    void dropSelection() override;
    void attributeChanged(MindMapElement *element, quint64 attribute) override;

    void loadNoteFromNode(MindMapNode *node);
    void updateNoteMemoState();
    void clearNoteUndo();
    // The view lost the keyboard focus: the document commits its modeless editors.
    void textDidEndEditing();
    // The font-size submenu of the view's context menu (nothing while disabled or read-only).
    void addFontSizeMenu(QMenu *menu);
    void changeNoteFontSize(int size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFont noteFont() const;
    void commitFocusedNote();

    EmbeddedNotePanelControllerDelegate *m_delegate;
    QPointer<QWidget> m_view;
    QPointer<TextViewEx> m_noteMemo;
    bool m_readOnly = false;
    bool m_hidden = true;
    bool m_enabled = false;
    bool m_modified = false;
    bool m_darkMode = false;
    int m_loading = 0;
    int m_locked = 0;
    int m_fontSize = 0;
};

} // namespace quorvix
