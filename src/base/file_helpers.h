#pragma once

#include <QDateTime>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <functional>

class QDir;

namespace quorvix {

// File and folder helpers.

// The user's folder of that kind (documents, application data...), created
// when missing; null when there is none or it cannot be made.
QString getUserDocumentsDirectory(QStandardPaths::StandardLocation location);

// The item's modification date; null when its attributes cannot be read.
QDateTime getDateOfItemAtPath(const QString &path);

// Remembered access to a file the user chose. Linux has no security-scoped
// bookmarks: the bookmark is the file's absolute path, kept as standard base64
// text without line breaks. Null when the URL is not an existing local file.
QString base64EncodedBookmark(const QUrl &fileUrl);

// The file URL of a bookmark made by base64EncodedBookmark(); an empty QUrl
// for null text, text that does not decode to an absolute, clean path, or a
// file that no longer exists. Characters outside the base64 alphabet are ignored.
QUrl URLFromBase64EncodedBookmark(const QString &text);

// Puts the file `from` in place of `to` without a moment in which neither
// exists: a rename on one file system, else a copy beside the target renamed
// over it (the source then goes). False when nothing was replaced.
bool replaceFileAtomically(const QString &from, const QString &to);

// Whether anything is at the path: a file, a folder or a link, even a dangling one.
bool somethingExistsAt(const QString &path);

// Removes the entries of `folder` matching `nameFilters` (hidden ones too) last changed before
// `cutoff`: real folders with all they hold, or regular files. A link is neither followed nor
// removed, and nothing else (devices, sockets) is touched.
enum class OldEntryKind { Folders, RegularFiles };
void removeEntriesChangedBefore(const QDir &folder, const QStringList &nameFilters, OldEntryKind kind,
                                const QDateTime &cutoff);

// The names that stand in for a taken one, numbered from 1: "Plan (1).qvrx",
// "Plan (2).qvrx", … The number goes between the stem and the tail in one
// pass, so a "%1" in either stays as it is.
struct NumberedNames {
    QString stem;
    QString tail;       // after the number: an extension with its dot, or nothing
    bool spaced = true; // "Plan (1)"; false gives "Plan(1)"
    qint64 limit = 0;   // the numbers stay below it; 0 sets none

    // Numbered before the suffix as QFileInfo finds it: "a.tar.gz" gives
    // "a.tar (1).gz", ".hidden" gives " (1).hidden" and "Plan." gives "Plan (1)".
    static NumberedNames beforeSuffix(const QString &fileName, bool spaced = true);
    QString numbered(qint64 n) const;
};

using NameTakenTest = std::function<bool(const QString &)>;

// The first numbered name for which `taken` answers false; null once the
// numbers reach the limit.
QString firstFreeNumberedName(const NumberedNames &names, const NameTakenTest &taken);
// `name` itself while `taken` answers false for it, else the first free numbered name.
QString firstFreeName(const QString &name, const NumberedNames &numbered, const NameTakenTest &taken);
// The same for names in a folder: `taken` is asked about their paths, and the
// free one's path answers (null once the numbers reach the limit).
QString firstFreePathIn(const QDir &folder, const QString &name, const NumberedNames &numbered,
                        const NameTakenTest &taken);

} // namespace quorvix
