/*
 * Finds misspelled words by cutting text into words and asking Hunspell about each one worth
 * checking. Loading is slow, so prepareInBackground can build the single service on a worker
 * thread, and isReady tells when instance() no longer has to load. After that, misspellings
 * repeats checkSpelling, which passes each word through isCorrect. Hunspell works in the
 * dictionary's own encoding, so words are converted on the way in and suggestions on the way out.
 */
#include "canvas/spelling_service.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.hxx>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace quorvix {

namespace {

// Kept outside the service so that isReady can ask without constructing it, which would start the
// loading.
std::atomic<bool> serviceMade{false};

} // namespace

SpellingService &SpellingService::instance() {
    static SpellingService service;
    return service;
}

bool SpellingService::isReady() {
    return serviceMade.load(std::memory_order_acquire);
}

void SpellingService::prepareInBackground(std::function<void()> whenReady) {
    if (isReady()) {
        if (whenReady)
            whenReady();
        return;
    }
    // Callers waiting on one loading; the first starts it. The loading's future is kept so that the
    // process waits for it rather than ending under it.
    static std::mutex mutex;
    static std::vector<std::function<void()>> waiting;
    // Declared last and so destroyed first: the destructor of a std::async future waits for its
    // task, which still needs the mutex and the list.
    static std::future<void> loading;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Asked again under the lock. If the flag is still false here, the worker has not yet
        // emptied the list, since it does so after setting the flag, so a callback added now is
        // not lost.
        if (!isReady()) {
            if (whenReady)
                waiting.push_back(std::move(whenReady));
            if (!loading.valid())
                loading = std::async(std::launch::async, [] {
                    instance();
                    std::vector<std::function<void()>> ready;
                    {
                        const std::lock_guard<std::mutex> lock(mutex);
                        // Taken out under the lock but called after its release, so a slow
                        // callback does not hold up other callers.
                        ready.swap(waiting);
                    }
                    for (const std::function<void()> &call : ready)
                        call();
                });
            return;
        }
    }
    if (whenReady)
        whenReady();
}

SpellingService::SpellingService() {
    loadSystemDictionary();
    // Comes last, and the release pairs with the acquire in isReady: a thread that sees true also
    // sees the loaded dictionary. It is set even when none was found, so ready does not imply
    // hasDictionary().
    serviceMade.store(true, std::memory_order_release);
}

void SpellingService::loadSystemDictionary() {
    const QString folder = QStringLiteral("/usr/share/hunspell");
    QStringList wanted{QLocale::system().name(), QStringLiteral("en_US")};
    for (const QString &language : wanted)
        if (loadDictionary(folder, language))
            return;
    // Any installed dictionary is better than none.
    const QStringList affs = QDir(folder).entryList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name);
    for (const QString &aff : affs)
        if (loadDictionary(folder, QFileInfo(aff).completeBaseName()))
            break;
}

// Defined here because the header only forward-declares Hunspell, and unique_ptr needs the
// complete type to delete it.
SpellingService::~SpellingService() = default;

bool SpellingService::loadDictionary(const QString &folder, const QString &language) {
    const QString aff = folder + QLatin1Char('/') + language + QStringLiteral(".aff");
    const QString dic = folder + QLatin1Char('/') + language + QStringLiteral(".dic");
    if (language.isEmpty() || !QFileInfo::exists(aff) || !QFileInfo::exists(dic))
        return false;
    auto hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    // Must be read before the move below empties the local pointer.
    m_encoding = QString::fromLatin1(hunspell->get_dic_encoding());
    m_hunspell = std::move(hunspell);
    m_language = language;
    return true;
}

QByteArray SpellingService::encode(const QString &word) const {
    if (m_encoding.isEmpty() || m_encoding.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0)
        return word.toUtf8();
    QStringEncoder encoder(m_encoding.toLatin1().constData());
    if (!encoder.isValid())
        return word.toUtf8();
    return encoder.encode(word);
}

bool SpellingService::wordCounts(QStringView word) const {
    // Numbers, single letters and words with digits are not checked.
    if (word.size() < 2)
        return false;
    bool letter = false;
    for (QChar c : word) {
        if (c.isDigit())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

bool SpellingService::isCorrect(QStringView word, qint64 tag) const {
    if (!m_hunspell || !wordCounts(word))
        return true;
    // Tag 0 means no document, so no ignored words apply. The match is exact, including case.
    if (tag) {
        const auto ignored = m_ignored.constFind(tag);
        if (ignored != m_ignored.cend() && ignored->contains(word.toString()))
            return true;
    }
    // Plain ASCII words (most of them) go to the checker without a conversion.
    m_buffer.clear();
    bool ascii = true;
    for (QChar c : word) {
        if (c.unicode() > 0x7f) {
            ascii = false;
            break;
        }
        m_buffer.push_back(char(c.unicode()));
    }
    if (!ascii) {
        // Converts the whole word again; assign replaces the ASCII start already copied, such as
        // "na" of "naïve".
        const QByteArray encoded = encode(word.toString());
        m_buffer.assign(encoded.constData(), size_t(encoded.size()));
    }
    return m_hunspell->spell(m_buffer);
}

QStringList SpellingService::suggestions(const QString &word) const {
    QStringList list;
    if (!m_hunspell)
        return list;
    const bool utf8 = m_encoding.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0;
    for (const std::string &s : m_hunspell->suggest(encode(word).toStdString())) {
        if (utf8) {
            list.append(QString::fromStdString(s));
        } else {
            QStringDecoder decoder(m_encoding.toLatin1().constData());
            list.append(decoder.isValid() ? QString(decoder.decode(QByteArray::fromStdString(s)))
                                          : QString::fromStdString(s));
        }
    }
    return list;
}

namespace {

// Marks keep a letter with a combining accent in one piece. Digits count too, so "abc123" stays
// one word, which wordCounts then leaves unchecked as a whole.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// An apostrophe or a hyphen between two word characters belongs to the word ("don't", "e-mail").
bool joinsWord(const QString &text, int i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\'') && c != QChar(0x2019) && c != QLatin1Char('-'))
        return false;
    // A quote or hyphen at the edge of a word stays outside it; the bounds are tested before the
    // neighbours are read.
    return i > 0 && i + 1 < text.size() && isWordCharacter(text.at(i - 1)) && isWordCharacter(text.at(i + 1));
}

} // namespace

std::pair<int, int> SpellingService::checkSpelling(const QString &text, int from, qint64 tag) const {
    if (!m_hunspell || from >= text.size())
        return {-1, 0};
    const int n = int(text.size());
    // In "hello wrld" a start of 2 moves on to 5, and the loop below then finds {6, 4}. A start on
    // a word's first character is kept, because the character before it is not part of a word.
    int i = std::max(0, from);
    // A start inside a word goes on after it.
    while (i > 0 && i < n && (isWordCharacter(text.at(i)) || joinsWord(text, i)) &&
           (isWordCharacter(text.at(i - 1)) || joinsWord(text, i - 1)))
        ++i;
    while (i < n) {
        while (i < n && !isWordCharacter(text.at(i)))
            ++i;
        const int start = i;
        while (i < n && (isWordCharacter(text.at(i)) || joinsWord(text, i)))
            ++i;
        if (i > start && !isCorrect(QStringView(text).mid(start, i - start), tag))
            return {start, i - start};
    }
    return {-1, 0};
}

QList<std::pair<int, int>> SpellingService::misspellings(const QString &text) const {
    QList<std::pair<int, int>> found;
    int from = 0;
    while (true) {
        const auto r = checkSpelling(text, from);
        if (r.first < 0)
            break;
        found.append(r);
        // A found word has at least two characters, so each round moves forward and the loop ends.
        from = r.first + r.second;
    }
    return found;
}

// Counts up from 1, so it does not hand out the 0 that isCorrect takes as no document.
qint64 SpellingService::uniqueSpellDocumentTag() {
    return m_nextTag++;
}

void SpellingService::closeSpellDocument(qint64 tag) {
    m_ignored.remove(tag);
}

void SpellingService::ignoreWord(const QString &word, qint64 tag) {
    // The set is created with the tag's first ignored word, so a tag needs no setup.
    m_ignored[tag].insert(word);
}

} // namespace quorvix
