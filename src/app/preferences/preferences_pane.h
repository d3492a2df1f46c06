#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace quorvix {

// One pane of the preferences window: a fixed-size view with a toolbar button.
// The pane builds its controls the first time it is shown (loadView), reads
// the current settings into them and writes every change back at once.
class PreferencesPane : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesPane(QWidget *parent = nullptr) : QWidget(parent) {}

    virtual QString paneIdentifier() const = 0;
    // The toolbar picture: the program's own drawing.
    virtual QIcon paneToolbarImage() const = 0;
    virtual QString paneToolbarLabel() const = 0;
    virtual bool paneResizesWidth() const { return false; }
    virtual bool paneResizesHeight() const { return false; }
    virtual QWidget *paneInitialKeyView() const { return nullptr; }
    virtual void paneWillAppear() {}
    virtual void paneDidDisappear() {}
    // Ends editing in the pane (the window closes): answers whether it succeeded.
    virtual bool commitEditing() { return true; }

    // Builds the controls once.
    void ensureViewLoaded() {
        if (m_viewLoaded)
            return;
        m_viewLoaded = true;
        loadView();
        setFixedSize(sizeHint().expandedTo(minimumSizeHint()));
    }
    bool isViewLoaded() const { return m_viewLoaded; }

protected:
    virtual void loadView() = 0;

private:
    bool m_viewLoaded = false;
};

} // namespace quorvix
