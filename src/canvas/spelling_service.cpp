#include "canvas/spelling_service.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>

#include <hunspell.hxx>

namespace quorvix {

SpellingService &SpellingService::instance() {
    static SpellingService service;
    return service;
}

SpellingService::SpellingService() {
    const QString folder = QStringLiteral("/usr/share/hunspell");
    QStringList wanted{QLocale::system().name(), QStringLiteral("en_US")};
    for (const QString &language : wanted)
        if (loadDictionary(folder, language))
            return;
    // Any installed dictionary is better than none.
    const QStringList affs = QDir(folder).entryList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name);
    for (const QString &aff : affs)
        if (loadDictionary(folder, QFileInfo(aff).completeBaseName()))
            return;
}

SpellingService::~SpellingService() = default;

bool SpellingService::loadDictionary(const QString &folder, const QString &language) {
    const QString aff = folder + QLatin1Char('/') + language + QStringLiteral(".aff");
    const QString dic = folder + QLatin1Char('/') + language + QStringLiteral(".dic");
    if (language.isEmpty() || !QFileInfo::exists(aff) || !QFileInfo::exists(dic))
        return false;
    auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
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

bool SpellingService::wordCounts(const QString &word) const {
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

bool SpellingService::isCorrect(const QString &word, qint64 tag) const {
    if (!m_hunspell || !wordCounts(word))
        return true;
    if (tag && m_ignored.value(tag).contains(word))
        return true;
    return m_hunspell->spell(encode(word).toStdString());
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

std::pair<int, int> SpellingService::checkSpelling(const QString &text, int from, qint64 tag) const {
    if (!m_hunspell || from >= text.size())
        return {-1, 0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(std::max(0, from));
    if (!finder.isAtBoundary())
        finder.toNextBoundary();
    int start = finder.position();
    while (start >= 0 && start < text.size()) {
        const int end = finder.toNextBoundary();
        if (end < 0)
            break;
        if (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem) {
            const QString word = text.mid(start, end - start);
            if (!isCorrect(word, tag))
                return {start, end - start};
        }
        start = end;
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
        from = r.first + r.second;
    }
    return found;
}

qint64 SpellingService::uniqueSpellDocumentTag() {
    return m_nextTag++;
}

void SpellingService::closeSpellDocument(qint64 tag) {
    m_ignored.remove(tag);
}

void SpellingService::ignoreWord(const QString &word, qint64 tag) {
    m_ignored[tag].insert(word);
}

} // namespace quorvix
