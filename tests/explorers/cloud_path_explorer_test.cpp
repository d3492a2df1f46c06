// The folder stacks of the explorers of services known by paths, each by its
// service's rule of the folder above a path.
#include <gtest/gtest.h>

#include "clouds/dropbox/dropbox_paths.h"
#include "clouds/webdav/webdav_cloud.h"
#include "explorers/cloud/cloud_path_explorer.h"

namespace quorvix::test {

TEST(CloudPathExplorerStack, RunsFromTheRootByTheServicesParentRule) {
    struct Case {
        const char *name;
        CloudPathExplorer::ParentOf parentOf;
        QString path;
        QStringList stack;
    };
    const Case cases[] = {
        {"Dropbox", &dropboxParentFolder, QStringLiteral("/A/B/"),
         {QStringLiteral("/"), QStringLiteral("/A/"), QStringLiteral("/A/B/")}},
        {"Dropbox names no folder above a relative path", &dropboxParentFolder, QStringLiteral("A/B"),
         {QStringLiteral("A/"), QStringLiteral("A/B/")}},
        {"WebDAV puts the root above a relative path", &WebDAVCloud::parentFolderId, QStringLiteral("A/B"),
         {QStringLiteral("/"), QStringLiteral("A/"), QStringLiteral("A/B/")}},
        {"the root alone for no path", &dropboxParentFolder, QString(), {QStringLiteral("/")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CloudPathExplorer::folderStack(c.path, c.parentOf), c.stack) << c.name;
}

} // namespace quorvix::test
