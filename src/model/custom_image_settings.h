#pragma once

#include <QtGlobal>

namespace quorvix {

inline constexpr qint64 DefaultThumbnailSize = 240;
inline constexpr qint64 DefaultImageDensity = 160;
inline constexpr qint64 MinimumImageDensity = 96;
inline constexpr qint64 MaximumImageDensity = 300;

// The user's thumbnail size and default picture density, kept in the user
// defaults "Images.2.ThumbnailSize" and "Images.2.DefaultDensity".
class CustomImageSettings {
public:
    static CustomImageSettings &customImageSettings();

    qint64 thumbnailSize() const { return m_thumbnailSize; }
    qint64 defaultDensity() const { return m_defaultDensity; }
    double defaultImageScale() const { return 300.0 / double(m_defaultDensity); }
    qint64 defaultEmbeddedImageSize() const { return m_thumbnailSize; }

    void setThumbnailSize(qint64 size);                 // limited to 24..640
    void setDefaultDensity(qint64 density);             // limited to 96..300
    void setThumbnailSize(qint64 size, qint64 density); // both, then saved

    void loadSettings();
    void saveSettings() const;

    CustomImageSettings();

private:
    qint64 m_thumbnailSize = DefaultThumbnailSize;
    qint64 m_defaultDensity = DefaultImageDensity;
};

} // namespace quorvix
