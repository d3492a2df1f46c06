#include "panels/icons/icon_browser.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "model/icon_provider.h"
#include "panels/icons/collection_image_view_item.h"
#include "platform/kept_threads.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/cached_look_buttons.h"
#include "window/kit/segmented_control.h"
#include "window/kit/window_images.h"

namespace quorvix {

// ---- toolbar strip --------------------------------------------------------

namespace {

QToolButton *makeStripToolButton(QWidget *parent, const QIcon &icon, const QString &toolTip) {
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    return button;
}

qint64 g_iconDecodes = 0;

} // namespace

IconPickerToolbarController::IconPickerToolbarController() {
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("IconPickerToolbar"));
    auto *outer = new QHBoxLayout(m_view);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(0);

    m_selectToolbar = new QWidget(m_view);
    auto *select = new QHBoxLayout(m_selectToolbar);
    select->setContentsMargins(0, 0, 0, 0);
    select->setSpacing(4);
    auto *sizeLabel =
        new CachedLookLabel(localizedString(QStringLiteral("icon_size_label")), m_selectToolbar);
    sizeLabel->setLookCached(true);
    m_sizeLabel = sizeLabel;
    m_sizeSegments = new SegmentedControl(m_selectToolbar);
    // The strip is drawn again on every page switch, mostly in the same looks.
    m_sizeSegments->setLooksCached(true);
    m_sizeSegments->setSegmentCount(2);
    m_sizeSegments->setTrackingMode(SegmentedControl::TrackingSelectOne);
    m_sizeSegments->setLabel(0, QStringLiteral("a"));
    m_sizeSegments->setLabel(1, QStringLiteral("A"));
    m_sizeSegments->setToolTip(0, localizedString(QStringLiteral("icon_size_small")));
    m_sizeSegments->setToolTip(1, localizedString(QStringLiteral("icon_size_large")));
    for (int segment = 0; segment < 2; ++segment)
        if (QToolButton *button = m_sizeSegments->segmentButton(segment))
            button->setMinimumWidth(24);
    m_sizeSegments->sizeToFit();
    auto *editButton =
        new CachedLookPushButton(localizedString(QStringLiteral("editor_menu_edit_group")), m_selectToolbar);
    editButton->setLookCached(true);
    m_editButton = editButton;
    m_editButton->setToolTip(localizedString(QStringLiteral("icon_picker_edit_toggle_button_hint")));
    select->addWidget(m_sizeLabel);
    select->addWidget(m_sizeSegments);
    select->addStretch(1);
    select->addWidget(m_editButton);
    // The pages hide different parts; hidden parts keep their room (the
    // stretch between them takes it anyway), so a page switch never changes
    // the strip's size and so never lays the window out again.
    for (QWidget *part : {static_cast<QWidget *>(m_sizeLabel), static_cast<QWidget *>(m_sizeSegments),
                          static_cast<QWidget *>(m_editButton)}) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        part->setSizePolicy(policy);
    }

    outer->addWidget(m_selectToolbar);

    connect(m_editButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->toggleEditing();
    });
    connect(m_sizeSegments, &SegmentedControl::clicked, this, [this] { iconSizeSegmentsChanged(); });

    restoreLargeIconSize();
    m_sizeObserver = NotificationCenter::defaultCenter().addObserver(
        IconSizeChangedNotification, nullptr,
        [this](const Notification &note) {
            if (note.object != this)
                restoreLargeIconSize();
        },
        this);
}

IconPickerToolbarController::~IconPickerToolbarController() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_view && !m_view->parent())
        delete m_view;
}

void IconPickerToolbarController::ensureEditToolbar() {
    if (m_editToolbar || !m_view)
        return;
    m_editToolbar = new QWidget(m_view);
    auto *edit = new QHBoxLayout(m_editToolbar);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(4);
    m_addButton =
        makeStripToolButton(m_editToolbar, windowImage(QStringLiteral("plus_32"), QStringLiteral("plus")),
                            localizedString(QStringLiteral("image_drop_handler_add_as_icon")));
    m_deleteButton = makeStripToolButton(m_editToolbar,
                                         windowImage(QStringLiteral("ic8_48_trash"), QStringLiteral("trash")),
                                         localizedString(QStringLiteral("action_remove_icon")));
    auto *doneButton =
        new CachedLookPushButton(localizedString(QStringLiteral("done_button_title")), m_editToolbar);
    doneButton->setLookCached(true);
    m_doneButton = doneButton;
    m_doneButton->setToolTip(m_editButton->toolTip());
    edit->addWidget(m_addButton);
    edit->addWidget(m_deleteButton);
    edit->addStretch(1);
    edit->addWidget(m_doneButton);
    m_addButton->setVisible(!m_addRemoved);
    m_deleteButton->setVisible(!m_deleteRemoved);
    m_deleteButton->setEnabled(m_deleteEnabled);
    m_editToolbar->setVisible(m_editing);
    if (auto *outer = qobject_cast<QBoxLayout *>(m_view->layout()))
        outer->addWidget(m_editToolbar);

    connect(m_doneButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->toggleEditing();
    });
    connect(m_addButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->addIcon();
    });
    connect(m_deleteButton, &QToolButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->deleteIcon();
    });
}

QToolButton *IconPickerToolbarController::deleteButton() const {
    const_cast<IconPickerToolbarController *>(this)->ensureEditToolbar();
    return m_deleteButton;
}

QToolButton *IconPickerToolbarController::addButton() const {
    const_cast<IconPickerToolbarController *>(this)->ensureEditToolbar();
    return m_addButton;
}

QPushButton *IconPickerToolbarController::doneButton() const {
    const_cast<IconPickerToolbarController *>(this)->ensureEditToolbar();
    return m_doneButton;
}

QWidget *IconPickerToolbarController::editToolbar() const {
    const_cast<IconPickerToolbarController *>(this)->ensureEditToolbar();
    return m_editToolbar;
}

void IconPickerToolbarController::setDeleteEnabled(bool enabled) {
    m_deleteEnabled = enabled;
    if (m_deleteButton)
        m_deleteButton->setEnabled(enabled);
}

void IconPickerToolbarController::insertInTabView(QWidget *page) {
    if (auto *layout = qobject_cast<QBoxLayout *>(page->layout()))
        layout->insertWidget(0, m_view);
    else
        m_view->setParent(page);
}

void IconPickerToolbarController::setEditing(bool editing) {
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (editing)
        ensureEditToolbar();
    m_selectToolbar->setVisible(!editing);
    if (m_editToolbar)
        m_editToolbar->setVisible(editing);
}

bool IconPickerToolbarController::largeSizeIcons() const {
    return m_sizeSegments->selectedSegment() == 1;
}

void IconPickerToolbarController::restoreLargeIconSize() {
    m_sizeSegments->setSelectedSegment(
        UserDefaults::standardUserDefaults().boolForKey(IconPickerLargeIconSizeKey) ? 1 : 0);
}

void IconPickerToolbarController::iconSizeSegmentsChanged() {
    UserDefaults::standardUserDefaults().setBool(IconPickerLargeIconSizeKey, largeSizeIcons());
    NotificationCenter::defaultCenter().postNotification(IconSizeChangedNotification, this);
}

void IconPickerToolbarController::resetParts() {
    m_editRemoved = false;
    m_addRemoved = false;
    m_deleteRemoved = false;
    m_sizeRemoved = false;
    applyParts();
}

void IconPickerToolbarController::changeParts(const std::function<void()> &change) {
    // Parts shown and hidden again in between are never touched: a widget
    // shown for a moment costs its polish and a layout pass.
    ++m_deferParts;
    change();
    --m_deferParts;
    applyParts();
}

void IconPickerToolbarController::applyParts() {
    if (m_deferParts)
        return;
    const auto show = [](QWidget *widget, bool visible) {
        // A part never shown or hidden yet still follows its parent: set it.
        if (widget &&
            (widget->isHidden() == visible || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            widget->setVisible(visible);
    };
    show(m_editButton, !m_editRemoved);
    show(m_sizeLabel, !m_sizeRemoved);
    show(m_sizeSegments, !m_sizeRemoved);
    show(m_addButton, !m_addRemoved);
    show(m_deleteButton, !m_deleteRemoved);
}

void IconPickerToolbarController::removeEditButton() {
    m_editRemoved = true;
    applyParts();
}

void IconPickerToolbarController::removeAddButton() {
    m_addRemoved = true;
    applyParts();
}

void IconPickerToolbarController::removeDeleteButton() {
    m_deleteRemoved = true;
    applyParts();
}

void IconPickerToolbarController::removeSizeSelector() {
    m_sizeRemoved = true;
    applyParts();
}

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

// ---- grid -----------------------------------------------------------------

// The part of the grid its items are painted in: it hands what happens in
// it to the grid, in its own coordinates.
class IconGridViewport : public QWidget {
public:
    explicit IconGridViewport(IconBrowserListView *grid) : QWidget(grid), m_grid(grid) {
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
        setFocusProxy(grid);
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_grid->viewportPaint(event); }
    void mousePressEvent(QMouseEvent *event) override { m_grid->viewportMousePress(event); }
    void mouseMoveEvent(QMouseEvent *event) override { m_grid->viewportMouseMove(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { m_grid->viewportMouseRelease(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { m_grid->viewportMouseDoubleClick(event); }
    void dragEnterEvent(QDragEnterEvent *event) override { m_grid->viewportDragMove(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { m_grid->viewportDragMove(event); }
    void dragLeaveEvent(QDragLeaveEvent *event) override { m_grid->viewportDragLeave(event); }
    void dropEvent(QDropEvent *event) override { m_grid->viewportDrop(event); }
    // Scrolls the grid, sent by the window system or by the program.
    void wheelEvent(QWheelEvent *event) override { m_grid->wheelEvent(event); }

private:
    IconBrowserListView *m_grid;
};

IconBrowserListView::IconBrowserListView(IconBrowserViewController *browser, QWidget *parent)
    : QWidget(parent), m_browser(browser) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAcceptDrops(true);
    m_viewport = new IconGridViewport(this);
    // Pages open with their bar at the top, mostly as it looked before.
    auto *bar = new CachedLookScrollBar(Qt::Vertical, this);
    bar->setLookCached(true);
    bar->setRange(0, 0);
    bar->hide();
    m_bar = bar;
    connect(m_bar, &QScrollBar::valueChanged, this, &IconBrowserListView::scrolledTo);
}

IconBrowserListView::~IconBrowserListView() = default;

QWidget *IconBrowserListView::viewport() const {
    return m_viewport;
}

QScrollBar *IconBrowserListView::verticalScrollBar() const {
    return m_bar;
}

void IconBrowserListView::setInsets(int left, int top, int right, int bottom) {
    m_insets = QMargins(left, top, right, bottom);
    updateGeometries();
}

void IconBrowserListView::setDropsAccepted(bool accepted) {
    setAcceptDrops(accepted);
    m_viewport->setAcceptDrops(accepted);
}

void IconBrowserListView::setSpacing(int spacing) {
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    updateGeometries();
    viewport()->update();
}

void IconBrowserListView::setModel(IconBrowserModel *model) {
    if (model == m_model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    delete m_selection;
    m_selection = nullptr;
    m_pressedIndex = QPersistentModelIndex();
    m_currentIndexSet = false;
    m_model = model;
    if (m_model) {
        // Pointer connections: cheap to make, unlike connections by name.
        connect(m_model, &QAbstractItemModel::modelReset, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &IconBrowserListView::modelChanged);
        connect(m_model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
        connect(m_model, &QObject::destroyed, this, [this] {
            m_model = nullptr;
            delete m_selection;
            m_selection = nullptr;
        });
    }
    modelChanged();
}

void IconBrowserListView::modelChanged() {
    m_currentIndexSet = false;
    updateGeometries();
    viewport()->update();
}

QItemSelectionModel *IconBrowserListView::selectionModel() {
    if (!m_selection && m_model) {
        m_selection = new QItemSelectionModel(m_model, this);
        connect(m_selection, &QItemSelectionModel::currentChanged, this,
                &IconBrowserListView::currentChanged);
        connect(m_selection, &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection &selected, const QItemSelection &deselected) {
                    viewport()->update(visualRegionForSelection(selected) |
                                       visualRegionForSelection(deselected));
                    emit selectionChanged();
                });
    }
    return m_selection;
}

QModelIndex IconBrowserListView::currentIndex() const {
    return m_selection ? m_selection->currentIndex() : QModelIndex();
}

void IconBrowserListView::setCurrentIndex(const QModelIndex &index) {
    if (index.isValid() && !(index.flags() & Qt::ItemIsEnabled))
        return;
    if (QItemSelectionModel *selection = selectionModel()) {
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_currentIndexSet = true;
    }
}

QModelIndexList IconBrowserListView::selectedIndexes() const {
    return m_selection ? m_selection->selectedIndexes() : QModelIndexList();
}

void IconBrowserListView::updateRow(const QModelIndex &index) {
    const QRect rect = visualRect(index);
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void IconBrowserListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    if (previous.isValid())
        updateRow(previous);
    if (current.isValid() && isVisible()) {
        if (m_autoScroll)
            scrollTo(current);
        updateRow(current);
    }
}

void IconBrowserListView::setItem(CollectionImageViewItem *item) {
    m_item = item;
    viewport()->update();
}

void IconBrowserListView::setItemSize(QSize size) {
    if (size == m_itemSize || size.isEmpty())
        return;
    m_itemSize = size;
    updateGeometries();
    viewport()->update();
}

void IconBrowserListView::setHeaderHeight(int height) {
    if (height == m_headerHeight)
        return;
    m_headerHeight = height;
    updateGeometries();
    viewport()->update();
}

int IconBrowserListView::columnCount() const {
    const int spacing = std::max(0, this->spacing());
    // Asked for by every item's rectangle: kept while what it depends on stays.
    const std::array<int, 4> inputs = {width(), m_insets.left() + m_insets.right(), spacing,
                                       m_itemSize.width()};
    if (inputs == m_columnInputs)
        return m_columns;
    m_columnInputs = inputs;
    m_columns = columnsAtWidth(width());
    return m_columns;
}

int IconBrowserListView::columnsAtWidth(int width) const {
    // The width the grid lays out in: the viewport's, the scroll bar's kept
    // free whether or not it shows.
    const int spacing = std::max(0, this->spacing());
    const int inner = width - m_insets.left() - m_insets.right() -
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_bar);
    return std::max(1, (inner - 1 - spacing) / std::max(1, m_itemSize.width() + spacing));
}

IconBrowserListView::Grid IconBrowserListView::grid(int columns) const {
    Grid grid;
    grid.count = m_model ? m_model->rowCount() : 0;
    grid.columns = columns;
    grid.spacing = std::max(0, spacing());
    grid.item = m_itemSize;
    grid.header = m_model ? m_model->headerRow() : -1;
    if (grid.header >= grid.count)
        grid.header = -1;
    if (grid.header >= 0) {
        const int lines = (grid.header + grid.columns - 1) / grid.columns;
        grid.headerTop = grid.spacing + lines * (grid.item.height() + grid.spacing);
    }
    return grid;
}

QRect IconBrowserListView::gridRect(const Grid &grid, int row) const {
    if (row < 0 || row >= grid.count)
        return QRect();
    if (row == grid.header) {
        // Across the viewport, as wide as the list view made its header.
        const int width = std::max(grid.item.width(), viewport()->width() - 1 - 2 * grid.spacing);
        return QRect(grid.spacing, grid.headerTop, width, m_headerHeight);
    }
    int place = row;
    int top = grid.spacing;
    if (grid.header >= 0 && row > grid.header) {
        place = row - grid.header - 1;
        top = grid.headerTop + m_headerHeight + grid.spacing;
    }
    const int column = place % grid.columns;
    const int line = place / grid.columns;
    return QRect(grid.spacing + column * (grid.item.width() + grid.spacing),
                 top + line * (grid.item.height() + grid.spacing), grid.item.width(), grid.item.height());
}

int IconBrowserListView::contentHeight() const {
    const Grid grid = this->grid();
    if (grid.count == 0)
        return 0;
    return gridRect(grid, grid.count - 1).bottom() + 1 + grid.spacing;
}

template <class Visit>
void IconBrowserListView::forRowsInBand(const Grid &grid, int top, int bottom, Visit visit) const {
    const int lineHeight = grid.item.height() + grid.spacing;
    // One run of rows laid out in lines from `runTop` on.
    const auto run = [&](int first, int end, int runTop) {
        if (first >= end)
            return;
        const int firstLine = std::max(0, (top - runTop) / lineHeight - 1);
        const int lastLine = (bottom - runTop) / lineHeight + 1;
        if (bottom < runTop)
            return;
        const int from = first + firstLine * grid.columns;
        const int to = std::min(end, first + (lastLine + 1) * grid.columns);
        for (int row = from; row < to; ++row)
            visit(row);
    };
    if (grid.header < 0) {
        run(0, grid.count, grid.spacing);
        return;
    }
    if (top < grid.headerTop)
        run(0, grid.header, grid.spacing);
    if (top < grid.headerTop + m_headerHeight && bottom >= grid.headerTop)
        visit(grid.header);
    run(grid.header + 1, grid.count, grid.headerTop + m_headerHeight + grid.spacing);
}

QRect IconBrowserListView::viewportRect(const Grid &grid, int row) const {
    QRect rect = gridRect(grid, row);
    if (rect.isNull())
        return rect;
    rect.translate(0, -verticalOffset());
    if (isRightToLeft())
        rect.moveLeft(viewport()->width() - rect.left() - rect.width());
    return rect;
}

QRect IconBrowserListView::visualRect(const QModelIndex &index) const {
    if (!index.isValid() || !m_model || index.model() != m_model || index.parent().isValid() ||
        index.column() != 0)
        return QRect();
    return viewportRect(grid(), index.row());
}

QModelIndex IconBrowserListView::indexAt(const QPoint &point) const {
    if (!model())
        return QModelIndex();
    const Grid grid = this->grid();
    const int y = point.y() + verticalOffset();
    QModelIndex found;
    forRowsInBand(grid, y, y, [&](int row) {
        if (found.isValid())
            return;
        if (viewportRect(grid, row).contains(point))
            found = m_model->index(row, 0);
    });
    return found;
}

void IconBrowserListView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    const QRect rect = gridRect(grid(), index.isValid() ? index.row() : -1);
    if (rect.isNull())
        return;
    const int spacing = std::max(0, this->spacing());
    const int height = viewport()->height();
    const int offset = verticalOffset();
    int value = offset;
    switch (hint) {
    case PositionAtTop:
        value = rect.top() - spacing;
        break;
    case PositionAtBottom:
        value = rect.bottom() + 1 + spacing - height;
        break;
    case PositionAtCenter:
        value = rect.top() - (height - rect.height()) / 2;
        break;
    case EnsureVisible:
        if (rect.top() - spacing < offset)
            value = rect.top() - spacing;
        else if (rect.bottom() + 1 + spacing > offset + height)
            value = std::min(rect.top() - spacing, rect.bottom() + 1 + spacing - height);
        break;
    }
    verticalScrollBar()->setValue(value);
}

void IconBrowserListView::decodeAhead(QSize size) {
    if (!m_model || size.isEmpty())
        return;
    // The grid as it will be laid out at that size, at the current offset.
    const Grid grid = this->grid(columnsAtWidth(size.width()));
    const int top = verticalOffset();
    const int bottom = top + size.height() - m_insets.top() - m_insets.bottom();
    std::vector<int> rows;
    forRowsInBand(grid, top, bottom, [&](int row) {
        const QRect rect = gridRect(grid, row);
        if (row != grid.header && rect.bottom() >= top && rect.top() < bottom)
            rows.push_back(row);
    });
    m_model->decodeAhead(rows);
}

void IconBrowserListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateGeometries();
}

void IconBrowserListView::wheelEvent(QWheelEvent *event) {
    // Turned over the items or the insets: the bar scrolls (sideways turns
    // find nothing to scroll).
    if (std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y()))
        event->ignore();
    else
        QCoreApplication::sendEvent(m_bar, event);
}

void IconBrowserListView::scrolledTo(int value) {
    const int dy = m_scrolledTo - value;
    m_scrolledTo = value;
    if (dy != 0)
        m_viewport->scroll(0, dy);
}

void IconBrowserListView::layoutParts() {
    // The bar along the trailing edge while it shows, the viewport within
    // the insets of what is left; mirrored right to left.
    const bool barShown = m_bar->maximum() > m_bar->minimum();
    const QRect whole = rect();
    QRect area = whole;
    QRect barRect;
    if (barShown) {
        if (m_barExtent < 0)
            m_barExtent = m_bar->sizeHint().width();
        const int extent = m_barExtent;
        barRect = QRect(whole.right() - extent + 1, whole.top(), extent, whole.height());
        area.setRight(barRect.left() - 1);
    }
    const QRect viewportRect = area.marginsRemoved(m_insets);
    m_viewport->setGeometry(QStyle::visualRect(layoutDirection(), whole, viewportRect));
    if (barShown)
        m_bar->setGeometry(QStyle::visualRect(layoutDirection(), whole, barRect));
    if (m_bar->isHidden() == barShown)
        m_bar->setVisible(barShown);
}

QSize IconBrowserListView::minimumSizeHint() const {
    // The bar's own length and extent, each way (as a scroll area asks).
    if (!m_minimumSizeHint.isValid()) {
        const QSize bar = m_bar->sizeHint();
        m_minimumSizeHint = QSize(bar.height() + bar.width(), bar.height() + bar.width());
    }
    return m_minimumSizeHint;
}

QSize IconBrowserListView::sizeHint() const {
    // What a scroll area asks for: the page's layout gives the grid the rest.
    return QSize(256, 192);
}

void IconBrowserListView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        // The scroll bar's width kept free may differ in the new style.
        m_columnInputs = {};
        m_minimumSizeHint = QSize();
        m_barExtent = -1;
        updateGeometries();
        viewport()->update();
        break;
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
        viewport()->update();
        break;
    default:
        break;
    }
}
void IconBrowserListView::updateGeometries() {
    const int spacing = std::max(0, this->spacing());
    // The viewport's height does not depend on the bar.
    const int height = std::max(0, this->height() - m_insets.top() - m_insets.bottom());
    m_bar->setSingleStep(m_itemSize.height() + spacing);
    m_bar->setPageStep(height);
    m_bar->setRange(0, std::max(0, contentHeight() - height));
    layoutParts();
}

int IconBrowserListView::verticalOffset() const {
    return m_bar->value();
}

QModelIndex IconBrowserListView::selectableIndex(int row) const {
    const QModelIndex index = m_model ? m_model->index(row, 0) : QModelIndex();
    return index.isValid() && (m_model->flags(index) & Qt::ItemIsSelectable) ? index : QModelIndex();
}

int IconBrowserListView::rowBelowOrAbove(const Grid &grid, int row, bool down) const {
    // The item straight below or above in the next line, if there is one;
    // the header's line is passed over.
    const QRect rect = gridRect(grid, row);
    int y = down ? rect.bottom() + 1 + grid.spacing + grid.item.height() / 2
                 : rect.top() - grid.spacing - grid.item.height() / 2;
    const int x = rect.center().x();
    for (int attempt = 0; attempt < 2; ++attempt) {
        int found = -1;
        forRowsInBand(grid, y, y, [&](int candidate) {
            if (found < 0 && candidate != grid.header && gridRect(grid, candidate).contains(x, y))
                found = candidate;
        });
        if (found >= 0)
            return found;
        // Beside the header: one line further.
        const bool besideHeader =
            grid.header >= 0 && (down ? rect.bottom() < grid.headerTop : rect.top() > grid.headerTop);
        if (!besideHeader)
            break;
        y += down ? m_headerHeight + grid.spacing : -(m_headerHeight + grid.spacing);
    }
    return row;
}

QModelIndex IconBrowserListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    if (!m_model)
        return QModelIndex();
    const Grid grid = this->grid();
    if (grid.count == 0)
        return QModelIndex();
    const int firstRow = grid.header == 0 ? 1 : 0;
    const int lastRow = grid.header == grid.count - 1 ? grid.count - 2 : grid.count - 1;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() == grid.header)
        return selectableIndex(firstRow);
    const int row = current.row();
    int target = row;
    switch (cursorAction) {
    case MoveLeft:
    case MovePrevious:
        target = row - 1 == grid.header ? row - 2 : row - 1;
        break;
    case MoveRight:
    case MoveNext:
        target = row + 1 == grid.header ? row + 2 : row + 1;
        break;
    case MoveUp:
        target = rowBelowOrAbove(grid, row, false);
        break;
    case MoveDown:
        target = rowBelowOrAbove(grid, row, true);
        break;
    case MoveHome:
        target = firstRow;
        break;
    case MoveEnd:
        target = lastRow;
        break;
    case MovePageUp:
    case MovePageDown: {
        const int lines = std::max(1, viewport()->height() / (grid.item.height() + grid.spacing) - 1);
        for (int line = 0; line < lines; ++line) {
            const int next = rowBelowOrAbove(grid, target, cursorAction == MovePageDown);
            if (next == target)
                break;
            target = next;
        }
        break;
    }
    }
    if (target < firstRow || target > lastRow)
        target = row;
    return selectableIndex(target);
}

void IconBrowserListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
    if (!m_model || !selectionModel())
        return;
    const QRect area = rect.normalized();
    const Grid grid = this->grid();
    const int offset = verticalOffset();
    QItemSelection selection;
    forRowsInBand(grid, area.top() + offset, area.bottom() + offset, [&](int row) {
        const QModelIndex index =
            viewportRect(grid, row).intersects(area) ? selectableIndex(row) : QModelIndex();
        if (index.isValid())
            selection.merge(QItemSelection(index, index), QItemSelectionModel::Select);
    });
    selectionModel()->select(selection, command);
}

QRegion IconBrowserListView::visualRegionForSelection(const QItemSelection &selection) const {
    // Only what can show: the visible rows of each range.
    const Grid grid = this->grid();
    const int offset = verticalOffset();
    int first = -1;
    int last = -1;
    forRowsInBand(grid, offset, offset + viewport()->height(), [&](int row) {
        if (first < 0)
            first = row;
        last = row;
    });
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        if (range.parent().isValid() || range.left() > 0)
            continue;
        for (int row = std::max(first, range.top()); row >= 0 && row <= std::min(last, range.bottom()); ++row)
            region += viewportRect(grid, row);
    }
    return region;
}

void IconBrowserListView::viewportPaint(QPaintEvent *event) {
    if (!m_model || !m_item)
        return;
    QPainter painter(viewport());
    // What an icon list gives its items.
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = QFontMetrics(option.font);
    option.widget = this;
    option.locale = locale();
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.displayAlignment = Qt::AlignCenter;
    option.showDecorationSelected = false;
    const QStyle::State base =
        (option.state & ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver)) |
        (isEnabled() ? QStyle::State_Enabled : QStyle::State_None) |
        (isActiveWindow() ? QStyle::State_Active : QStyle::State_None);
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() || viewport()->hasFocus();
    const QItemSelectionModel *selection = m_selection;
    const QRect area = event->rect();
    const Grid grid = this->grid();
    const int offset = verticalOffset();
    // The pictures of the items to paint, decoded together first.
    std::vector<int> rows;
    forRowsInBand(grid, area.top() + offset, area.bottom() + offset, [&](int row) {
        if (row != grid.header && viewportRect(grid, row).intersects(area))
            rows.push_back(row);
    });
    m_model->preparePictures(rows);
    forRowsInBand(grid, area.top() + offset, area.bottom() + offset, [&](int row) {
        option.rect = viewportRect(grid, row);
        if (!option.rect.intersects(area))
            return;
        const QModelIndex index = m_model->index(row, 0);
        option.state = base;
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        m_item->paint(&painter, option, index);
    });
}

void IconBrowserListView::viewportMousePress(QMouseEvent *event) {
    const QPoint position = event->position().toPoint();
    const QPersistentModelIndex index = indexAt(position);
    m_pressedIndex = index;
    m_pressedPosition = position + QPoint(0, verticalOffset());
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return;
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    const QItemSelectionModel::SelectionFlags command =
        (event->modifiers() & Qt::ControlModifier) && selection->isSelected(index)
            ? QItemSelectionModel::Deselect
            : QItemSelectionModel::ClearAndSelect;
    // The item clicked stays where it is.
    m_autoScroll = false;
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_autoScroll = true;
    m_currentIndexSet = true;
    setSelection(QRect(position, QSize(1, 1)), command);
}

void IconBrowserListView::viewportMouseMove(QMouseEvent *event) {
    // A selected item pressed while dragging is enabled is dragged once the
    // mouse moved far enough.
    if (!m_dragEnabled || event->buttons() == Qt::NoButton || !m_pressedIndex.isValid() || !m_selection ||
        !m_selection->isSelected(m_pressedIndex) || !(m_pressedIndex.flags() & Qt::ItemIsDragEnabled))
        return;
    const QPoint moved = event->position().toPoint() + QPoint(0, verticalOffset()) - m_pressedPosition;
    if (moved.manhattanLength() <= QApplication::startDragDistance())
        return;
    m_pressedIndex = QPersistentModelIndex();
    startDrag();
}

void IconBrowserListView::viewportMouseRelease(QMouseEvent *) {
    m_pressedIndex = QPersistentModelIndex();
}

void IconBrowserListView::viewportMouseDoubleClick(QMouseEvent *event) {
    // The second click on the item just clicked changes nothing; anywhere
    // else it is a click.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || index != currentIndex())
        viewportMousePress(event);
}

void IconBrowserListView::keyPressEvent(QKeyEvent *event) {
    CursorAction action = MoveNext;
    bool moves = true;
    switch (event->key()) {
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Left:
        action = MoveLeft;
        break;
    case Qt::Key_Right:
        action = MoveRight;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    default:
        moves = false;
        break;
    }
    QItemSelectionModel *selection = m_model ? selectionModel() : nullptr;
    if (!selection) {
        event->ignore();
        return;
    }
    if (moves) {
        const QModelIndex current = currentIndex();
        const QModelIndex next = moveCursor(action, event->modifiers());
        if (next.isValid() && next != current && (next.flags() & Qt::ItemIsEnabled)) {
            // A key that moves selects, Ctrl moving alone.
            selection->setCurrentIndex(next, (event->modifiers() & Qt::ControlModifier)
                                                 ? QItemSelectionModel::NoUpdate
                                                 : QItemSelectionModel::ClearAndSelect);
            m_currentIndexSet = true;
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && (current.flags() & Qt::ItemIsSelectable)) {
            selection->select(current,
                              (event->modifiers() & Qt::ControlModifier) && selection->isSelected(current)
                                  ? QItemSelectionModel::Deselect
                                  : QItemSelectionModel::ClearAndSelect);
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void IconBrowserListView::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    // Reached by the keyboard with nothing current: the first item becomes
    // current (without being selected).
    if (m_model && !m_currentIndexSet && !currentIndex().isValid() &&
        event->reason() != Qt::MouseFocusReason) {
        const QModelIndex first = moveCursor(MoveNext, Qt::NoModifier);
        if (first.isValid() && (first.flags() & Qt::ItemIsEnabled)) {
            m_autoScroll = false;
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            m_autoScroll = true;
        }
    }
    viewport()->update();
}

void IconBrowserListView::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    viewport()->update();
}
IconBrowserListView::DropProposal IconBrowserListView::proposalAt(const QPoint &position) const {
    const int count = m_model ? m_model->rowCount() : 0;
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {count, false};
    const QRect rect = visualRect(index);
    const int quarter = std::max(1, rect.width() / 4);
    if (position.x() < rect.left() + quarter)
        return {index.row(), false};
    if (position.x() > rect.right() - quarter)
        return {index.row() + 1, false};
    return {index.row(), true};
}

void IconBrowserListView::setDropTarget(const QModelIndex &index) {
    if (m_item) {
        m_item->setDropTarget(index);
        viewport()->update();
    }
}

void IconBrowserListView::startDrag() {
    const QString type = m_browser->dragType();
    const QModelIndexList selected = selectedIndexes();
    if (type.isEmpty() || selected.isEmpty() || !m_browser->editing())
        return;
    auto *data = new QMimeData;
    // The payload carries nothing: the source is the browser's own index.
    data->setData(type, QByteArrayLiteral("Hello"));
    m_browser->setDragSourceIndex(selected.first().row());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QVariant picture = selected.first().data(Qt::DecorationRole);
    if (picture.canConvert<QPixmap>())
        drag->setPixmap(picture.value<QPixmap>());
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // Wherever the drag ended, it no longer names a source.
    if (m_browser)
        m_browser->setDragSourceIndex(-1);
    setDropTarget(QModelIndex());
}

void IconBrowserListView::viewportDragMove(QDragMoveEvent *event) {
    const bool internal = event->source() == this;
    const DropProposal proposal = proposalAt(event->position().toPoint());
    const Qt::DropAction action = m_browser->validateDrop(event->mimeData(), internal, proposal);
    if (action == Qt::IgnoreAction) {
        setDropTarget(QModelIndex());
        event->ignore();
        return;
    }
    setDropTarget(proposal.on ? m_model->index(proposal.index, 0) : QModelIndex());
    event->setDropAction(action);
    event->accept();
}

void IconBrowserListView::viewportDragLeave(QDragLeaveEvent *event) {
    setDropTarget(QModelIndex());
    event->accept();
}

void IconBrowserListView::viewportDrop(QDropEvent *event) {
    setDropTarget(QModelIndex());
    const bool internal = event->source() == this;
    const DropProposal proposal = proposalAt(event->position().toPoint());
    const Qt::DropAction action = m_browser->validateDrop(event->mimeData(), internal, proposal);
    if (action != Qt::IgnoreAction && m_browser->acceptDrop(event->mimeData(), internal, proposal)) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- browser base ---------------------------------------------------------

IconBrowserViewController::IconBrowserViewController(IconSelectorTarget *delegate, QWidget *gridParent)
    : m_delegate(delegate), m_gridParent(gridParent) {}

IconBrowserViewController::~IconBrowserViewController() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (ownsToolbarFocus())
        m_toolbar->setDelegate(nullptr);
    delete m_browserView.data();
}

void IconBrowserViewController::setUpBrowser(IconBrowserModel::Source source, QSize itemSize, int spacing,
                                             QMargins insets, CollectionImageViewItem *item) {
    m_browserView = new IconBrowserListView(this, m_gridParent);
    // The highlight shows as a frame around pictures that fill their item;
    // pictures are decoded at the size they are drawn, so painting them
    // scales nothing.
    constexpr int padding = 2;
    m_model = new IconBrowserModel(std::move(source),
                                   itemSize.shrunkBy(QMargins(padding, padding, padding, padding)), this);
    if (!item)
        item = new CollectionImageViewItem(itemSize, m_browserView);
    else
        item->setParent(m_browserView);
    item->setPadding(padding);
    m_browserView->setItem(item);
    m_browserView->setItemSize(itemSize);
    m_browserView->setSpacing(spacing);
    m_browserView->setInsets(insets.left(), insets.top(), insets.right(), insets.bottom());
    m_browserView->setModel(m_model);
    connect(m_browserView, &IconBrowserListView::selectionChanged, this, [this] {
        if (m_selecting)
            return;
        selectionChanged(selectedRow());
    });
}

void IconBrowserViewController::insertInTabView(QWidget *page, int topOffset, int bottomOffset) {
    m_enabled = true;
    (void)topOffset;
    (void)bottomOffset;
    if (auto *layout = qobject_cast<QBoxLayout *>(page->layout()))
        layout->addWidget(m_browserView, 1);
    else
        m_browserView->setParent(page);
}

void IconBrowserViewController::setToolbar(IconPickerToolbarController *toolbar) {
    if (m_toolbar == toolbar)
        return;
    if (ownsToolbarFocus())
        m_toolbar->setDelegate(nullptr);
    m_ownToolbar.reset(toolbar);
    m_toolbar = toolbar;
    if (m_toolbar) {
        m_toolbar->setDelegate(this);
        configureToolbar(m_toolbar);
    }
}

void IconBrowserViewController::useSharedToolbar(IconPickerToolbarController *toolbar, bool active) {
    if (m_toolbar != toolbar) {
        if (ownsToolbarFocus())
            m_toolbar->setDelegate(nullptr);
        m_ownToolbar.reset();
        m_toolbar = toolbar;
    }
    if (!toolbar || !active || toolbar->delegate() == this)
        return;
    toolbar->setDelegate(this);
    toolbar->changeParts([this, toolbar] {
        toolbar->resetParts();
        configureToolbar(toolbar);
    });
    toolbar->setEditing(m_editing);
    updateDeleteButton();
}

bool IconBrowserViewController::ownsToolbarFocus() const {
    return m_toolbar && m_toolbar->delegate() == this;
}

void IconBrowserViewController::setEditing(bool editing) {
    m_editing = editing;
    if (ownsToolbarFocus())
        m_toolbar->setEditing(editing);
    if (m_browserView)
        m_browserView->setDragEnabled(editing);
    clearSelection();
    updateDeleteButton();
}

bool IconBrowserViewController::largeSizeIcons() const {
    return m_toolbar && m_toolbar->largeSizeIcons();
}

void IconBrowserViewController::selectRow(int row) {
    if (!m_browserView)
        return;
    // Nothing to clear in a grid never selected in.
    if (row < 0 && !m_browserView->existingSelectionModel()) {
        updateDeleteButton();
        return;
    }
    ++m_selecting;
    QItemSelectionModel *selection = m_browserView->selectionModel();
    if (row < 0 || row >= m_model->rowCount()) {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex index = m_model->index(row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_browserView->scrollTo(index, IconBrowserListView::PositionAtCenter);
    }
    --m_selecting;
    updateDeleteButton();
}

int IconBrowserViewController::selectedRow() const {
    if (!m_browserView)
        return -1;
    const QModelIndexList rows = m_browserView->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void IconBrowserViewController::reloadData() {
    ++m_selecting;
    m_model->reload();
    --m_selecting;
    updateDeleteButton();
}

void IconBrowserViewController::updateDeleteButton() {
    if (ownsToolbarFocus())
        m_toolbar->setDeleteEnabled(selectedRow() >= 0);
}

} // namespace quorvix
