#pragma once

#include <QString>

#include <functional>

#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "platform/quorvix_error.h"

class QWidget;

namespace quorvix {

class MindMapDialogs;

// What an editor document needs of the window that shows it: the title, the
// read-only lock, notifications and progress, presenting errors, the one
// question the life cycle asks, and whether the canvas may be saved from now.
// The editor windows implement it; tests give documents a recording one.
class EditorWindowHost : public FeedbackProgressDelegate {
public:
    ~EditorWindowHost() override = default;

    // The top-level widget, or null for a window without widgets (tests).
    virtual QWidget *window() { return nullptr; }
    virtual bool isWindowLoaded() const { return true; }
    virtual void showWindow() {}
    // Closes the window without asking anything (the document has saved).
    virtual void closeWindow() {}
    // The application quits with the window still open: it keeps its frame and layout for the
    // next start as a closing window does.
    virtual void saveWindowState() {}
    // Called once by the document that goes away: the host releases itself
    // (a widget window deletes itself later, outside any of its own events).
    virtual void dispose() = 0;

    virtual void setDocumentTitle(const QString &title) = 0;
    virtual void setDocumentEdited(bool edited) { (void)edited; }
    // The canvas is locked exactly while this is true (another editor writes the map).
    virtual void setForcedReadOnly(bool readOnly) = 0;
    virtual void setIsRecyclerMap(bool inRecycler) { (void)inRecycler; }
    // The editor shows another map (or none): actions and menus refresh.
    virtual void mindMapSwitched() {}
    // The window state may have changed (a save): the window runs one update pass.
    virtual void windowNeedsUpdate() {}

    // False while the user is in the middle of an edit on the canvas.
    virtual bool canAutoSave() const { return true; }
    virtual void presentError(const QuorvixError &error) = 0;
    // A save that failed, where the map can be saved to another file instead:
    // the error with a choice of Save As, which calls saveAs once the alert is
    // gone. Without that choice, the error alone.
    virtual void presentSaveFailure(const QuorvixError &error, std::function<void()> saveAs) {
        (void)saveAs;
        presentError(error);
    }
    // The edits of a map that goes away (its file gone) which neither its file nor a
    // recovery copy could keep: the error with a choice of Save As or Discard, asked
    // before the map goes; true when the user chose Save As. Without that choice, the
    // error alone and false.
    virtual bool askSaveAsBeforeEditsGo(const QuorvixError &error) {
        presentError(error);
        return false;
    }
    // A quit that would lose work it could not keep (the folders of the local store): the
    // error with a choice of Quit Anyway or Cancel; true for Quit Anyway. Without that
    // choice, the error alone and false: the application runs on.
    virtual bool askQuitAnyway(const QuorvixError &error) {
        presentError(error);
        return false;
    }
    // The revert question; true for OK.
    virtual bool confirmRevertToSaved() = 0;
    // The window's own New command (the active explorer makes a new map).
    virtual void newDocument() {}
    // The map's questions (delete confirmation), owned by the window.
    virtual MindMapDialogs *mindMapDialogs() { return nullptr; }
};

// A command on a map that failed (print, export, share), told in the window of that map and
// not in the active one: a panel that just closed leaves no window active for a moment, nor
// does a user gone to another program while a long export runs, and the notification then
// went to the main window or was not seen at all. Without a window, the application's route.
inline void notifyFailureInWindow(EditorWindowHost *host, const QuorvixError &error) {
    auto item = std::make_shared<FeedbackItem>(error.description, error.failureReason, FeedbackStateError);
    if (host)
        host->showEditorNotification(item, DefaultEditorFeedbackDuration);
    else
        FeedbackCenter::feedbackCenter().showEditorNotification(item);
}

} // namespace quorvix
