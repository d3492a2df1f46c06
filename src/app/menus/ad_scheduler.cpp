/*
 * Decides when an occasional tip is due, picks the next unfinished one and shows it. A check
 * compares the clock with a date kept in the user defaults and, when due, moves that date ahead
 * before it searches the message list. The search begins after the message shown last, wraps round
 * and skips messages that have a stored done mark. handleMessage answers whether the chosen
 * message is finished, and only then is its mark written. The dialog, clock and help page can be
 * replaced through process-wide function objects; an empty one means the built-in behaviour.
 */
#include "app/menus/ad_scheduler.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/menus/url_redirector.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

namespace quorvix {

const QString AdScheduler::ScheduledDateKey = QStringLiteral("AdScheduler.ScheduledDate");
const QString AdScheduler::LastMessageKey = QStringLiteral("AdScheduler.LastMessage");
const QString AdScheduler::EditorMessageId = QStringLiteral("EDITOR");

namespace {

// A function-local static is built on first use, so a setter can run at any moment of start-up.
// The reference lets the setter assign to it.
AdScheduler::EditorTipPrompt &tipPrompt() {
    static AdScheduler::EditorTipPrompt prompt;
    return prompt;
}

AdScheduler::Clock &clock() {
    static AdScheduler::Clock value;
    return value;
}

AdScheduler::HelpOpener &helpOpener() {
    static AdScheduler::HelpOpener opener;
    return opener;
}

QDateTime now() {
    return clock() ? clock()() : QDateTime::currentDateTimeUtc();
}

AdScheduler::EditorTipChoice askEditorTip() {
    QMessageBox box(QMessageBox::Warning, QString(), text("help_ad_dialog_title"), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("editorTipAlert"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(text("help_ad_dialog_message_ios"));
    QPushButton *help = box.addButton(text("help_ad_dialog_help_button"), QMessageBox::AcceptRole);
    QPushButton *later = box.addButton(text("action_dismiss_maybe_later"), QMessageBox::RejectRole);
    box.addButton(text("action_dismiss_no_thanks"), QMessageBox::DestructiveRole);
    box.setDefaultButton(help);
    // Escape and closing the window count as the later button, so a dismissed dialog leaves the
    // tip unfinished.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == help)
        return AdScheduler::EditorTipChoice::ShowHelp;
    if (box.clickedButton() == later)
        return AdScheduler::EditorTipChoice::MaybeLater;
    return AdScheduler::EditorTipChoice::NoThanks;
}

} // namespace

AdScheduler::AdScheduler(QStringList messages) : m_messages(std::move(messages)) {}

void AdScheduler::setEditorTipPrompt(EditorTipPrompt prompt) {
    tipPrompt() = std::move(prompt);
}

void AdScheduler::setClock(Clock value) {
    clock() = std::move(value);
}

void AdScheduler::setHelpOpener(HelpOpener opener) {
    helpOpener() = std::move(opener);
}

void AdScheduler::checkScheduledAds() {
    static bool running = false;
    if (running)
        return;
    running = true;
    AdScheduler scheduler;
    scheduler.displayScheduledMessage();
    running = false;
}

int AdScheduler::indexOfMessageId(const QString &id) const {
    return int(m_messages.indexOf(id));
}

void AdScheduler::displayScheduledMessage() {
    if (m_messages.isEmpty())
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QDateTime current = now();
    const QDateTime scheduled = defaults.objectForKey(ScheduledDateKey).toDateTime();
    if (!scheduled.isValid()) {
        defaults.setObject(ScheduledDateKey, current.addSecs(FirstDelaySeconds));
        defaults.synchronize();
        return;
    }
    if (current < scheduled)
        return;
    // Counted from now, not from the missed date, and stored before the dialog opens: a check that
    // comes 30 days late still puts the next one seven days ahead.
    defaults.setObject(ScheduledDateKey, current.addSecs(RepeatDelaySeconds));
    QString last = defaults.stringForKey(LastMessageKey);
    if (last.isEmpty())
        last = m_messages.first();
    const int lastIndex = indexOfMessageId(last);
    // With three messages, last index 0 starts at 1, while index 2 or an unknown id (-1) starts at
    // 0.
    const int start = lastIndex < 0 || lastIndex + 1 >= m_messages.size() ? 0 : lastIndex + 1;
    int chosen = -1;
    for (int i = start; i < m_messages.size() && chosen < 0; ++i)
        if (!defaults.hasStoredValue(doneKey(m_messages.at(i))))
            chosen = i;
    // The second pass covers the indexes before start, the last shown message included, so an
    // unfinished tip comes round again once the others are done.
    for (int i = 0; i < start && chosen < 0; ++i)
        if (!defaults.hasStoredValue(doneKey(m_messages.at(i))))
            chosen = i;
    if (chosen >= 0) {
        // Recorded whatever the user answers, so after a postponed tip the next check tries the
        // message behind it first.
        defaults.setString(LastMessageKey, m_messages.at(chosen));
        if (handleMessage(chosen))
            defaults.setObject(doneKey(m_messages.at(chosen)), now());
    }
    defaults.synchronize();
}

// True means finished and makes the caller store the done mark; an index out of range or an id
// without a dialog counts as finished too.
bool AdScheduler::handleMessage(int index) {
    if (index >= 0 && index < m_messages.size() && m_messages.at(index) == EditorMessageId)
        return showEditorMessage();
    return true;
}

bool AdScheduler::showEditorMessage() {
    const EditorTipChoice choice = tipPrompt() ? tipPrompt()() : askEditorTip();
    switch (choice) {
    case EditorTipChoice::ShowHelp:
        if (helpOpener())
            helpOpener()();
        else
            UrlRedirector::instance().openUrlByKey(QStringLiteral("editor-help"));
        return true;
    case EditorTipChoice::MaybeLater:
        return false;
    case EditorTipChoice::NoThanks:
        return true;
    }
    return true;
}

} // namespace quorvix
