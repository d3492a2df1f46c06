#pragma once

#include <QString>

class QWidget;

namespace quorvix {

class EditorInterface;
class MindMapViewer;

// Asks before a file on this computer that a map links to is opened. The
// question shows the file's whole path as plain text; the user opens the file
// with its default application, shows it in the file manager instead (the
// answer is then no), or cancels. Programs never get this far: the link opener
// refuses them before asking.
bool confirmOpeningLocalFile(const QString &path, QWidget *parent = nullptr);

// Makes the question above the link opener's confirmation of local files.
void installLocalFileConfirmation();

// Gives a canvas of an editor document what follows its links, takes its drops
// and carries out its picture commands, and makes sure local files are asked for.
void installCanvasServices(MindMapViewer *viewer, EditorInterface *editor);

} // namespace quorvix
