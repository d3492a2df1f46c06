#pragma once

#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QString>

class QActionGroup;
class QStackedWidget;

namespace quorvix {

class PreferencesPane;

// The preferences window: a toolbar with one button per pane over the shown
// pane. Made on first use with the panes General, Snap, Global fonts, Image
// settings and Maintenance, and kept for the rest of the run. It opens at a
// pane by identifier, or at the pane shown last; switching panes and closing
// the window tell the panes (paneWillAppear / paneDidDisappear), and closing
// ends editing in the shown pane first.
class PreferencesWindowController : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 515;
    // Where the window was last closed: "x y" of its frame's top left corner.
    static const QString FrameKey; // "PreferencesWindow.Frame"
    // The frame moved inside the visible area (centred in it first when asked).
    static QRect placedFrame(const QRect &frame, const QRect &area, bool centre);

    // The window of the run, made on first use.
    static PreferencesWindowController *instance();
    // Whether the window has been made (tests).
    static bool exists();

    // Shows the window at the pane (empty or unknown: the pane shown last).
    void showPane(const QString &paneIdentifier);
    // Switches the shown pane without showing the window.
    void selectPane(const QString &paneIdentifier);
    QString currentPaneIdentifier() const;
    PreferencesPane *pane(const QString &paneIdentifier) const;
    const QList<PreferencesPane *> &panes() const { return m_panes; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Another appearance: the panes' pictures are drawn again in its ink.
    void changeEvent(QEvent *event) override;

private:
    PreferencesWindowController();
    // Before the window shows: its stored place kept on screen, or, the first
    // time, the middle of the screen of the window it belongs to.
    void placeOnScreen();
    void addPane(PreferencesPane *pane);

    QList<PreferencesPane *> m_panes;
    QStackedWidget *m_stack = nullptr;
    QActionGroup *m_actions = nullptr;
    PreferencesPane *m_current = nullptr;
};

// Opens the preferences window at a pane ("GlobalFonts" for the change-fonts
// command, "Maintenance" for the store import); an empty identifier shows the
// pane shown last. What the menus call.
void showPreferences(const QString &paneIdentifier = QString());

} // namespace quorvix
