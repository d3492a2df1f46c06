#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "explorers/base/mind_map_explorer_base.h"
#include "store/provider_type.h"
#include "window/dialogs/modeless_panel_controller.h"
#include "window/toolbar/mind_map_search_field.h"

namespace quorvix {

// A small modeless window that hosts one explorer of one provider so that the
// user can pick something in it: a map or a document to link to, a picture
// in a cloud, or the target folder of a copy or a move. The class operations
// are the entry points; the callback receives the picked item's identifier
// once, after the window started closing with a choice (OK or a double
// click), and never after Cancel, the close button, or the window going away
// because the user turned to another window or to another window's menu.
// Menus of the picker itself (its search field's scope menu) leave it open.
//
// Explorers come from a registry of factories by provider type: the local
// store registers at start-up, each cloud when its explorer exists. Types
// without a factory open nothing and never call back.
class ExplorerBrowserController : public ModelessPanelController, public MindMapBrowserDelegate {
    Q_OBJECT
public:
    using Callback = std::function<void(const QString &selection)>;
    using ExplorerFactory = std::function<MindMapExplorerBase *(int mode)>;

    static void registerExplorerFactory(ProviderType type, ExplorerFactory factory);
    static void unregisterExplorerFactory(ProviderType type);
    static bool hasExplorerFactory(ProviderType type);
    // A new explorer of the type in the mode, or null.
    static MindMapExplorerBase *newExplorerForProviderType(ProviderType type, int mode);

    // The picker, shown, or null when the type has no explorer.
    static ExplorerBrowserController *runBrowserForProvider(ProviderType type, int mode,
                                                            const QString &selection, Callback onSelected);
    // Files (type 5): the open panel at once, the callback with the path or with null when cancelled.
    static ExplorerBrowserController *selectMindMapHyperLink(ProviderType type, const QString &currentLink,
                                                             Callback onSelected);
    static ExplorerBrowserController *selectCloudDocLink(ProviderType type, const QString &currentLink,
                                                         Callback onSelected);
    static ExplorerBrowserController *selectImageInCloud(ProviderType type, Callback onSelected);
    static ExplorerBrowserController *selectCopyToCloudTarget(ProviderType type, Callback onSelected);
    static ExplorerBrowserController *selectMoveToCloudTarget(ProviderType type, Callback onSelected);

    // Takes the explorer (this becomes its browser delegate and parent).
    ExplorerBrowserController(MindMapExplorerBase *explorer, Callback onSelected);
    ~ExplorerBrowserController() override;

    MindMapExplorerBase *explorer() const { return m_explorer; }
    MindMapSearchField *searchField() const { return m_searchField; }
    QLabel *targetLabel() const { return m_targetLabel; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QString targetPrefix() const { return m_targetPrefix; }
    QString selection() const { return m_selection; }

    // OK enabled exactly while the explorer has a selected item; the caption "prefix title".
    void windowDidUpdate();
    void okButtonClicked();
    void endBrowserWithSelection(const QString &selection) override;

    // The window's title and caption prefix of a mode.
    static QString titleForMode(int mode, const MindMapProvider *provider);
    static QString prefixForMode(int mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void windowDidLoad();
    bool belongsToThisWindow(const QObject *object) const;

    QPointer<MindMapExplorerBase> m_explorer;
    Callback m_onSelected;
    QPointer<MindMapSearchField> m_searchField;
    QPointer<QWidget> m_explorerContainer;
    QPointer<QLabel> m_targetLabel;
    QPointer<QPushButton> m_okButton;
    QPointer<QPushButton> m_cancelButton;
    QString m_targetPrefix;
    QString m_selection;
    QTimer m_updateTimer;
    bool m_closing = false;
};

} // namespace quorvix
