#pragma once

#include <QString>

namespace quorvix {

class FileListAdapter;
class UIValidator;

// Whether a flat file list shows its maps' thumbnails. They are offered while browsing and while
// picking a map to link to; shown until the user turns them off, the choice kept in the user
// defaults under the explorer's key.
class FileListThumbnailsChoice {
public:
    // The list the choice is shown on, and the explorer's mode.
    void setUp(FileListAdapter *adapter, int explorerMode);
    // Reads the stored choice and shows it on the list (never shown while not offered).
    void read(const QString &defaultsKey);
    // Shows and stores a new choice; false when not offered or nothing changed.
    bool choose(bool show, const QString &defaultsKey);

    bool offered() const { return m_offered; }
    bool shown() const { return m_shown; }
    // The toggle's title: hide while shown, show while not.
    QString toggleTitle() const;
    // Validates the toggle: a menu item gets its title; enabled while offered.
    bool validateToggle(UIValidator &item) const;

private:
    FileListAdapter *m_adapter = nullptr;
    bool m_offered = false;
    bool m_shown = false;
};

} // namespace quorvix
