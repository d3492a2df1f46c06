#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace quorvix {

class CustomImageStore;
class MindMap;

// What a provider hands a selection to (the icon panel, the history page):
// a stock icon by its size-specific name, or a picture with the scale the
// topic shows it at (NoIconCustomScale for none).
class IconSelectorTarget {
public:
    virtual ~IconSelectorTarget() = default;
    virtual void stockIconSelected(const QString &name) = 0;
    virtual void customIconSelected(const QImage &image, double customScale) = 0;
};

// A source of icons the pickers offer (stock icons, the user's custom icons,
// the user's emoji). The model needs two things of them: the identifier that
// files store and whether two icon names stand for the same icon.
class IconProvider {
public:
    virtual ~IconProvider() = default;
    virtual QString identifier() const = 0;
    virtual bool iconNameIsEqualTo(const QString &a, const QString &b) const { return a == b; }
    // The picture the pickers show for a name; null for an unknown name.
    virtual QImage getPreviewImage(const QString &name) const { (void)name; return QImage(); }
    // Turns the name into a selection for the target; `largeSize` is the
    // panel's size choice.
    virtual void selectIcon(const QString &name, bool largeSize, IconSelectorTarget *target) const {
        (void)name; (void)largeSize; (void)target;
    }
};

// The stock icons ("stock"): a flat icon and its 96-pixel twin count as one.
class StockIconProvider : public IconProvider {
public:
    static StockIconProvider &instance();
    QString identifier() const override { return QStringLiteral("stock"); }
    bool iconNameIsEqualTo(const QString &a, const QString &b) const override;
    // The 48-pixel picture of the name.
    QImage getPreviewImage(const QString &name) const override;
    // The 96-pixel name when large, else the 48-pixel one.
    void selectIcon(const QString &name, bool largeSize, IconSelectorTarget *target) const override;
};

// The pictures of the custom icon store ("custom").
class CustomIconProvider : public IconProvider {
public:
    static CustomIconProvider &instance();
    QString identifier() const override { return QStringLiteral("custom"); }
    QImage getPreviewImage(const QString &name) const override;
    // The store's picture, without custom scale whatever the size.
    void selectIcon(const QString &name, bool largeSize, IconSelectorTarget *target) const override;
};

// The user's emoji list ("emoji").
class EmojiIconProvider : public IconProvider {
public:
    static EmojiIconProvider &instance();
    QString identifier() const override { return QStringLiteral("emoji"); }
    QImage getPreviewImage(const QString &name) const override;
    // The emoji drawn into 96 pixels when large, else 48, at scale 0.5.
    void selectIcon(const QString &name, bool largeSize, IconSelectorTarget *target) const override;
};

// The pictures one map's topics use as icons, from the map's own store. Never
// stored in the history (its identifier is empty); hands its scale on with
// every picture it selects. Holds the map's picture store, so it stays usable
// after the map is gone; the map itself is only kept for comparison.
class MapCustomIconProvider : public IconProvider {
public:
    explicit MapCustomIconProvider(MindMap *map);
    QString identifier() const override { return QString(); }
    QImage getPreviewImage(const QString &name) const override;
    // Nothing when the map's store has no picture for the name.
    void selectIcon(const QString &name, bool largeSize, IconSelectorTarget *target) const override;

    MindMap *mindMap() const { return m_mindMap; }
    void setMindMap(MindMap *map);
    double customScale() const { return m_customScale; }
    void setCustomScale(double scale) { m_customScale = scale; }

private:
    MindMap *m_mindMap = nullptr;
    std::shared_ptr<CustomImageStore> m_imageStore;
    double m_customScale = 0;
};

} // namespace quorvix
