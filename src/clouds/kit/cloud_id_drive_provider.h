#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "clouds/kit/cloud_provider_base.h"
#include "store/mind_map_list_info.h"

namespace quorvix {

// The provider of a drive known by item ids (`Service` a CloudIdDriveService):
// the list information and the path-based link of a file from its record and
// the folder cache, and the end of a new file's creation. The drive says which
// folder a record's list information names (`listedFolderOf`) and below which
// folder path its link goes (`linkFolderOf`).
template <class Service, class Storage, class Record>
class CloudIdDriveProvider : public CloudIdProvider<Service, Storage, Record> {
public:
    using CloudIdProvider<Service, Storage, Record>::CloudIdProvider;

    // The record's name as the title, and the folder the drive names for it.
    std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &fileId) override {
        std::shared_ptr<MindMapListInfo> info = ExternalProvider::getMindMapListInfo(fileId);
        const auto record = this->m_service->fileInfo()->get(fileId);
        if (!record || !info)
            return info;
        if (!record->name().isEmpty())
            info->setTitle(record->name());
        if (const std::optional<QString> folder = listedFolderOf(*record))
            info->setFolderInfo(*folder);
        return info;
    }
    // "/Folder/Sub/Name.ext" of a file (also of the navigation record); null
    // when nothing is known of it.
    QString buildPathBasedLink(const QString &fileId) const override {
        const auto record = this->m_service->fileInfo()->getNavigationInfo(fileId);
        return record ? cloudPathLink(linkFolderOf(*record), record->name()) : QString();
    }

protected:
    // Where a new file goes: the folder (the root for none) and a name free in it.
    struct NewFilePlace {
        QString folder;
        QString name;
    };
    NewFilePlace placeNewFile(const QString &fileName, const QString &folderId) const {
        const QString folder = folderId.isEmpty() ? this->m_service->folderCache()->rootFolderId() : folderId;
        return {folder, this->m_service->uniqueFileName(fileName, folder)};
    }
    // A new file's copy was `written` or not: the folder's listing changes and
    // the upload starts, and its id is answered; else its record goes, the
    // user is told and null is answered.
    QString newFileWritten(const QString &id, const NewFilePlace &place, bool written) {
        if (!written) {
            this->m_service->fileInfo()->remove(id);
            this->showFileSaveError(place.name);
            return QString();
        }
        this->m_service->dispatchFolderChanged(place.folder);
        this->startUploadForFileId(id, place.name);
        return id;
    }

    // The folder the list information of the record's file names; none keeps
    // what the id says.
    virtual std::optional<QString> listedFolderOf(const Record &record) const = 0;
    // The folder path below which the record's path-based link goes.
    virtual QString linkFolderOf(const Record &record) const = 0;
};

} // namespace quorvix
