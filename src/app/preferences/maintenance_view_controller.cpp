/*
 * Lays out a page with an explanation of the local store, a help button and three buttons for
 * exporting, importing and publishing it. The page does none of that work in loadView: clicks are
 * passed on to exportMindMapStore, importMindMapStore and publishMindMapStore. The help button
 * emits openHelpPage with the name of a page.
 */
#include "app/preferences/maintenance_view_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/preferences/preferences_icons.h"
#include "platform/string_table.h"

namespace quorvix {

MaintenanceViewController::MaintenanceViewController(QWidget *parent)
    : PreferencesPane({"Maintenance", "folder_wrench", "local_store_options_title"}, parent) {}

// Adds the ellipsis only when it is not there yet, so a translation may come with or without it:
// "Export" becomes "Export…" and "Export…" stays as it is. The test looks for the single character
// U+2026.
QString MaintenanceViewController::withEllipsis(const QString &title) {
    const QChar ellipsis(0x2026);
    return title.endsWith(ellipsis) ? title : title + ellipsis;
}

void MaintenanceViewController::loadView() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto *hintRow = new QHBoxLayout;
    storeHint = new QLabel(text("local_store_directory_description"), this);
    storeHint->setWordWrap(true);
    // A label that wraps can shrink to a narrow column, so this keeps its lines at a readable
    // length.
    storeHint->setMinimumWidth(380);
    infoButton = new QToolButton(this);
    infoButton->setObjectName(QStringLiteral("infoButton"));
    infoButton->setToolTip(text("help_ad_dialog_help_button"));
    // A tool button with an icon shows only the icon by default, so the tooltip is what makes this
    // caption visible.
    infoButton->setText(text("help_ad_dialog_help_button"));
    infoButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    infoButton->setAutoRaise(true);
    connect(infoButton, &QToolButton::clicked, this,
            [this] { emit openHelpPage(QStringLiteral("storage-mac")); });
    hintRow->addWidget(storeHint, 1);
    hintRow->addWidget(infoButton, 0, Qt::AlignTop);
    layout->addLayout(hintRow);

    storePurposeLabel = new QLabel(text("local_store_export_import_message"), this);
    storePurposeLabel->setWordWrap(true);
    layout->addWidget(storePurposeLabel);

    auto *buttons = new QHBoxLayout;
    exportButton = new QPushButton(withEllipsis(text("local_store_export_title")), this);
    importButton = new QPushButton(withEllipsis(text("local_store_import_title")), this);
    publishButton = new QPushButton(withEllipsis(text("action_export_local_mind_maps_to_folder")), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    importButton->setObjectName(QStringLiteral("importButton"));
    publishButton->setObjectName(QStringLiteral("publishButton"));
    connect(exportButton, &QPushButton::clicked, this, &MaintenanceViewController::exportMindMapStore);
    connect(importButton, &QPushButton::clicked, this, &MaintenanceViewController::importMindMapStore);
    connect(publishButton, &QPushButton::clicked, this, &MaintenanceViewController::publishMindMapStore);
    buttons->addWidget(exportButton);
    buttons->addWidget(importButton);
    buttons->addWidget(publishButton);
    // Takes up the spare width, so the buttons stay together at the start of the row.
    buttons->addStretch();
    layout->addLayout(buttons);
    // Takes up the spare height, so the content stays at the top when the window is taller.
    layout->addStretch();
}

} // namespace quorvix
