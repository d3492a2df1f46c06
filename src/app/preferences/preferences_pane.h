#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include "app/preferences/preferences_icons.h"
#include "platform/string_table.h"

namespace quorvix {

// One pane of the preferences window: a fixed-size view with a toolbar button.
// The pane builds its controls the first time it is shown (loadView), reads
// the current settings into them and writes every change back at once.
class PreferencesPane : public QWidget {
    Q_OBJECT
public:
    // What names a pane: its identifier (also its object name), the name of its toolbar
    // picture and the key of its toolbar label.
    struct Identity {
        const char *identifier;
        const char *iconName;
        const char *labelKey;
    };

    PreferencesPane(const Identity &identity, QWidget *parent) : QWidget(parent), m_identity(identity) {
        setObjectName(paneIdentifier());
    }

    QString paneIdentifier() const { return QString::fromLatin1(m_identity.identifier); }
    // The toolbar picture: the program's own drawing.
    QIcon paneToolbarImage() const { return preferencesPaneIcon(QString::fromLatin1(m_identity.iconName)); }
    QString paneToolbarLabel() const { return text(m_identity.labelKey); }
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
    Identity m_identity;
    bool m_viewLoaded = false;
};

} // namespace quorvix
