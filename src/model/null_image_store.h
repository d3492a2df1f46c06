/*
 * Implements the image store interface with stubs that ignore their arguments: lookups give empty
 * strings, empty lists or a null image, and copies and deletions report false or zero. No state is
 * kept, so the order of calls does not matter and an image passed to an import cannot be fetched
 * afterwards.
 */
#pragma once

#include "model/custom_image_store.h"

namespace quorvix {

// A store that holds nothing, for maps that are only converted or previewed.
class NullImageStore : public CustomImageStore {
public:
    NullImageStore() = default;

    QString customImageFilePath(const QString &) const override { return QString(); }
    QStringList imageFiles() const override { return QStringList(); }
    QStringList imageHashes() const override { return QStringList(); }
    QImage customImageWithHash(const QString &) override { return QImage(); }
    // The default argument is repeated because an override does not inherit the base's.
    void dropUnusedImages(const QSet<QString> & = QSet<QString>()) override {}
    void deleteCustomImage(const QString &) override {}
    void deleteAllImages() override {}
    int deleteUnusedImages(const ReferencedImageKeys &) override { return 0; }
    // The target store is not touched.
    bool copyImage(const QString &, CustomImageStore *) override { return false; }
    int copyImages(const QStringList &, CustomImageStore *) override { return 0; }
    QString importImageFromURL(const QUrl &, int) override { return QString(); }
    QStringList importImageUrls(const QList<QUrl> &, int) override { return QStringList(); }
    QString importImage(const QImage &, int) override { return QString(); }
    QString importImageFromFile(const QString &, int) override { return QString(); }
    void imageExternallyImported(const QString &) override {}
    // The given hash is not echoed back: the empty result tells that no image was stored.
    QString importImageWithExternalHash(const QImage &, const QString &) override { return QString(); }
    QString importImageDataWithExternalHash(const QByteArray &, const QString &) override {
        return QString();
    }
};

} // namespace quorvix
