#pragma once

#include <QString>

#include <memory>

namespace quorvix {

// The title of a map and where it lies, as lists show them.
class MindMapListInfo {
public:
    MindMapListInfo() = default;
    MindMapListInfo(const QString &title, const QString &folderInfo)
        : m_title(title), m_folderInfo(folderInfo) {}

    static std::shared_ptr<MindMapListInfo> infoWithTitle(const QString &title, const QString &folderInfo) {
        return std::make_shared<MindMapListInfo>(title, folderInfo);
    }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString folderInfo() const { return m_folderInfo; }
    void setFolderInfo(const QString &folderInfo) { m_folderInfo = folderInfo; }

private:
    QString m_title;
    QString m_folderInfo;
};

} // namespace quorvix
