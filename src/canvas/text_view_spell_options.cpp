/*
 * Keeps the application's spelling switches in one object, loads them from the user defaults and
 * pushes them to the registered views. A setter stores and pushes only a real change. Views are
 * held through QPointer, so a destroyed view leaves a null entry, which is skipped until an
 * unregister call sweeps it out.
 */
#include "canvas/text_view_spell_options.h"

#include "canvas/text_view_ex.h"
#include "platform/user_defaults.h"

namespace quorvix {

namespace {
const QString ContinuousKey = QStringLiteral("continuousSpellChecking");
const QString CorrectionKey = QStringLiteral("automaticSpellingCorrection");
const QString GrammarKey = QStringLiteral("grammarChecking");

// The fallback applies only to an invalid value, so a stored false is not taken for a missing
// setting.
bool readBool(const QString &key, bool fallback) {
    const QVariant value = UserDefaults::standardUserDefaults().objectForKey(key);
    return value.isValid() ? value.toBool() : fallback;
}

// Takes and stores a changed option; false when it is already so.
bool storeSpellOption(bool &option, const QString &key, bool enabled) {
    if (enabled == option)
        return false;
    option = enabled;
    UserDefaults::standardUserDefaults().setBool(key, enabled);
    return true;
}
} // namespace

TextViewSpellOptions &TextViewSpellOptions::instance() {
    static TextViewSpellOptions options;
    return options;
}

TextViewSpellOptions::TextViewSpellOptions() {
    reload();
}

void TextViewSpellOptions::reload() {
    m_continuousSpellCheckEnabled = readBool(ContinuousKey, true);
    m_automaticSpellingCorrectionEnabled = readBool(CorrectionKey, true);
    m_grammarCheckingEnabled = readBool(GrammarKey, false);
    // During construction the list is still empty and this does nothing; on a later reload it
    // brings the views up to date.
    applyToAll();
}

// A new view gets the current values at once; a repeated call returns before pushing them again.
void TextViewSpellOptions::registerTextView(TextViewEx *view) {
    if (!view || isRegistered(view))
        return;
    m_activeTextViews.append(view);
    view->applySpellingOptions(m_continuousSpellCheckEnabled, m_automaticSpellingCorrectionEnabled,
                               m_grammarCheckingEnabled);
}

void TextViewSpellOptions::unregisterTextView(TextViewEx *view) {
    if (!view)
        return;
    // Drops null entries left by destroyed views along with the given one.
    m_activeTextViews.removeIf([view](const QPointer<TextViewEx> &v) { return !v || v == view; });
}

bool TextViewSpellOptions::isRegistered(const TextViewEx *view) const {
    for (const QPointer<TextViewEx> &v : m_activeTextViews)
        if (v == view)
            return true;
    return false;
}

void TextViewSpellOptions::applyToAll() {
    for (const QPointer<TextViewEx> &v : m_activeTextViews)
        if (v)
            v->applySpellingOptions(m_continuousSpellCheckEnabled, m_automaticSpellingCorrectionEnabled,
                                    m_grammarCheckingEnabled);
}

// With the option already true, passing true neither writes the defaults nor touches a view.
void TextViewSpellOptions::setContinuousSpellCheckEnabled(bool enabled) {
    if (storeSpellOption(m_continuousSpellCheckEnabled, ContinuousKey, enabled))
        applyToAll();
}

void TextViewSpellOptions::setAutomaticSpellingCorrectionEnabled(bool enabled) {
    if (storeSpellOption(m_automaticSpellingCorrectionEnabled, CorrectionKey, enabled))
        applyToAll();
}

void TextViewSpellOptions::setGrammarCheckingEnabled(bool enabled) {
    if (storeSpellOption(m_grammarCheckingEnabled, GrammarKey, enabled))
        applyToAll();
}

} // namespace quorvix
