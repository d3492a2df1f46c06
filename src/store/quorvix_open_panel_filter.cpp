/*
 * Decides what an open panel offers by comparing an address's parent folder with the store folder.
 */
#include "store/quorvix_open_panel_filter.h"

#include <QDir>
#include <QFileInfo>

#include "store/app_paths.h"

namespace quorvix {

QuorvixOpenPanelFilter::QuorvixOpenPanelFilter()
    : QuorvixOpenPanelFilter(AppPaths::instance().documentsDirectory()) {}

QuorvixOpenPanelFilter::QuorvixOpenPanelFilter(const QString &storeDirectory) {
    // Both members stay empty then, and shouldEnableURL() refuses nothing.
    if (storeDirectory.isEmpty())
        return;
    m_rootDirectory = QDir::cleanPath(storeDirectory);
    m_rootPath = QUrl::fromLocalFile(m_rootDirectory + QLatin1Char('/'));
}

bool QuorvixOpenPanelFilter::shouldEnableURL(const QUrl &url) const {
    if (!url.isLocalFile() || m_rootDirectory.isEmpty())
        return true;
    // Cleaned first so that ".." cannot hide the real parent: with the store at /d/s, /d/s/t/../a
    // is refused.
    const QString folder = QFileInfo(QDir::cleanPath(url.toLocalFile())).absolutePath();
    return QString::compare(folder, m_rootDirectory, Qt::CaseInsensitive) != 0;
}

} // namespace quorvix
