#pragma once

#include <QSizeF>
#include <QString>
#include <QtGlobal>

#include "base/value_sets.h"

namespace quorvix {

// Where a placed picture came from; kept with the picture element and stored
// in the map file. A value: copied, never shared.
class ImageSource {
public:
    ImageSource() = default;
    ImageSource(ImageSourceType type, const QString &sourceId);

    void assign(const ImageSource *other);

    // The cached copy's path; null when the source id is not a content key.
    QString getCacheFileName() const;
    int getMaxDimension() const;
    // Whether the cached copy can serve to re-store the picture; fills in the
    // size of a record read without one.
    bool validate();

    ImageSourceType type() const { return m_type; }
    void setType(ImageSourceType type) { m_type = type; }
    QString sourceId() const { return m_sourceId; }
    void setSourceId(const QString &sourceId) { m_sourceId = sourceId; }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size) { m_size = size; }
    QString scribbleId() const { return m_scribbleId; }
    void setScribbleId(const QString &scribbleId) { m_scribbleId = scribbleId; }

private:
    ImageSourceType m_type = ImageSourceType::Cache;
    QString m_sourceId;
    QString m_scribbleId;
    QSizeF m_size{0, 0};
};

} // namespace quorvix
