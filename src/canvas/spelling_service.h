#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class Hunspell;

namespace quorvix {

// The one spell checker of the process, over libhunspell and the dictionaries
// the system installs (/usr/share/hunspell). Words ignored during a whole-map
// check belong to a spell document tag and are forgotten when it closes.
// Main thread only.
class SpellingService {
public:
    // The service, made on first use: loading a dictionary takes a moment.
    static SpellingService &instance();
    // Whether the service has been made (its dictionary loaded, or none found).
    static bool isReady();
    // Makes the service on a thread of its own and then calls `whenReady` on that thread; at once
    // (on the caller's thread) when it is made already. A later instance() waits for the loading.
    static void prepareInBackground(std::function<void()> whenReady);
    ~SpellingService();

    // The dictionary's language ("en_US"); empty when no dictionary was found.
    QString language() const { return m_language; }
    // Loads the dictionary of a language from a folder holding its .aff and .dic files.
    bool loadDictionary(const QString &folder, const QString &language);
    bool hasDictionary() const { return m_hunspell != nullptr; }

    // Whether a single word is spelled correctly (without a dictionary every word is).
    bool isCorrect(QStringView word, qint64 tag = 0) const;
    QStringList suggestions(const QString &word) const;
    // The first misspelled word of `text` starting at `from`; its start and length, or start -1.
    std::pair<int, int> checkSpelling(const QString &text, int from, qint64 tag = 0) const;
    // Every misspelled word of a text (start, length), for the highlighter.
    QList<std::pair<int, int>> misspellings(const QString &text) const;

    qint64 uniqueSpellDocumentTag();
    void closeSpellDocument(qint64 tag);
    void ignoreWord(const QString &word, qint64 tag);

private:
    SpellingService();
    void loadSystemDictionary();
    bool wordCounts(QStringView word) const;
    QByteArray encode(const QString &word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_language;
    QString m_encoding;
    qint64 m_nextTag = 1;
    QHash<qint64, QSet<QString>> m_ignored;
    mutable std::string m_buffer;
};

} // namespace quorvix
