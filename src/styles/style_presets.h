#pragma once

#include "platform/quorvix_error.h"
#include "styles/style_preset.h"

#include <QList>
#include <QString>

#include <memory>

namespace quorvix {

class Color;

// One ordered list of presets of one kind, kept in an XML file ("style-presets", one "preset" per
// entry) in the presets folder. A list whose file holds none starts with the built-in defaults,
// which are not written until the first change; every change rewrites the file, and a failed write
// is reported through the style-file reporter while the list in memory keeps the change.
class StylePresets {
public:
    virtual ~StylePresets() = default;
    StylePresets(const StylePresets &) = delete;
    StylePresets &operator=(const StylePresets &) = delete;

    const QList<std::shared_ptr<StylePreset>> &presets() const { return m_presets; }
    const QString &fileName() const { return m_fileName; }

    // A new first preset with a copy of the style (of the list's kind), then saves.
    void addPreset(const ElementStyle *style);
    // `to` is an insertion point counted before the removal, clamped to the count; equal indexes do
    // nothing, anything else saves (also a move that changes nothing).
    void movePresetFromIndex(int from, int to);
    // Removes the preset at an index inside the list, then saves.
    void deletePresetAtIndex(int index);
    // Empties the list and reads the file; the defaults when it gives no preset.
    void loadFromFile();
    // Writes the file atomically; false (error filled) when it could not be written.
    bool saveToFile(QuorvixError *error = nullptr) const;

    // The folder of the preset files: the local store's maps folder unless set. Setting it makes
    // the process's lists made so far read their files from the new folder.
    static QString presetsDirectory();
    static void setPresetsDirectory(const QString &folder);

protected:
    explicit StylePresets(const QString &folder) : m_folder(folder) {}
    // Sets the file path and loads; called by each kind's constructor, once its overrides exist.
    void initialize();
    virtual QString getPresetsFileName() const { return QString(); }
    virtual void insertDefaultPresets() {}
    virtual std::shared_ptr<StylePreset> createPresetInstance() const { return nullptr; }
    // Appends a new preset of the list's kind and answers it.
    std::shared_ptr<StylePreset> appendPreset();
    // Notes a list kept for the process, so that it follows the presets folder.
    static void keepShared(StylePresets *presets);

private:
    void saveReportingFailure() const;

    QList<std::shared_ptr<StylePreset>> m_presets;
    QString m_folder;
    QString m_fileName;
};

// The part every kind's list shares: its presets are made as `Preset`, holding a `Style`, and the
// list of the presets folder is kept for the process.
template <class Kind, class Preset, class Style> class StylePresetsOf : public StylePresets {
public:
    // Appends a new preset of the list's kind and answers its style.
    Style *internalAddPreset() { return static_cast<Style *>(appendPreset()->style()); }

protected:
    using StylePresets::StylePresets;
    std::shared_ptr<StylePreset> createPresetInstance() const override { return std::make_shared<Preset>(); }
    static Kind &shared() {
        static Kind *presets = [] {
            auto *made = new Kind();
            keepShared(made);
            return made;
        }();
        return *presets;
    }
};

class TextStylePresets : public StylePresetsOf<TextStylePresets, TextStylePreset, TextStyle> {
public:
    explicit TextStylePresets(const QString &folder = presetsDirectory());
    static TextStylePresets &textStylePresets() { return shared(); }

protected:
    QString getPresetsFileName() const override { return QStringLiteral("text-style-presets.xml"); }
    void insertDefaultPresets() override;
};

class NodeStylePresets : public StylePresetsOf<NodeStylePresets, NodeStylePreset, NodeStyle> {
public:
    explicit NodeStylePresets(const QString &folder = presetsDirectory());
    static NodeStylePresets &nodeStylePresets() { return shared(); }
    // A topic preset with this fill and border colour and black text.
    void addPresetWithFillColor(const Color &fill, const Color &stroke);
    // The same with the border colour derived from the fill.
    void addPresetWithFillColor(const Color &fill);

protected:
    QString getPresetsFileName() const override { return QStringLiteral("node-style-presets.xml"); }
    void insertDefaultPresets() override;
};

class RelationStylePresets : public StylePresetsOf<RelationStylePresets, RelationStylePreset, RelationStyle> {
public:
    explicit RelationStylePresets(const QString &folder = presetsDirectory());
    static RelationStylePresets &relationStylePresets() { return shared(); }

protected:
    QString getPresetsFileName() const override { return QStringLiteral("relation-style-presets.xml"); }
    void insertDefaultPresets() override;
};

class NodeGroupStylePresets
    : public StylePresetsOf<NodeGroupStylePresets, NodeGroupStylePreset, NodeGroupStyle> {
public:
    explicit NodeGroupStylePresets(const QString &folder = presetsDirectory());
    static NodeGroupStylePresets &nodeGroupStylePresets() { return shared(); }

protected:
    QString getPresetsFileName() const override { return QStringLiteral("group-border-style-presets.xml"); }
    void insertDefaultPresets() override;
};

} // namespace quorvix
