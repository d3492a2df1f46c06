#pragma once

#include <QString>

namespace quorvix {

// A source of icons the pickers offer (stock icons, the user's custom icons,
// the user's emoji). The model needs two things of them: the identifier that
// files store and whether two icon names stand for the same icon.
class IconProvider {
public:
    virtual ~IconProvider() = default;
    virtual QString identifier() const = 0;
    virtual bool iconNameIsEqualTo(const QString &a, const QString &b) const { return a == b; }
};

// The stock icons ("stock"): a flat icon and its 96-pixel twin count as one.
class StockIconProvider : public IconProvider {
public:
    static StockIconProvider &instance();
    QString identifier() const override { return QStringLiteral("stock"); }
    bool iconNameIsEqualTo(const QString &a, const QString &b) const override;
};

// The pictures of the custom icon store ("custom").
class CustomIconProvider : public IconProvider {
public:
    static CustomIconProvider &instance();
    QString identifier() const override { return QStringLiteral("custom"); }
};

// The user's emoji list ("emoji").
class EmojiIconProvider : public IconProvider {
public:
    static EmojiIconProvider &instance();
    QString identifier() const override { return QStringLiteral("emoji"); }
};

} // namespace quorvix
