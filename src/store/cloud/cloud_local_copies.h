#pragma once

#include <QString>

#include <functional>

namespace quorvix {

class MindMapProvider;

// Copies that exist only on this computer are never lost when a cloud lets
// go of them: before a cached copy is removed, the map in it goes to the
// local store.

// Puts the map of a cached copy into the local store as a new map (a copy with
// an id of its own) and tells the user with `message` (in the feedback log,
// and as an editor notification when `notify`). Files that are not maps
// ("qvrx") are copies of pictures and documents the user has: nothing to
// keep. Answers whether nothing is lost: true also when there is no copy;
// false when the map could not be stored (no local store, unreadable copy).
bool keepCachedMapInLocalStore(const MindMapProvider *provider, const QString &cachePath,
                               const QString &extension, const QString &message, bool notify = true);

// The same for a cached copy that has no record (the program stopped before the record was
// written, or the index could not be read): the map, named `name` in the message, goes to the
// local store as one that existed only here. Answers whether the copy may now be removed.
bool keepUnrecordedCopyInLocalStore(const MindMapProvider *provider, const QString &cachePath,
                                    const QString &name, bool notify = true);

// A cached file that the cloud no longer has (deleted, moved to the trash,
// its folder gone).
struct CloudFileGone {
    const MindMapProvider *provider = nullptr;
    QString fileId;    // the editors showing it save first
    QString cachePath; // the cached copy; may be missing
    QString extension;
    QString name; // named in the notification
    // Whether the copy holds changes made here: never uploaded, or changed
    // since the last transfer. Asked after the editors saved into it.
    std::function<bool()> changedHere;
    // Why the copy goes, as the notification says it ("%@" the name, then the
    // cloud's title): by default the file is no longer on the cloud.
    QString reasonFormatKey = QStringLiteral("cloud_map_moved_to_local_store_fmt");
};

// The one rule of every cloud for a file gone from the server: every open
// editor of the file saves its unsaved edits into the cached copy; a copy
// changed here (or whose editor could not save) goes to the local store with
// a notification. Answers whether the cached copy may now be removed: true
// for an unchanged copy or one kept in the local store, false when a copy
// with changes could not be kept (it must stay where it is).
bool keepChangesOfFileGoneFromCloud(const CloudFileGone &file);

} // namespace quorvix
