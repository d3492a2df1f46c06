#pragma once

#include <QDateTime>
#include <QString>

#include "store/cloud/file_list_item.h"

namespace quorvix {

// What the id-keyed drives read of every file or folder they answer with: its
// id, extension and the item type that follows from it, name, parent and
// modification time. A service's metadata derives from it and adds its own
// fields and how an answer is read.
class CloudItemMetadata {
public:
    QString itemId() const { return m_id; }
    FileListItemType itemType() const { return m_itemType; }
    bool isFolder() const { return m_itemType == FileListItemType::Folder; }
    QString extension() const { return m_extension; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString parentIdentifier() const { return m_parentIdentifier; }
    void setParentIdentifier(const QString &id) { m_parentIdentifier = id; }
    QDateTime modifiedTime() const { return m_modifiedTime; }
    void setModifiedTime(const QDateTime &time) { m_modifiedTime = time; }

protected:
    // An item of that id whose type is `itemType` until an extension says otherwise.
    CloudItemMetadata(const QString &id, FileListItemType itemType) : m_itemType(itemType), m_id(id) {}
    // The extension and the item type that follows from it, `typeWithout` when it counts as none.
    void setExtensionAndType(const QString &extension, bool none, FileListItemType typeWithout) {
        m_extension = extension;
        m_itemType = none ? typeWithout : extensionToItemType(extension);
    }
    void makeFolder() { m_itemType = FileListItemType::Folder; }
    // The name, parent and modification time of another answer of the item, where it gives them.
    void mergeNameAndPlace(const CloudItemMetadata &other) {
        if (!other.m_name.isNull())
            m_name = other.m_name;
        if (other.m_modifiedTime.isValid())
            m_modifiedTime = other.m_modifiedTime;
        if (!other.m_parentIdentifier.isNull())
            m_parentIdentifier = other.m_parentIdentifier;
    }

    FileListItemType m_itemType;
    QString m_id;
    QString m_extension;
    QString m_name;
    QString m_parentIdentifier;
    QDateTime m_modifiedTime;
};

} // namespace quorvix
