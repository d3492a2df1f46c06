/*
 * Reads and writes the clipboard as typed byte blocks, text or a picture. The readers fetch the
 * current QMimeData through one private accessor, which picks the application's clipboard or,
 * without a GUI application, an object held in this process. Writing builds a new QMimeData,
 * counts the change and hands the object to the same destination. Nothing is cached between calls,
 * so two reads in a row may see different contents.
 */
#include "platform/pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <memory>

namespace quorvix {

namespace {

// The cast gives null both when no application object exists and when it is a plain
// QCoreApplication; either way callers fall back to the process contents.
QGuiApplication *guiApplication() {
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance());
}

// Contents kept in the process when there is no system clipboard to talk to.
std::unique_ptr<QMimeData> &processContents() {
    // Starts as an empty object, not a null pointer, so a read before the first write finds no
    // formats.
    static std::unique_ptr<QMimeData> contents = std::make_unique<QMimeData>();
    return contents;
}

const QByteArray kUtf8ByteOrderMark("\xEF\xBB\xBF", 3);
// Pictures of more pixels than this are not read from the clipboard.
constexpr qint64 kMaximumPixels = 1LL << 27;

} // namespace

Pasteboard &Pasteboard::generalPasteboard() {
    static Pasteboard pasteboard;
    return pasteboard;
}

const QMimeData *Pasteboard::mimeData() const {
    // The clipboard keeps ownership of this object and may replace it when its contents change, so
    // callers use the pointer at once and do not store it.
    if (QGuiApplication *app = guiApplication())
        return app->clipboard()->mimeData(QClipboard::Clipboard);
    return processContents().get();
}

QStringList Pasteboard::types() const {
    const QMimeData *mime = mimeData();
    if (!mime)
        return {};
    QStringList list = mime->formats();
    // QMimeData can report text without a plain-text format, for example from a list of URLs.
    // string() then supplies the text, while dataForType() needs the exact format.
    if (mime->hasText() && !list.contains(PasteboardTypeString))
        list.append(PasteboardTypeString);
    if (mime->hasImage() && !list.contains(PasteboardTypePNG))
        list.append(PasteboardTypePNG);
    return list;
}

bool Pasteboard::hasType(const QString &type) const {
    const QMimeData *mime = mimeData();
    if (!mime)
        return false;
    if (type == PasteboardTypeString)
        return mime->hasText();
    if (type == PasteboardTypePNG)
        return mime->hasFormat(PasteboardTypePNG) || mime->hasImage();
    return mime->hasFormat(type);
}

QString Pasteboard::availableTypeFromArray(const QStringList &types) const {
    for (const QString &type : types)
        if (hasType(type))
            return type;
    return QString();
}

QByteArray Pasteboard::dataForType(const QString &type) const {
    const QMimeData *mime = mimeData();
    if (!mime || !mime->hasFormat(type))
        return QByteArray();
    QByteArray data = mime->data(type);
    if (data.size() > maximumDataSize) {
        qWarning("Clipboard data of %lld bytes refused", static_cast<long long>(data.size()));
        return QByteArray();
    }
    return data;
}

QString Pasteboard::string() const {
    const QMimeData *mime = mimeData();
    if (!mime || !mime->hasText())
        return QString();
    // Both sources end up as UTF-8 bytes, so the size limit below counts the same unit.
    QByteArray data =
        mime->hasFormat(PasteboardTypeString) ? mime->data(PasteboardTypeString) : mime->text().toUtf8();
    if (data.size() > maximumDataSize) {
        qWarning("Clipboard text of %lld bytes refused", static_cast<long long>(data.size()));
        return QString();
    }
    if (data.startsWith(kUtf8ByteOrderMark))
        data.remove(0, kUtf8ByteOrderMark.size());
    return QString::fromUtf8(data);
}

bool Pasteboard::canReadImage() const {
    return hasType(PasteboardTypePNG);
}

QImage Pasteboard::image() const {
    const QMimeData *mime = mimeData();
    if (!mime)
        return QImage();
    QByteArray png = dataForType(PasteboardTypePNG);
    // Once there are PNG bytes they decide the result: if they cannot be decoded, the image is
    // null and imageData() is not tried.
    if (!png.isEmpty()) {
        QBuffer buffer(&png);
        QImageReader reader(&buffer, "png");
        // A small file may still declare a huge picture: the declared size is checked first.
        const QSize size = reader.size();
        // The cast widens the product to 64 bits before multiplying. A picture of 16384 x 8192 is
        // exactly 2^27 pixels and passes; one more column is refused.
        if (!size.isValid() || qint64(size.width()) * size.height() > kMaximumPixels)
            return QImage();
        return reader.read();
    }
    return mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
}

void Pasteboard::setContents(const QList<Item> &items) {
    auto mime = std::make_unique<QMimeData>();
    // A type listed twice keeps the later bytes, as setData() replaces.
    for (const Item &item : items)
        mime->setData(item.first, item.second);
    // Counted before the branch, so clearing and process-only writes count too.
    ++m_changeCount;
    if (QGuiApplication *app = guiApplication()) {
        // The clipboard takes ownership of the released object; when clearing, the unused one is
        // freed on return.
        if (items.isEmpty())
            app->clipboard()->clear(QClipboard::Clipboard);
        else
            app->clipboard()->setMimeData(mime.release(), QClipboard::Clipboard);
        return;
    }
    processContents() = std::move(mime);
}

} // namespace quorvix
