#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace quorvix {

// Posted (object: the store) after the emoji list changed and was saved.
inline const QString EmojiIconsChangedNotification = QStringLiteral("EmojiIconsChangedNotification");

// The user's own list of emoji that can be given to topics as icons, kept in
// "emoji-icons.plist" in the application support folder. Emoji are drawn as
// text in the system's colour emoji font. One process-wide instance.
class EmojiIconStore {
public:
    static EmojiIconStore &instance();

    static QString emojiFilePath();
    // The list in the file; the six defaults when it is missing, unreadable or empty.
    void loadEmojiIcons();
    // Changes inside a batch are saved and announced once, when the outermost batch ends.
    void beginUpdate() { ++m_updateLock; }
    void endUpdate();
    // Saves the list and announces the change (nothing inside a batch). A
    // failed save is logged and reported through the feedback centre.
    void changed();

    const QStringList &emojis() const { return m_emojis; }
    // An image of size x size points with the emoji drawn into it.
    QImage emojiImage(const QString &emoji, int size) const;
    // The emoji drawn into a size x size pixel bitmap, as it reads back from
    // PNG: the picture that becomes a custom icon.
    QImage unscaledEmojiImage(const QString &emoji, int size) const;
    // Draws the emoji centred into (0, 0, width, height), 1/32 of the height
    // below the centre when `originTopLeft`, above it otherwise.
    static void drawEmoji(QPainter &painter, const QString &emoji, double width, double height,
                          bool originTopLeft);
    // The font the emoji are drawn in, at this pixel size.
    static QFont emojiFont(int pixelSize);

    // Splits the text into its user-perceived characters and inserts them one
    // after another from `index`, as one change.
    void addEmojis(const QString &text, int index);
    void addEmoji(const QString &emoji, int index);
    void addEmoji(const QString &emoji);
    void deleteEmojiAtIndex(int index);
    // Moves one emoji (indices limited to the list), one change; equal indices answer false.
    bool moveEmojiFromIndex(int from, int to);

    static QStringList defaultEmojis();
    static QStringList splitIntoGraphemes(const QString &text);

private:
    EmojiIconStore();

    QStringList m_emojis;
    qint64 m_updateLock = 0;
};

} // namespace quorvix
