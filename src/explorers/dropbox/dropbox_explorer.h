#pragma once

#include <QStringList>

#include "explorers/cloud/cloud_path_explorer.h"

namespace quorvix {

// The cloud explorer of Dropbox, in the sidebar and in the picker windows.
// Folder ids are Dropbox paths with a trailing "/" (the root is "/"),
// compared ignoring case. It lists through a DropboxLister, starts at the
// folder of the map shown (except when picking a target folder) and lists
// again when the service reports that the folder shown changed.
class DropboxExplorer : public CloudPathExplorer {
public:
    explicit DropboxExplorer(int mode, QObject *parent = nullptr);

    // The stack from "/" down to the folder of the path (each with a trailing "/").
    static QStringList stackForPath(const QString &path);

    QString explorerClassName() const override { return QStringLiteral("DropboxExplorer"); }
    std::shared_ptr<CloudListerTask> instantiateLister() override;

protected:
    QWidget *loadView() override;
};

} // namespace quorvix
