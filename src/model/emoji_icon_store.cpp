/*
 * Keeps an ordered emoji list in memory, mirrors it to a property list file and renders single
 * emoji as images. Edits change the list and then reach changed(), which writes the file and posts
 * the notification unless a batch is open. Batches are counted, so they may nest, and each
 * beginUpdate() needs its endUpdate() or saving stays suspended. Rendering does not touch the
 * list; both image methods go through drawEmoji().
 */
#include "model/emoji_icon_store.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include "model/image_utilities.h"
#include "model/user_file_writer.h"
#include "platform/application_support_folder.h"
#include "platform/notification_center.h"

namespace quorvix {

EmojiIconStore &EmojiIconStore::instance() {
    static EmojiIconStore store;
    return store;
}

EmojiIconStore::EmojiIconStore() {
    loadEmojiIcons();
}

QString EmojiIconStore::emojiFilePath() {
    return QDir(applicationSupportFolder()).filePath(QStringLiteral("emoji-icons.plist"));
}

QStringList EmojiIconStore::defaultEmojis() {
    return {QString::fromUtf8("\U0001F600"),   QString::fromUtf8("\U0001F44D"),
            QString::fromUtf8("\u2600\uFE0F"), QString::fromUtf8("\U0001F352"),
            QString::fromUtf8("\U0001F3C0"),   QString::fromUtf8("\u221E")};
}

void EmojiIconStore::loadEmojiIcons() {
    const std::optional<QStringList> stored = readStringArrayFile(emojiFilePath());
    // An empty stored list counts as no list, so a user who deletes every emoji gets the defaults
    // back at the next load. Loading neither saves nor notifies.
    m_emojis = stored && !stored->isEmpty() ? *stored : defaultEmojis();
}

void EmojiIconStore::endUpdate() {
    // An endUpdate() without an open batch is ignored, which keeps the counter from going
    // negative. Reaching 0 saves and notifies even if nothing was edited in the batch.
    if (m_updateLock > 0 && --m_updateLock == 0)
        changed();
}

void EmojiIconStore::changed() {
    if (m_updateLock != 0)
        return;
    // The file is written before observers are told. The write's result is not used here, so they
    // are told of the new list even when it could not be saved.
    writeStringArrayFile(emojiFilePath(), m_emojis, EmojiListWriteError, "emoji_icons_not_saved");
    NotificationCenter::defaultCenter().postNotification(EmojiIconsChangedNotification, this);
}

QStringList EmojiIconStore::splitIntoGraphemes(const QString &text) {
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each step yields one grapheme, which may span several UTF-16 units, such as a base character
    // with its variation selector. The finder answers -1 past the end, so empty text gives an
    // empty list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString part = text.mid(start, end - start);
        // Whitespace is dropped, but start still moves past it: "a b" gives "a" and "b".
        if (!part.trimmed().isEmpty())
            parts.append(part);
        start = end;
    }
    return parts;
}

void EmojiIconStore::addEmojis(const QString &text, int index) {
    const QStringList parts = splitIntoGraphemes(text);
    if (parts.isEmpty())
        return;
    beginUpdate();
    // The index is limited once, before the loop, so that counting up from it keeps the parts in
    // text order. With 6 emoji and index 10, two parts land at 6 and 7.
    int at = std::clamp(index, 0, int(m_emojis.size()));
    for (const QString &part : parts)
        addEmoji(part, at++);
    endUpdate();
}

void EmojiIconStore::addEmoji(const QString &emoji, int index) {
    if (emoji.isEmpty())
        return;
    m_emojis.insert(std::clamp(index, 0, int(m_emojis.size())), emoji);
    changed();
}

void EmojiIconStore::addEmoji(const QString &emoji) {
    addEmoji(emoji, int(m_emojis.size()));
}

void EmojiIconStore::deleteEmojiAtIndex(int index) {
    if (index < 0 || index >= m_emojis.size())
        return;
    m_emojis.removeAt(index);
    changed();
}

bool EmojiIconStore::moveEmojiFromIndex(int from, int to) {
    const int n = int(m_emojis.size());
    if (n == 0)
        return false;
    // The target is a gap between emoji, so n, behind the last one, is valid here, while the
    // source must be an existing index.
    to = std::clamp(to, 0, n);
    from = std::clamp(from, 0, n - 1);
    if (from == to)
        return false;
    // The swaps below bypass changed(); closing this batch is what saves and announces the move,
    // or leaves that to an outer batch.
    beginUpdate();
    // With from 1 and to 4, the swaps at 1 and 2 leave the emoji at index 3. With to equal to from
    // + 1 nothing is swapped, yet the move is still saved and answers true.
    if (to > from) {
        // Forward: the emoji ends just before the target position.
        for (int i = from; i < to - 1; ++i)
            m_emojis.swapItemsAt(i, i + 1);
    } else {
        // Backward, the emoji ends exactly at the target: from 4 to 1 it passes 3 and 2 and stops
        // at 1.
        for (int i = from; i > to; --i)
            m_emojis.swapItemsAt(i, i - 1);
    }
    endUpdate();
    return true;
}

QFont EmojiIconStore::emojiFont(int pixelSize) {
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji"),
                      QStringLiteral("Segoe UI Emoji"), QStringLiteral("Twemoji")});
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

void EmojiIconStore::drawEmoji(QPainter &painter, const QString &emoji, double width, double height,
                               bool originTopLeft) {
    // The font takes 85% of the height, rounded: a height of 32 gives 27 pixels.
    const QFont font = emojiFont(int(std::lround(0.85 * height)));
    const QFontMetricsF metrics(font);
    const double tw = metrics.horizontalAdvance(emoji);
    const double th = metrics.height();
    const double shift = 0.03125 * height;
    const double y = (height - th) / 2 + (originTopLeft ? shift : -shift);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text is left-aligned from a computed start, so an emoji wider than the area sticks out
    // equally on both sides instead of shifting right.
    painter.drawText(QRectF((width - tw) / 2, y, width, height), Qt::AlignLeft | Qt::AlignTop, emoji);
    painter.restore();
}

QImage EmojiIconStore::emojiImage(const QString &emoji, int size) const {
    if (size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawEmoji(painter, emoji, size, size, true);
    // Painting has to end before the image is handed to the caller, because the painter still
    // refers to it.
    painter.end();
    return image;
}

QImage EmojiIconStore::unscaledEmojiImage(const QString &emoji, int size) const {
    return unscaledImageWithDrawingBlock(size, size, [&emoji](QPainter &painter, const QRect &bounds) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawEmoji(painter, emoji, bounds.width(), bounds.height(), false);
    });
}

} // namespace quorvix
