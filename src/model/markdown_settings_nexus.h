#pragma once

#include <QObject>
#include <QString>

namespace quorvix {

inline const QString markdownSyntaxSupportChangedNotification =
    QStringLiteral("MarkdownSyntaxSupportChangedNotification");
inline const QString MarkDownSyntaxEnabledDefaultsKey = QStringLiteral("markDownSyntaxEnabled");

// Mirrors the user setting "markDownSyntaxEnabled" (registered default YES)
// into one process-wide flag that every markdown parser reads. The flag is YES
// until the object is made; the object lives for the rest of the process.
class MarkdownSettingsNexus : public QObject {
    Q_OBJECT
public:
    // Made on first use: registers the default and reads the stored value.
    static MarkdownSettingsNexus &instance();

    bool markDownSyntaxEnabled() const;
    // Stores the flag (and the user setting) and posts
    // "MarkdownSyntaxSupportChangedNotification" when the value really changes.
    void setMarkDownSyntaxEnabled(bool enabled);

    // The flag as parsers see it; makes the settings object on first use.
    static bool isSyntaxEnabled();

private:
    MarkdownSettingsNexus();
};

} // namespace quorvix
