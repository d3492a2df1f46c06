#pragma once

#include <QFileInfo>
#include <QString>

#include <memory>

#include "explorers/cloud/cloud_explorer.h"

namespace quorvix {

// The explorer of a drive known by item ids: the stack holds folder ids, the
// bar's root path is the drive's own alias of its root, and the picker's
// title of a target folder is the folder's path as the drive names it. A file
// picked for a link that was never cached gets a navigation record in the
// drive's index (its id, name and the folder shown), so that the link can be
// made; the picked row is matched to the answer as the drive compares ids.
class CloudIdDriveExplorer : public CloudExplorer {
    Q_OBJECT
public:
    CloudIdDriveExplorer(int mode, std::shared_ptr<CloudService> service, QString rootPath,
                         Qt::CaseSensitivity idCase, QObject *parent = nullptr);

    QString selectedBrowserItemTitle() const override;
    void willReturnSelectedItem(const QString &selection) override;
    // The picker's target line of a folder: the root caption and the folders down to it, joined with "/".
    virtual QString normalizedPathName(const QString &folderId) const = 0;

protected:
    QWidget *loadView() override;
    // Records the picked file `item` of the folder shown in the drive's index.
    virtual void recordPickedFile(const FileListItem &item) = 0;
    // The navigation record of `item` in the folder shown, as the drive's `Metadata`.
    template <class Metadata, class Index> void recordPickedFileIn(Index *index, const FileListItem &item) const {
        Metadata metadata(item.path(), QFileInfo(item.fileName()).suffix());
        metadata.setName(item.fileName());
        metadata.setParentIdentifier(pathStackTop());
        index->assureNavigationInfo(metadata);
    }

private:
    QString m_rootPath;
    Qt::CaseSensitivity m_idCase;
};

} // namespace quorvix
