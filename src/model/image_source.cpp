/*
 * Describes a picture's origin and checks, through ImageSourceCache, whether the cached copy
 * behind its id is still there.
 */
#include "model/image_source.h"

#include "model/image_source_cache.h"
#include "model/image_utilities.h"

#include <QFileInfo>

namespace quorvix {

ImageSource::ImageSource(ImageSourceType type, const QString &sourceId)
    : m_type(type), m_sourceId(sourceId) {}

void ImageSource::assign(const ImageSource *other) {
    if (!other)
        return;
    m_type = other->m_type;
    m_sourceId = other->m_sourceId;
    m_scribbleId = other->m_scribbleId;
    m_size = other->m_size;
}

QString ImageSource::getCacheFileName() const {
    return ImageSourceCache::instance().getCacheFileName(m_sourceId);
}

int ImageSource::getMaxDimension() const {
    // An unset size of 0 x 0 gives 0; fractions are cut off.
    return int(std::max(m_size.width(), m_size.height()));
}

bool ImageSource::validate() {
    if (m_type != ImageSourceType::Cache)
        return false;
    const QString path = getCacheFileName();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // A recorded size is accepted once the file exists; the costlier decoding happens only when a
    // side is 0, and its result is stored so that the next call stops here.
    if (m_size.width() != 0 && m_size.height() != 0)
        return true;
    const QImage image = decodeImageFile(path, "png");
    if (image.isNull())
        return false; // a damaged copy cannot serve as a source
    m_size = QSizeF(getRepresentationSize(image));
    return true;
}

} // namespace quorvix
