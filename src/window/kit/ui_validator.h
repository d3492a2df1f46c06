#pragma once

#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <optional>

class QAction;

namespace quorvix {

// What validation sees of a menu item or of a control that stands for one (a
// toolbar segment answers tag 0): the action's name ("saveDocument",
// "addChildNode"), its tag and, for a menu item, its title, tick and
// visibility, which validation may change (Work Offline / Work Online, the
// cloud items hidden for a provider without clouds).
class UIValidator {
public:
    UIValidator() = default;
    UIValidator(const QString &action, qint64 tag = 0) : m_action(action), m_tag(tag) {}

    const QString &action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

    bool isMenuItem() const { return m_isMenuItem; }
    void setIsMenuItem(bool menuItem) { m_isMenuItem = menuItem; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    // A tick the validation gives the item (an option or a chosen mode); none leaves it as it is.
    const std::optional<bool> &state() const { return m_state; }
    void setState(bool on) { m_state = on; }
    // Whether a menu item is hidden; none leaves it as it is.
    const std::optional<bool> &hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    // The validated item of a menu action (its name, tag and title).
    static UIValidator forMenuAction(const QAction *action);
    // The same, of an item whose name was read already.
    static UIValidator forMenuAction(const QAction *action, const QString &name);
    // The same, of an item whose name and tag were read already.
    static UIValidator forMenuAction(const QAction *action, const QString &name, qint64 tag);

private:
    QString m_action;
    qint64 m_tag = 0;
    bool m_isMenuItem = false;
    QString m_title;
    std::optional<bool> m_state;
    std::optional<bool> m_hidden;
};

// Whether the action is one of the named ones (a group the validation or the command treats alike).
inline bool isOneOf(const QString &action, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (action == QLatin1String(name))
            return true;
    return false;
}

} // namespace quorvix
