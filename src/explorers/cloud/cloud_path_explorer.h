#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "explorers/cloud/cloud_explorer.h"

namespace quorvix {

// The explorer of a service known by paths: folder ids on the stack are the
// service's paths with a trailing "/" ("/" the root, also the bar's root
// path), compared as the service compares its paths, a trailing "/" not
// counting. The breadcrumbs are the path's components; navigating to one
// rebuilds the stack from "/" down to it. The service says which folder
// holds a path (`ParentOf`) and where the explorer starts when none of its
// maps is open.
class CloudPathExplorer : public CloudExplorer {
    Q_OBJECT
public:
    // The folder holding a path without its trailing "/"; empty where the chain of folders ends.
    using ParentOf = QString (*)(const QString &path);

    CloudPathExplorer(int mode, std::shared_ptr<CloudService> service, ParentOf parentOf,
                      Qt::CaseSensitivity pathCase, QStringList startStack, QObject *parent = nullptr);

    // The path with one trailing "/".
    static QString folderWithSlash(const QString &path);
    // The stack from "/" down to the folder `path` (a trailing "/" on each);
    // "/" alone for an empty path.
    static QStringList folderStack(const QString &path, ParentOf parentOf);

    // Down to the folder of the open map; the start stack when none is open.
    void rebuildStackForCurrentMindMap() override;
    BreadcrumbBarPathItems getBreadcrumbPathItems(const QString &folderId) override;
    void navigateToBreadcrumbPath(const QString &path) override;
    bool isSameFolderId(const QString &a, const QString &b) const override;

protected:
    QWidget *loadView() override;

private:
    ParentOf m_parentOf;
    Qt::CaseSensitivity m_pathCase;
    QStringList m_startStack;
};

} // namespace quorvix
