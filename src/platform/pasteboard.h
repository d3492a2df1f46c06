#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QMimeData;

namespace quorvix {

// The system's plain-text and PNG types.
inline const QString PasteboardTypeString = QStringLiteral("text/plain");
inline const QString PasteboardTypePNG = QStringLiteral("image/png");

// The general pasteboard: a thin layer over the application's clipboard (QClipboard and its
// QMimeData). Everything read from it is outside input: data above `maximumDataSize` is refused
// and reads as empty. Without a GUI application the pasteboard keeps its contents in the process.
class Pasteboard {
public:
    using Item = std::pair<QString, QByteArray>;

    // 64 MiB: far beyond any parcel or text a user copies, small enough to refuse a flood.
    static constexpr qsizetype maximumDataSize = 64 * 1024 * 1024;

    static Pasteboard &generalPasteboard();

    // The types on offer; the plain-text type whenever text is, the PNG type whenever a picture
    // can be read.
    QStringList types() const;
    // The first of `types` that is on offer, or a null string.
    QString availableTypeFromArray(const QStringList &types) const;
    bool hasType(const QString &type) const;
    // The bytes of one type; empty when absent or too large.
    QByteArray dataForType(const QString &type) const;
    // The pasteboard's text (UTF-8, a leading byte-order mark dropped); null when absent or too large.
    QString string() const;
    // Whether a picture can be made from the contents, and the picture itself.
    bool canReadImage() const;
    QImage image() const;

    // Replaces the contents by these types and bytes in one write; an empty list clears it.
    void setContents(const QList<Item> &items);
    void clearContents() { setContents({}); }
    // Counts the writes made through this pasteboard.
    quint64 changeCount() const { return m_changeCount; }

private:
    Pasteboard() = default;
    const QMimeData *mimeData() const;

    quint64 m_changeCount = 0;
};

} // namespace quorvix
