/*
 * Resolves icon names to images and derives the icon sizes from them. Stock and link icons become
 * squares based on the image width, while custom icons and embedded pictures are looked up by hash
 * in the map's store and scaled with their proportions kept. For the latter, image changes, scale
 * changes and store notifications all end in updateSize(), which tells the topic when the size
 * differs.
 */
#include "model/node_icon.h"

#include <algorithm>
#include <cmath>

#include "model/custom_image_store.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/stock_icons.h"
#include "platform/resource_images.h"

namespace quorvix {

namespace {
constexpr double kPointsPerPixel = 0.5333333333333333;
constexpr double kDefaultCustomIconScale = 1.171875; // 0.625 points per pixel
} // namespace

// ---- NodeIcon -----------------------------------------------------------------

NodeIcon::NodeIcon(const QString &imageName) : m_imageName(imageName) {}

NodeIcon::~NodeIcon() = default;

void NodeIcon::setImageName(const QString &name) {
    // A null and an empty QString compare equal, so nullness is compared too; switching between
    // them still refreshes the image.
    if (name == m_imageName && name.isNull() == m_imageName.isNull())
        return;
    m_imageName = name;
    updateImage();
}

QImage NodeIcon::missingStockIconImage() {
    return ResourceImages::imageNamed(QStringLiteral("missing_32"));
}

// ---- StockIcon ----------------------------------------------------------------

StockIcon::StockIcon(const QString &imageName) : NodeIcon(imageName) {
    // A virtual call made during construction cannot reach a further derived override; the
    // qualified name makes that plain.
    StockIcon::updateImage();
}

void StockIcon::updateImage() {
    QImage image = StockIcons::instance().iconNamed(m_imageName);
    if (image.isNull())
        image = missingStockIconImage();
    m_image = image;
    const double w = getRepresentationSize(image).width();
    // A width of 32 gives a side of 20, and a width of 64 gives 32.
    const double side = w <= 32 ? 0.625 * w : 0.5 * w;
    m_size = QSizeF(side, side);
}

// ---- CustomIcon ---------------------------------------------------------------

CustomIcon::CustomIcon(MindMapNode *node, const QString &imageName, double hMargin, double vMargin)
    : CustomIcon(Deferred{}, node, hMargin, vMargin) {
    setUp(imageName);
}

// Leaves the image unresolved so that a derived constructor can call setUp() from its own body,
// where virtual calls such as imageHash() reach its overrides.
CustomIcon::CustomIcon(Deferred, MindMapNode *node, double hMargin, double vMargin) : m_node(node) {
    m_hMargin = hMargin;
    m_vMargin = vMargin;
}

void CustomIcon::setUp(const QString &imageName) {
    initialize();
    // setImageName() does nothing for an unchanged name, so an empty name goes straight to
    // updateImage() to settle the image and size.
    if (!imageName.isEmpty())
        setImageName(imageName);
    else
        updateImage();
}

bool CustomIcon::isCustomIconImageName(const QString &name) {
    // The prefix alone is not enough: "#" is refused, "#a" is accepted.
    return name.size() >= 2 && name.startsWith(CustomIconNamePrefix);
}

QString CustomIcon::imageHash() const {
    return m_imageName.size() > 1 ? m_imageName.mid(1) : m_imageName;
}

double CustomIcon::getScale() const {
    // The division cancels the factor applied in updateSize(), so a custom scale of 0.5 turns 100
    // pixels into 50 points, before any cap.
    return hasCustomScale() ? m_customScale / kPointsPerPixel : kDefaultCustomIconScale;
}

void CustomIcon::setCustomScale(double scale) {
    if (scale == m_customScale)
        return;
    m_customScale = scale;
    updateSize();
}

void CustomIcon::updateImage() {
    // Without a topic there is no way to a store, so the present image and size stay.
    if (!m_node)
        return;
    MindMap *map = m_node->mindMap();
    const std::shared_ptr<CustomImageStore> &store = map ? map->imageStore() : nullptr;
    QImage image = store ? store->customImageWithHash(imageHash()) : QImage();
    if (image.isNull())
        image = missingStockIconImage();
    m_image = image;
    updateSize();
}

void CustomIcon::updateSize() {
    const QSizeF previous = m_size;
    if (m_image.isNull()) {
        m_size = QSizeF(0, 0);
    } else {
        const QSize pixels = getRepresentationSize(m_image);
        const double w = pixels.width(), h = pixels.height();
        const double s = getScale() * kPointsPerPixel;
        double factor;
        if (s * std::min(w, h) >= 1) {
            // Caps the longer side: 400 by 200 at s = 0.625 would be 250 long, so a box of 200
            // lowers the factor to 0.5 and gives 200 by 100, before margins.
            const double box = getMaxBoxSize();
            factor = s * std::max(w, h) > box ? box / std::max(w, h) : s;
        } else {
            // The shorter side would fall below 1, so it is raised to 1 instead. The inner maximum
            // prevents division by zero for an empty side.
            factor = 1.0 / std::max(std::min(w, h), 1.0);
        }
        m_size = QSizeF(w * factor + 2 * m_hMargin, h * factor + 2 * m_vMargin);
    }
    // m_size is already updated here, so the topic can read the new value during the call.
    if (m_node && m_size != previous)
        m_node->nodeIconChanged(this);
}

void CustomIcon::customImagesChanged(const QString &imageHash, int operation) {
    if (imageHash != this->imageHash())
        return;
    if (operation == int(CustomImageOperation::Stored)) {
        updateImage();
    } else if (operation == int(CustomImageOperation::Deleted)) {
        // The placeholder is set directly, without asking the store for the deleted image.
        m_image = missingStockIconImage();
        updateSize();
    }
}

// ---- EmbeddedImage ------------------------------------------------------------

EmbeddedImage::EmbeddedImage(MindMapNode *node, const QString &imageHash)
    : CustomIcon(Deferred{}, node, 0, 0) {
    setUp(imageHash);
}

double EmbeddedImage::getMaxBoxSize() const {
    return std::round(MaximumEmbeddedImageSize * 3.125);
}

void EmbeddedImage::applyScale(double scale) {
    // The setters clamp before this test, so setScale(9) at a scale of 5 changes nothing.
    if (scale == m_scale)
        return;
    m_scale = scale;
    updateSize();
}

void EmbeddedImage::setScale(double scale) {
    applyScale(std::clamp(scale, 0.5, 5.0));
}

// Shares m_scale with setScale() but allows a wider range: 0.1 is kept here, while setScale(0.1)
// stores 0.5.
void EmbeddedImage::setDesignScale(double scale) {
    applyScale(std::clamp(scale, 0.05, 100.0));
}

// ---- LinkIcon -----------------------------------------------------------------

LinkIcon::LinkIcon(const QString &imageName) : NodeIcon(imageName) {
    LinkIcon::updateImage();
}

void LinkIcon::updateImage() {
    m_image = ResourceImages::imageNamed(m_imageName);
    // Height plays no part: an image 40 wide gives 20 by 20.
    const double side = 0.5 * getRepresentationSize(m_image).width();
    m_size = QSizeF(side, side);
}

} // namespace quorvix
