#pragma once

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

#include "explorers/base/mind_map_explorer_base.h"
#include "window/shell/window_factories.h"

namespace quorvix {

class MindMapProvider;

// A pane of the main window's sidebar around any view: the sidebar shows a
// button for it while it is enabled, with its icon and title as tool tip.
class CloudNavigationItem : public SidebarEntry {
public:
    explicit CloudNavigationItem(QWidget *view, QString title = QString());
    QWidget *view() override { return m_view; }
    QString title() const override { return m_title; }

private:
    QPointer<QWidget> m_view;
    QString m_title;
};

// A pane that holds an explorer: icon, title and enabled come from the
// explorer's provider (not kept: providers outlive the sidebar, and a
// provider that is gone hides the button); activation reaches the explorer.
class ProviderNavigationItem : public SidebarEntry {
public:
    explicit ProviderNavigationItem(MindMapExplorerBase *explorer);
    ~ProviderNavigationItem() override;
    QWidget *view() override;
    QString title() const override;
    QIcon icon() const override;
    bool enabled() const override;
    MindMapProvider *provider() const override;
    void setActive(bool active) override;
    SidebarExplorer *explorer() override { return m_explorer; }
    MindMapExplorerBase *explorerBase() const { return m_explorer; }

private:
    QPointer<MindMapExplorerBase> m_explorer;
};

// The set-up list of the cloud providers: one row per registered provider
// (except the local store and the Files provider) with a Connect or
// Disconnect button. Providers registered after the list was made do not
// appear; the rows reload when the providers change.
class CloudSetupViewController : public QObject {
    Q_OBJECT
public:
    static constexpr int RowHeight = 44;

    explicit CloudSetupViewController(QObject *parent = nullptr);
    ~CloudSetupViewController() override;

    QString title() const;
    QWidget *view();
    QLabel *headerLabel() const { return m_headerLabel; }
    QListView *tableView() const { return m_tableView; }
    // The providers the list shows (fixed when it was made; gone ones skipped).
    QList<std::shared_ptr<MindMapProvider>> providers() const;
    void updateProvidersState();
    void providerButtonClicked(int row);
    // The button title of a row: "action_connect" or "action_disconnect".
    QString buttonTitle(int row) const;

private:
    void loadProviders();
    void loadView();

    QList<std::weak_ptr<MindMapProvider>> m_providers;
    QPointer<QWidget> m_view;
    QPointer<QLabel> m_headerLabel;
    QPointer<QListView> m_tableView;
    class SetupListModel *m_model = nullptr;
};

// The set-up list's pane: always shown.
class SetupNavigationItem : public SidebarEntry {
public:
    explicit SetupNavigationItem(CloudSetupViewController *controller);
    ~SetupNavigationItem() override;
    QWidget *view() override;
    QString title() const override;
    QIcon icon() const override;
    CloudSetupViewController *controller() const { return m_controller; }

private:
    QPointer<CloudSetupViewController> m_controller;
};

// The sidebar's entries: the local store explorer, an explorer per cloud
// that has one (none yet), a placeholder for each cloud and maps on disk
// until their explorers exist, and the cloud set-up list.
class ExplorerSidebarEntryFactory : public SidebarEntryFactory {
public:
    SidebarEntries makeSidebarEntries(MainEditorWindowController *window) override;
};

// Installs the sidebar's entries and the picker's explorers and hook; called
// by the application's window set-up.
void installExplorerServices();

} // namespace quorvix
