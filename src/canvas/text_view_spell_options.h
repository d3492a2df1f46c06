#pragma once

#include <QList>
#include <QPointer>

namespace quorvix {

class TextViewEx;

// The application's three spelling settings (check while typing, correct
// automatically, check grammar), kept in the user defaults and applied to
// every rich text view that is inside a window, so that switching one in a
// view switches it in all. Grammar checking has no checker on this platform:
// the setting is stored and shown, and does nothing.
class TextViewSpellOptions {
public:
    static TextViewSpellOptions &instance();

    void registerTextView(TextViewEx *view);
    void unregisterTextView(TextViewEx *view);
    bool isRegistered(const TextViewEx *view) const;

    bool continuousSpellCheckEnabled() const { return m_continuousSpellCheckEnabled; }
    bool automaticSpellingCorrectionEnabled() const { return m_automaticSpellingCorrectionEnabled; }
    bool grammarCheckingEnabled() const { return m_grammarCheckingEnabled; }
    void setContinuousSpellCheckEnabled(bool enabled);
    void setAutomaticSpellingCorrectionEnabled(bool enabled);
    void setGrammarCheckingEnabled(bool enabled);

    // Reads the three values again from the user defaults (a new process does this at creation).
    void reload();

private:
    TextViewSpellOptions();
    void applyToAll();

    QList<QPointer<TextViewEx>> m_activeTextViews;
    bool m_continuousSpellCheckEnabled = true;
    bool m_automaticSpellingCorrectionEnabled = true;
    bool m_grammarCheckingEnabled = false;
};

} // namespace quorvix
