#include "panels/icons/icon_browser.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/kept_threads.h"

// The icon browsers' model: the pictures of a source, decoded and scaled on kept threads as the
// grid pages through them.

namespace quorvix {

namespace {

// How many pictures the models have decoded.
qint64 g_iconDecodes = 0;

} // namespace

// ---- model ----------------------------------------------------------------

IconBrowserModel::IconBrowserModel(Source source, QSize pictureSize, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source)), m_pictureSize(pictureSize) {}

int IconBrowserModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !m_source.count ? 0 : m_source.count();
}

QVariant IconBrowserModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    const bool header = m_source.headerRow && m_source.headerRow() == row;
    switch (role) {
    case IsHeaderRole:
        return header;
    case Qt::DisplayRole:
        return header ? QVariant(m_source.headerText) : QVariant();
    case KeyRole:
        return m_source.key ? m_source.key(row) : QString();
    case Qt::DecorationRole: {
        if (header)
            return QVariant();
        const QPixmap pixmap = pictureAt(row);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    default:
        return QVariant();
    }
}

void IconBrowserModel::followPixelRatio() const {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (ratio != m_picturesRatio) {
        m_pictures.clear();
        m_earlierPictures.clear();
        m_keptBytes = 0;
        m_picturesRatio = ratio;
    }
}

bool IconBrowserModel::claimSlot(int row, const QString &key) const {
    // Grown as far as the rows painted so far: a page of thousands opened
    // at the top makes room for its first lines only.
    if (size_t(row) >= m_pictures.size())
        m_pictures.resize(size_t(row) + 1);
    Picture &kept = m_pictures[size_t(row)];
    // A row whose key changed without a reload is decoded again.
    if (kept.key == key)
        return true;
    m_keptBytes -= pictureBytes(kept.pixmap);
    kept.key = key;
    kept.pixmap = QPixmap();
    return false;
}

QSize IconBrowserModel::picturePixels() const {
    return (QSizeF(m_pictureSize) * m_picturesRatio).toSize();
}

namespace {

bool hasOnlyOpaquePixels(const QImage &image) {
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qAlpha(row[x]) != 0xff)
                return false;
    }
    return true;
}

// The picture at most `pixels` large. A picture with straight alpha is
// given the format its pixmap would convert it to (opaque pixels without
// alpha, others premultiplied), so that this work is done where the picture
// is scaled, on a scaling thread too, and not by the pixmap.
QImage iconAtItemSize(const QImage &image, QSize pixels) {
    QImage shown = image.width() > pixels.width() || image.height() > pixels.height()
                       ? image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image;
    if (shown.format() == QImage::Format_ARGB32)
        shown.convertTo(hasOnlyOpaquePixels(shown) ? QImage::Format_RGB32
                                                   : QImage::Format_ARGB32_Premultiplied);
    return shown;
}

// Threads kept for scaling the pictures a grid paints: a few, woken instead
// of started for each page. Made once and never destroyed.
QThreadPool &iconScalingThreads() {
    static QThreadPool *const pool =
        makeKeptThreadPool(std::clamp(QThread::idealThreadCount() - 1, 1, 3), 60 * 1000);
    return *pool;
}

// A moment's pause in a wait kept awake.
inline void pauseIconThread() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

// Pictures being decoded: their sources read, their scaling run by `count`
// work items on this thread and on up to a few kept threads. Waking a
// thread costs its waker a good part of a picture's scaling: the owner
// wakes one, and each helper wakes the next before it sets to work. A
// helper that starts only after the owner found nothing left does nothing.
// Helpers woken ahead (IconScalingWakeUp) are handed the batch instead.
struct IconDecodeBatch {
    struct Decode {
        int row;
        QString key;
        QImage image;
    };
    std::vector<Decode> decodes;
    QSize pixels;
    qreal ratio = 1;

    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable idle;
    std::atomic<int> running{0};
    bool closed = false;

    int count() const { return int(decodes.size()); }
    void drain() {
        for (int i = next.fetch_add(1); i < count(); i = next.fetch_add(1)) {
            QImage &image = decodes[size_t(i)].image;
            if (!image.isNull())
                image = iconAtItemSize(image, pixels);
        }
    }
    // A helper's part, unless the owner is done with the batch.
    void help() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (closed)
                return;
            running.fetch_add(1, std::memory_order_relaxed);
        }
        drain();
        const std::lock_guard<std::mutex> guard(lock);
        if (running.fetch_sub(1, std::memory_order_release) == 1)
            idle.notify_all();
    }
    static void startHelper(const std::shared_ptr<IconDecodeBatch> &batch, int helpers) {
        iconScalingThreads().start([batch, helpers] {
            if (helpers > 1 && batch->next.load() < batch->count())
                startHelper(batch, helpers - 1);
            batch->help();
        });
    }
    // The owner's part: what is left, then the helpers' end. Their last
    // pictures take a scaling's time: waited for awake, as a sleeping owner
    // would wait for the system to wake it too.
    void finish() {
        drain();
        {
            const std::lock_guard<std::mutex> guard(lock);
            closed = true;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
        while (running.load(std::memory_order_acquire) != 0 && std::chrono::steady_clock::now() < until)
            pauseIconThread();
        std::unique_lock<std::mutex> guard(lock);
        idle.wait(guard, [this] { return running.load(std::memory_order_acquire) == 0; });
    }
};

namespace {

// The scaling threads woken ahead of a batch (see IconScalingWakeUp): they
// wait awake for it, for a while at most.
struct AwakeIconHelpers {
    std::mutex lock;
    // The wake-up under way; a helper of an earlier one goes back to sleep.
    quint64 wakeUp = 0;
    // Helpers started in this wake-up and not gone back to sleep.
    int expected = 0;
    bool ended = false;
    std::shared_ptr<IconDecodeBatch> batch;
    // Bumped when a batch is posted or the wake-up ends.
    std::atomic<quint64> events{0};
};

AwakeIconHelpers &awakeIconHelpers() {
    static AwakeIconHelpers *const helpers = new AwakeIconHelpers;
    return *helpers;
}

// How long a helper woken ahead waits for its batch: a page is built in
// far less, and a page whose pictures are slow to read would keep it
// waiting for nothing.
constexpr auto AwakeHelperPatience = std::chrono::milliseconds(1);

void startAwakeIconHelper(quint64 wakeUp, int helpers) {
    iconScalingThreads().start([wakeUp, helpers] {
        AwakeIconHelpers &awake = awakeIconHelpers();
        std::shared_ptr<IconDecodeBatch> batch;
        quint64 seen = 0;
        bool wakeOthers = false;
        {
            const std::lock_guard<std::mutex> guard(awake.lock);
            if (awake.wakeUp != wakeUp)
                return;
            batch = awake.batch;
            seen = awake.events.load(std::memory_order_relaxed);
            if (batch || awake.ended) {
                --awake.expected;
            } else if (helpers > 1) {
                // The first one wakes the others while it has nothing to do
                // yet: they come up together rather than one after another.
                awake.expected += helpers - 1;
                wakeOthers = true;
            }
        }
        if (wakeOthers)
            for (int other = 1; other < helpers; ++other)
                startAwakeIconHelper(wakeUp, 1);
        if (batch) {
            // Handed over before this helper woke: it wakes the next as any helper.
            if (helpers > 1 && batch->next.load() < batch->count())
                IconDecodeBatch::startHelper(batch, helpers - 1);
        } else {
            const auto until = std::chrono::steady_clock::now() + AwakeHelperPatience;
            while (awake.events.load(std::memory_order_acquire) == seen &&
                   std::chrono::steady_clock::now() < until)
                pauseIconThread();
            const std::lock_guard<std::mutex> guard(awake.lock);
            if (awake.wakeUp != wakeUp)
                return;
            --awake.expected;
            batch = awake.batch;
        }
        if (batch)
            batch->help();
    });
}

// Hands `batch` to the helpers woken ahead, if some are still waiting.
bool postToAwakeIconHelpers(const std::shared_ptr<IconDecodeBatch> &batch) {
    AwakeIconHelpers &awake = awakeIconHelpers();
    const std::lock_guard<std::mutex> guard(awake.lock);
    if (awake.ended || awake.batch || awake.expected <= 0)
        return false;
    awake.batch = batch;
    awake.events.fetch_add(1, std::memory_order_release);
    return true;
}

// The owner is done with `batch`: helpers woken ahead no longer take it.
void forgetAwakeIconBatch(const IconDecodeBatch *batch) {
    AwakeIconHelpers &awake = awakeIconHelpers();
    const std::lock_guard<std::mutex> guard(awake.lock);
    if (awake.batch.get() == batch) {
        awake.batch.reset();
        awake.ended = true;
        awake.events.fetch_add(1, std::memory_order_release);
    }
}

} // namespace

IconScalingWakeUp::IconScalingWakeUp() {
    AwakeIconHelpers &awake = awakeIconHelpers();
    {
        const std::lock_guard<std::mutex> guard(awake.lock);
        m_wakeUp = ++awake.wakeUp;
        awake.expected = 1;
        awake.ended = false;
        awake.batch.reset();
        awake.events.fetch_add(1, std::memory_order_release);
    }
    startAwakeIconHelper(m_wakeUp, iconScalingThreads().maxThreadCount());
}

IconScalingWakeUp::~IconScalingWakeUp() {
    AwakeIconHelpers &awake = awakeIconHelpers();
    const std::lock_guard<std::mutex> guard(awake.lock);
    if (awake.wakeUp != m_wakeUp)
        return;
    awake.ended = true;
    // A batch handed over stays with its helpers until its owner is done.
    if (!awake.batch)
        awake.events.fetch_add(1, std::memory_order_release);
}

QPixmap IconBrowserModel::pictureAt(int row) const {
    if (!m_source.key || !m_source.picture)
        return QPixmap();
    const QString key = m_source.key(row);
    if (key.isEmpty())
        return QPixmap();
    followPixelRatio();
    takeDecodesAhead();
    if (claimSlot(row, key))
        return m_pictures[size_t(row)].pixmap;
    const auto earlier = m_earlierPictures.constFind(key);
    if (earlier != m_earlierPictures.cend()) {
        Picture &kept = m_pictures[size_t(row)];
        kept.pixmap = earlier.value();
        m_earlierPictures.erase(earlier);
        return kept.pixmap;
    }
    ++g_iconDecodes;
    const QImage image = m_source.picture(row);
    if (image.isNull())
        return QPixmap();
    return keepPicture(row, key, iconAtItemSize(image, picturePixels()));
}

std::shared_ptr<IconDecodeBatch> IconBrowserModel::startDecodes(const std::vector<int> &rows,
                                                                bool helpsItself) const {
    if (!m_source.key || !m_source.picture)
        return nullptr;
    auto batch = std::make_shared<IconDecodeBatch>();
    for (const int row : rows) {
        if (row < 0 || (size_t(row) < m_pictures.size() && !m_pictures[size_t(row)].key.isEmpty()))
            continue;
        QString key = m_source.key(row);
        // Pictures found again after a reload are left to `pictureAt`.
        if (key.isEmpty() || m_earlierPictures.contains(key))
            continue;
        batch->decodes.push_back({row, std::move(key), QImage()});
    }
    // A line or two is not worth waking a thread for.
    constexpr int PerThread = 8;
    const int count = batch->count();
    if (count < 2 * PerThread)
        return nullptr;
    // Past the budget the kept pictures would be let go in the midst of the
    // batch: one by one, as painted, then.
    batch->pixels = picturePixels();
    batch->ratio = m_picturesRatio;
    if (m_keptBytes + qint64(count) * batch->pixels.width() * batch->pixels.height() * 4 > KeptPicturesBudget)
        return nullptr;
    // The stores' sources are read on this thread only.
    for (IconDecodeBatch::Decode &decode : batch->decodes) {
        ++g_iconDecodes;
        decode.image = m_source.picture(decode.row);
    }
    const int helpers =
        std::min(count / PerThread - (helpsItself ? 1 : 0), iconScalingThreads().maxThreadCount());
    if (helpers > 0 && !postToAwakeIconHelpers(batch))
        IconDecodeBatch::startHelper(batch, helpers);
    return batch;
}

void IconBrowserModel::keepDecodes(IconDecodeBatch &batch) const {
    batch.finish();
    forgetAwakeIconBatch(&batch);
    // Decoded for another pixel ratio: let go.
    if (batch.ratio != m_picturesRatio)
        return;
    for (IconDecodeBatch::Decode &decode : batch.decodes) {
        claimSlot(decode.row, decode.key);
        if (!decode.image.isNull())
            keepPicture(decode.row, decode.key, std::move(decode.image));
    }
}

void IconBrowserModel::takeDecodesAhead() const {
    if (const std::shared_ptr<IconDecodeBatch> batch = std::move(m_decodesAhead)) {
        m_decodesAhead.reset();
        keepDecodes(*batch);
    }
}

void IconBrowserModel::decodeAhead(const std::vector<int> &rows) {
    followPixelRatio();
    takeDecodesAhead();
    m_decodesAhead = startDecodes(rows, false);
}

void IconBrowserModel::preparePictures(const std::vector<int> &rows) const {
    followPixelRatio();
    takeDecodesAhead();
    if (const std::shared_ptr<IconDecodeBatch> batch = startDecodes(rows, true))
        keepDecodes(*batch);
}

QPixmap IconBrowserModel::keepPicture(int row, const QString &key, QImage shown) const {
    // Pixels the raster engine draws as they are need no look for
    // transparency. A scaled copy is the model's own: the pixmap takes it
    // over instead of copying it once more.
    const bool drawable =
        shown.format() == QImage::Format_ARGB32_Premultiplied || shown.format() == QImage::Format_RGB32;
    QPixmap pixmap = QPixmap::fromImage(std::move(shown), drawable ? Qt::NoFormatConversion : Qt::AutoColor);
    pixmap.setDevicePixelRatio(m_picturesRatio);
    const qint64 bytes = pictureBytes(pixmap);
    if (m_keptBytes + bytes > KeptPicturesBudget) {
        // A store of many thousands scrolled through: the pictures kept so
        // far are let go, and rows painted again are decoded again.
        m_pictures.assign(m_pictures.size(), Picture());
        m_earlierPictures.clear();
        m_keptBytes = 0;
    }
    m_keptBytes += bytes;
    Picture &decoded = m_pictures[size_t(row)];
    decoded.key = key;
    decoded.pixmap = pixmap;
    return pixmap;
}

qint64 IconBrowserModel::pictureBytes(const QPixmap &pixmap) {
    return qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
}

Qt::ItemFlags IconBrowserModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    if (m_source.headerRow && m_source.headerRow() == index.row())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void IconBrowserModel::reload() {
    followPixelRatio();
    takeDecodesAhead();
    // Rows may now show other pictures: the ones decoded so far are kept by
    // key (those not asked for again until the next reload are let go).
    m_earlierPictures.clear();
    m_keptBytes = 0;
    for (Picture &picture : m_pictures)
        if (!picture.key.isEmpty() && !picture.pixmap.isNull()) {
            m_earlierPictures.insert(picture.key, picture.pixmap);
            m_keptBytes += pictureBytes(picture.pixmap);
        }
    m_pictures.clear();
    beginResetModel();
    endResetModel();
}

qint64 IconBrowserModel::decodeCount() {
    return g_iconDecodes;
}

} // namespace quorvix
