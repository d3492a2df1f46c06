#pragma once

#include "app/preferences/preferences_pane.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace quorvix {

// The Maintenance pane: exporting the local store to an archive, importing an
// archive, and publishing the store as a folder of map files. The buttons ask
// the application through signals; the info button opens the help page.
class MaintenanceViewController : public PreferencesPane {
    Q_OBJECT
public:
    explicit MaintenanceViewController(QWidget *parent = nullptr);

    QLabel *storeHint = nullptr;
    QToolButton *infoButton = nullptr;
    QLabel *storePurposeLabel = nullptr;
    QPushButton *exportButton = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *publishButton = nullptr;

    // A title ending in the horizontal ellipsis (added unless it is there).
    static QString withEllipsis(const QString &title);

signals:
    void exportMindMapStore();
    void importMindMapStore();
    void publishMindMapStore();
    // The help page of a key ("storage-mac") should open.
    void openHelpPage(const QString &key);

protected:
    void loadView() override;
};

} // namespace quorvix
