#pragma once

#include <QDateTime>
#include <QStringList>

#include <functional>

namespace quorvix {

// The occasional tip: the first check only starts the clock (five days), a
// due check shows at most one tip and moves the next date a week ahead. Which
// tips are done lives in the user defaults ("AdScheduler.*").
class AdScheduler {
public:
    static constexpr qint64 FirstDelaySeconds = 432000;
    static constexpr qint64 RepeatDelaySeconds = 604800;
    static const QString ScheduledDateKey; // "AdScheduler.ScheduledDate"
    static const QString LastMessageKey;   // "AdScheduler.LastMessage"
    static const QString EditorMessageId;  // "EDITOR"

    // The tip's buttons, in order: show help, maybe later, no thanks.
    enum class EditorTipChoice { ShowHelp, MaybeLater, NoThanks };
    using EditorTipPrompt = std::function<EditorTipChoice()>;
    using Clock = std::function<QDateTime()>;
    using HelpOpener = std::function<void()>;

    explicit AdScheduler(QStringList messages = {EditorMessageId});

    // One check; a call while a check runs (from inside the tip's dialog) returns at once.
    static void checkScheduledAds();

    void displayScheduledMessage();
    int indexOfMessageId(const QString &id) const;
    bool handleMessage(int index);
    bool showEditorMessage();
    static QString doneKey(const QString &id) { return QStringLiteral("AdScheduler.") + id; }

    // Tests replace the dialog, the clock and the help page.
    static void setEditorTipPrompt(EditorTipPrompt prompt);
    static void setClock(Clock clock);
    static void setHelpOpener(HelpOpener opener);

private:
    QStringList m_messages;
};

} // namespace quorvix
