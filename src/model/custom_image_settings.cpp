/*
 * Holds the thumbnail size and default picture density for the whole process and keeps them in the
 * user defaults. Values are limited in the one-argument setters, which loading also goes through,
 * so stored values obey the same ranges as set ones. Those setters change memory only; the
 * two-argument one saves as well.
 */
#include "model/custom_image_settings.h"

#include "model/image_utilities.h"
#include "model/variant_number.h"
#include "platform/user_defaults.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvix {

namespace {

const QString kThumbnailSizeKey = QStringLiteral("Images.2.ThumbnailSize");
const QString kDefaultDensityKey = QStringLiteral("Images.2.DefaultDensity");

// A stored value counts when it is a number (settings files keep numbers as text).
std::optional<double> storedNumber(const QString &key) {
    const QVariant value = UserDefaults::standardUserDefaults().objectForKey(key);
    if (value.typeId() != QMetaType::QString)
        return variantNumber(value);
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (ok && std::isfinite(number))
        return number;
    return std::nullopt;
}

} // namespace

CustomImageSettings &CustomImageSettings::customImageSettings() {
    static CustomImageSettings settings;
    return settings;
}

CustomImageSettings::CustomImageSettings() {
    loadSettings();
}

void CustomImageSettings::setThumbnailSize(qint64 size) {
    const double raised = std::max(double(size), MinimumImageSize);
    m_thumbnailSize = std::min<qint64>(qint64(raised), ThumbnailImageSizeLimit);
}

void CustomImageSettings::setDefaultDensity(qint64 density) {
    // A density of 50 becomes 96 and one of 400 becomes 300.
    m_defaultDensity = std::clamp<qint64>(density, MinimumImageDensity, MaximumImageDensity);
}

void CustomImageSettings::setThumbnailSize(qint64 size, qint64 density) {
    setThumbnailSize(size);
    setDefaultDensity(density);
    saveSettings();
}

void CustomImageSettings::loadSettings() {
    // Reset first, so that a missing or unreadable entry gives the default and not the value from
    // an earlier load.
    m_thumbnailSize = DefaultThumbnailSize;
    m_defaultDensity = DefaultImageDensity;
    // Converting a double outside the range of qint64 is undefined, so the number is clamped
    // before the cast; the setter then applies the real limits. A stored "200.7" is cut to 200.
    if (const auto size = storedNumber(kThumbnailSizeKey))
        setThumbnailSize(qint64(std::clamp(*size, -1e15, 1e15)));
    // The stored density is limited like a set one, so the display scale
    // 300 / density is always defined.
    if (const auto density = storedNumber(kDefaultDensityKey))
        setDefaultDensity(qint64(std::clamp(*density, -1e15, 1e15)));
}

void CustomImageSettings::saveSettings() const {
    auto &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(kThumbnailSizeKey, m_thumbnailSize);
    defaults.setInteger(kDefaultDensityKey, m_defaultDensity);
}

} // namespace quorvix
