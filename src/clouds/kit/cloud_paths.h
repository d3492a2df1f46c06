#pragma once

#include <QString>

namespace quorvix {

// The paths of the services known by paths ("/Maps/Plan.qvrx"): what their
// tasks, listers and operations read of a path and how they make one.

// The path without its trailing "/"s ("/" itself stays).
QString cloudPathWithoutTrailingSlash(const QString &path);
// A name a listing may hold: not empty, no "/" or NUL, not "." or "..".
bool isPlainCloudName(const QString &name);
// The last component of a path, a trailing "/" ignored; empty for the root.
QString cloudPathName(const QString &path);
// The folder joined with a name: "/" + name in the root (or an empty folder).
QString cloudJoinPath(const QString &folder, const QString &name);

} // namespace quorvix
