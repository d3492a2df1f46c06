#pragma once

#include <QString>
#include <QWidget>

namespace quorvix {

// The base of the small floating picker windows that vanish as soon as the
// user turns to anything else: the window closes when another window becomes
// active, when any menu opens and when any menu command or shortcut fires. It
// owns itself while open and goes away when it closes. Its frame is kept in
// the user defaults under its frame autosave name and restored when the next
// panel of that name opens (never cascaded); without a stored frame it opens
// centred on the screen.
class ModelessPanelController : public QWidget {
    Q_OBJECT
public:
    explicit ModelessPanelController(const QString &frameAutosaveName, QWidget *parent = nullptr);
    ~ModelessPanelController() override;

    const QString &frameAutosaveName() const { return m_frameAutosaveName; }
    // Takes the stored frame, or centres the window; then shows and activates it.
    void showWindow();
    void saveWindowFrame();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool restoreWindowFrame();

    QString m_frameAutosaveName;
    bool m_framePlaced = false;
};

} // namespace quorvix
