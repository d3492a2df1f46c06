/*
 * Keeps one on/off choice in step in three places: the flag held here, the list adapter and the
 * user defaults. setUp comes first, since read uses the adapter unconditionally and both read and
 * choose depend on the mode it judged.
 */
#include "explorers/filelist/file_list_thumbnails_choice.h"

#include "explorers/base/explorer_texts.h"
#include "explorers/base/mind_map_explorer_base.h"
#include "explorers/filelist/file_list_adapter.h"
#include "platform/user_defaults.h"
#include "window/kit/ui_validator.h"

namespace quorvix {

void FileListThumbnailsChoice::setUp(FileListAdapter *adapter, int explorerMode) {
    m_adapter = adapter;
    m_offered = explorerMode == ExplorerModeBrowsing || explorerMode == ExplorerModeMapLink;
}

void FileListThumbnailsChoice::read(const QString &defaultsKey) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Asking whether a value is stored tells a key never written from a stored false: the first
    // gives true, the second false. In a mode that doesn't offer thumbnails the result is false
    // and the stored value stays untouched.
    m_shown = m_offered && (defaults.hasStoredValue(defaultsKey) ? defaults.boolForKey(defaultsKey) : true);
    m_adapter->setShowThumbnails(m_shown);
}

bool FileListThumbnailsChoice::choose(bool show, const QString &defaultsKey) {
    if (!m_offered || show == m_shown)
        return false;
    m_shown = show;
    m_adapter->setShowThumbnails(show);
    UserDefaults::standardUserDefaults().setBool(defaultsKey, show);
    return true;
}

QString FileListThumbnailsChoice::toggleTitle() const {
    return explorerText(m_shown ? "explorer_hide_thumbnails" : "explorer_show_thumbnails");
}

bool FileListThumbnailsChoice::validateToggle(UIValidator &item) const {
    if (item.isMenuItem())
        item.setTitle(toggleTitle());
    return m_offered;
}

} // namespace quorvix
