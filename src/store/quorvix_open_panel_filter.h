#pragma once

#include <QString>
#include <QUrl>

namespace quorvix {

// Keeps the local store's own map files out of the application's open
// panels: a file lying directly in the store folder is not offered (letter
// case ignored); anything deeper inside the store and every other address is.
class QuorvixOpenPanelFilter {
public:
    // Over the store folder of the program's data root (taken once).
    QuorvixOpenPanelFilter();
    explicit QuorvixOpenPanelFilter(const QString &storeDirectory);

    // Whether the panel may let the user pick the address.
    bool shouldEnableURL(const QUrl &url) const; // panel:shouldEnableURL:
    bool shouldEnablePath(const QString &path) const { return shouldEnableURL(QUrl::fromLocalFile(path)); }

    QUrl rootPath() const { return m_rootPath; }
    QString rootDirectory() const { return m_rootDirectory; }

private:
    QUrl m_rootPath;
    QString m_rootDirectory;
};

} // namespace quorvix
