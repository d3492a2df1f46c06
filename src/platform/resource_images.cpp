#include "platform/resource_images.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/string_table.h"

namespace quorvix {

namespace {

// At most this many drawings stay cached; past it the drawings (not the
// pictures at their own size) are dropped and made again on demand.
constexpr int kMaxCachedRenders = 4096;
// A drawing larger than this on either side is refused (a runaway zoom).
constexpr int kMaxRenderSide = 4096;

struct Entry {
    QString path; // empty: no such picture
    bool vector = false;
    QSize nominal;
    QImage base; // at the nominal size; a drawing's is made when first asked for
    std::unique_ptr<QSvgRenderer> renderer;
    QHash<quint64, QImage> renders;
};

struct Cache {
    QHash<QString, std::shared_ptr<Entry>> entries;
    int renderCount = 0;
};

Cache &cache() {
    static Cache instance;
    return instance;
}

bool isSafeName(const QString &name) {
    if (name.isEmpty() || name.size() > 128 || name.startsWith(u'.'))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

// Every picture the resources hold, by name, read from the two folders' listings once:
// whether a picture exists is answered without opening (let alone parsing) its file.
// A name found as several files takes "icons/<name>.svg", then "icons/<name>.png",
// then "images/<name>.png".
struct ResourceListing {
    QHash<QString, QString> paths;
    bool read = false;
    std::future<QHash<QString, QString>> ahead; // the listing read on a thread of its own
};

ResourceListing &resourceListing() {
    static ResourceListing listing;
    return listing;
}

// Touches nothing shared: the listing may be read on a thread of its own.
QHash<QString, QString> listPictures(const QString &resources) {
    const QDir root(resources);
    // One table, filled in the order of preference, each name decoded once.
    QHash<QString, QString> paths;
    paths.reserve(1024);
    // Read with the system's own listing: hundreds of names, no file information made for each.
    const auto read = [&](const QString &folder, bool drawings) {
        const QString path = root.filePath(folder);
        const QByteArray encoded = QFile::encodeName(path);
        DIR *dir = ::opendir(encoded.constData());
        if (!dir)
            return;
        const QString prefix = path + QLatin1Char('/');
        while (const dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue; // hidden, as a plain listing leaves them out
            const size_t length = std::strlen(entry->d_name);
            if (length < 4)
                continue;
            const char *extension = entry->d_name + length - 4;
            const bool drawing = drawings && ::strcasecmp(extension, ".svg") == 0;
            if (!drawing && ::strcasecmp(extension, ".png") != 0)
                continue;
            // Files, or links to files, only.
            if (entry->d_type != DT_REG) {
                struct stat info {};
                if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                    continue;
                if (::stat((encoded + '/' + entry->d_name).constData(), &info) != 0 || !S_ISREG(info.st_mode))
                    continue;
            }
            const QString file = QFile::decodeName(entry->d_name);
            QString name = file.first(file.size() - 4);
            // A drawing takes the place of a picture of its name; a picture never that of another.
            if (drawing)
                paths.insert(std::move(name), prefix + file);
            else if (!paths.contains(name))
                paths.insert(std::move(name), prefix + file);
        }
        ::closedir(dir);
    };
    read(QStringLiteral("icons"), true);
    read(QStringLiteral("images"), false);
    return paths;
}

const QHash<QString, QString> &listedPictures() {
    ResourceListing &listing = resourceListing();
    if (listing.read)
        return listing.paths;
    listing.read = true;
    listing.paths = listing.ahead.valid() ? listing.ahead.get() : listPictures(resourceDirectory());
    return listing.paths;
}

QString locate(const QString &name) {
    if (!isSafeName(name))
        return QString();
    return listedPictures().value(name);
}

QImage draw(Entry &entry, const QSize &size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (entry.vector)
        entry.renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    else
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), entry.base);
    painter.end();
    return image;
}

// The picture of a file read (a drawing parsed, not drawn); its path is empty
// when the file would not read. Touches nothing shared: pictures being prepared
// are read this way on their own thread.
std::shared_ptr<Entry> readEntry(const QString &path) {
    auto entry = std::make_shared<Entry>();
    entry->path = path;
    if (!entry->path.isEmpty()) {
        if (entry->path.endsWith(QLatin1String(".svg"))) {
            auto renderer = std::make_unique<QSvgRenderer>(entry->path);
            if (renderer->isValid() && !renderer->defaultSize().isEmpty()) {
                entry->vector = true;
                entry->nominal = renderer->defaultSize();
                entry->renderer = std::move(renderer);
            }
        } else {
            const QImage image = ResourceImages::readFile(entry->path);
            if (!image.isNull()) {
                entry->base = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                entry->base.setDevicePixelRatio(1.0);
                entry->nominal = entry->base.size();
            }
        }
        if (!entry->vector && entry->base.isNull())
            entry->path.clear();
    }
    return entry;
}

quint64 renderKey(const QSize &size) {
    return (quint64(quint32(size.width())) << 32) | quint32(size.height());
}

// Pictures named before their first drawing (a window's buttons, while the
// window is made) are read on a thread of their own, one after the other, and
// drawn there at the sizes their buttons said; the first drawing takes the
// picture read, waits for the one being read, or reads one still waiting
// itself. The thread waits for more once its list is done, as a window asks
// for its pictures one by one while it is made: no thread is started and
// joined again for each. Never destroyed: the thread may outlive the statics;
// it is stopped and joined when the application object goes.
struct Preparation {
    struct Job {
        QString name;
        QString path; // empty: the picture is read already, only drawings are asked for
        QList<QSize> sizes;
    };
    std::mutex mutex;
    std::condition_variable changed;
    QList<Job> waiting;
    QString reading; // the name on the thread now
    QHash<QString, std::shared_ptr<Entry>> read;
    QThread *mainThread = nullptr;
    std::thread thread;
    bool running = false; // working through the list
    bool stopping = false;
    bool stopOnExitRegistered = false;
};

Preparation &preparation() {
    static Preparation *instance = new Preparation;
    return *instance;
}

void prepareOnThread() {
    Preparation &p = preparation();
    std::unique_lock lock(p.mutex);
    for (;;) {
        // Idle once the list is done (or taken by the main thread meanwhile) until
        // more is asked for; a stop ends the thread.
        if (p.stopping || p.waiting.isEmpty()) {
            p.running = false;
            p.changed.notify_all();
            if (p.stopping)
                return;
            p.changed.wait(lock, [&p] { return p.stopping || p.running; });
            continue;
        }
        const Preparation::Job job = p.waiting.takeFirst();
        std::shared_ptr<Entry> entry = job.path.isEmpty() ? p.read.value(job.name) : nullptr;
        if (job.path.isEmpty() && !entry)
            continue; // taken by the main thread meanwhile
        p.reading = job.name;
        lock.unlock();
        if (!entry)
            entry = readEntry(job.path);
        if (!entry->path.isEmpty()) {
            for (const QSize &size : job.sizes)
                if (size != entry->nominal && !entry->renders.contains(renderKey(size)))
                    entry->renders.insert(renderKey(size), draw(*entry, size));
        }
        // Drawn on the main thread from now on.
        if (entry->renderer && entry->renderer->thread() != p.mainThread)
            entry->renderer->moveToThread(p.mainThread);
        lock.lock();
        p.read.insert(job.name, entry);
        p.reading.clear();
        p.changed.notify_all();
    }
}

// Stops the thread once the picture it reads now is read, with nothing left waiting.
void stopPreparing() {
    Preparation &p = preparation();
    std::unique_lock lock(p.mutex);
    p.waiting.clear();
    p.stopping = true;
    p.changed.notify_all();
    p.changed.wait(lock, [&p] { return !p.running; });
    lock.unlock();
    if (p.thread.joinable())
        p.thread.join();
    lock.lock();
    p.stopping = false;
}

// The picture prepared under that name, once it is read; null when it was not
// asked for (or is still waiting: then it is taken off the list, for the caller to read).
std::shared_ptr<Entry> takePrepared(const QString &name) {
    Preparation &p = preparation();
    std::unique_lock lock(p.mutex);
    if (!p.running && p.read.isEmpty())
        return nullptr;
    p.changed.wait(lock, [&p, &name] { return p.reading != name; });
    if (std::shared_ptr<Entry> entry = p.read.take(name))
        return entry;
    p.waiting.removeIf([&name](const Preparation::Job &job) { return job.name == name; });
    return nullptr;
}

Entry &entryFor(const QString &name) {
    Cache &c = cache();
    auto found = c.entries.constFind(name);
    if (found != c.entries.cend())
        return *found.value();
    std::shared_ptr<Entry> entry = takePrepared(name);
    if (entry)
        c.renderCount += int(entry->renders.size());
    else
        entry = readEntry(locate(name));
    c.entries.insert(name, entry);
    return *entry;
}

// The picture at its own size: a drawing is drawn the first time it is asked for (a window's
// icons are mostly asked for at other sizes).
const QImage &baseOf(Entry &entry) {
    if (entry.vector && entry.base.isNull())
        entry.base = draw(entry, entry.nominal);
    return entry.base;
}

} // namespace

QImage ResourceImages::readFile(const QString &path) {
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return QImage(path);
}

QImage ResourceImages::imageNamed(const QString &name) {
    return baseOf(entryFor(name));
}

QImage ResourceImages::imageNamed(const QString &name, const QSize &pixelSize) {
    if (pixelSize.isEmpty() || pixelSize.width() > kMaxRenderSide || pixelSize.height() > kMaxRenderSide)
        return QImage();
    Entry &entry = entryFor(name);
    if (entry.path.isEmpty())
        return QImage();
    if (pixelSize == entry.nominal)
        return baseOf(entry);
    const quint64 key = renderKey(pixelSize);
    const auto found = entry.renders.constFind(key);
    if (found != entry.renders.cend())
        return found.value();
    Cache &c = cache();
    if (c.renderCount >= kMaxCachedRenders) {
        for (auto &other : c.entries)
            other->renders.clear();
        c.renderCount = 0;
    }
    const QImage image = draw(entry, pixelSize);
    entry.renders.insert(key, image);
    ++c.renderCount;
    return image;
}

QSize ResourceImages::nominalSize(const QString &name) {
    return entryFor(name).nominal;
}

bool ResourceImages::hasImage(const QString &name) {
    // A picture already read answers for itself (a file that would not read counts as none);
    // any other is looked up in the listing, never read here.
    const auto found = cache().entries.constFind(name);
    if (found != cache().entries.cend())
        return !found.value()->path.isEmpty();
    return !locate(name).isEmpty();
}

QString ResourceImages::filePath(const QString &name) {
    return entryFor(name).path;
}

int ResourceImages::cachedRenderCount() {
    return cache().renderCount;
}

void ResourceImages::prepare(const QString &name, const QSize &pixelSize) {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || cache().entries.contains(name))
        return;
    const QString path = locate(name);
    if (path.isEmpty())
        return;
    const bool drawn =
        !pixelSize.isEmpty() && pixelSize.width() <= kMaxRenderSide && pixelSize.height() <= kMaxRenderSide;
    const QList<QSize> sizes = drawn ? QList<QSize>{pixelSize} : QList<QSize>{};
    Preparation &p = preparation();
    std::lock_guard lock(p.mutex);
    for (Preparation::Job &job : p.waiting) {
        if (job.name == name) {
            if (drawn && !job.sizes.contains(pixelSize))
                job.sizes.append(pixelSize);
            return;
        }
    }
    if (p.reading == name || p.read.contains(name)) {
        if (!drawn)
            return;
        p.waiting.append({name, QString(), sizes}); // drawn once it is read
    } else {
        p.waiting.append({name, path, sizes});
    }
    if (p.running)
        return;
    if (p.thread.joinable()) {
        // Idle, waiting for more.
        p.running = true;
        p.changed.notify_all();
        return;
    }
    if (!p.stopOnExitRegistered) {
        p.stopOnExitRegistered = true;
        // The routines run once, when the application object goes: a later one registers again.
        qAddPostRoutine([] {
            stopPreparing();
            preparation().stopOnExitRegistered = false;
        });
    }
    p.mainThread = application->thread();
    p.running = true;
    p.thread = std::thread(prepareOnThread);
}

void ResourceImages::listAhead() {
    ResourceListing &listing = resourceListing();
    if (listing.read || listing.ahead.valid())
        return;
    listing.ahead = std::async(std::launch::async, listPictures, resourceDirectory());
}

void ResourceImages::clearCache() {
    stopPreparing();
    {
        Preparation &p = preparation();
        std::lock_guard lock(p.mutex);
        p.read.clear();
    }
    resourceListing() = ResourceListing();
    cache().entries.clear();
    cache().renderCount = 0;
}

} // namespace quorvix
