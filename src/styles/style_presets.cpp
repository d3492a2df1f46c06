/*
 * Holds preset lists in memory, mirrors each in an XML file and supplies built-in entries when a
 * file yields none. A concrete list's constructor calls initialize(), which builds the path and
 * runs loadFromFile(); that appends presets through createPresetInstance() and lets each one read
 * its own element. The editing methods alter the list first and then rewrite the whole file
 * through saveReportingFailure(). The folder setting and the register of process-wide lists are
 * shared state, which setPresetsDirectory() uses to move registered lists to another folder.
 */
#include "styles/style_presets.h"

#include "platform/atomic_file.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/qm_color_scheme.h"
#include "styles/relation_style.h"
#include "styles/rgb_normalization.h"
#include "styles/style_file_feedback.h"
#include "styles/text_style.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvix {

namespace {

// The limit is inclusive: a file of exactly 16,777,216 bytes is still read, while one byte more is
// passed over and the list falls back to its defaults.
constexpr qint64 kMaximumPresetsFileSize = 16 * 1024 * 1024;

// An empty string means that no folder was set.
QString &presetsFolderSetting() {
    static QString folder;
    return folder;
}

// The register does not own its entries. Nothing takes a pointer out again, so a registered list
// has to live until the process ends, as the ones made in shared() do.
QList<StylePresets *> &sharedLists() {
    static QList<StylePresets *> lists;
    return lists;
}

Color rgb(int r, int g, int b) {
    return Color::fromRgb255(r, g, b);
}

} // namespace

// A folder set explicitly is returned as it is; otherwise "Mind Maps" is added to
// QUORVIX_DATA_ROOT or, when that is unset or empty, to the platform's application data location.
// With the variable at /data the result is /data/Mind Maps.
QString StylePresets::presetsDirectory() {
    if (!presetsFolderSetting().isEmpty())
        return presetsFolderSetting();
    QString root = qEnvironmentVariable("QUORVIX_DATA_ROOT");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(root).filePath(QStringLiteral("Mind Maps"));
}

// An empty folder brings back the standard location, because presetsDirectory() reads empty as
// unset; the setting must be stored before that call. Only registered lists reload, and each
// reload drops the presets held in memory. A list constructed directly keeps the folder it was
// given.
void StylePresets::setPresetsDirectory(const QString &folder) {
    presetsFolderSetting() = folder;
    const QString directory = presetsDirectory();
    for (StylePresets *presets : std::as_const(sharedLists())) {
        presets->m_folder = directory;
        presets->initialize();
    }
}

void StylePresets::keepShared(StylePresets *presets) {
    sharedLists().append(presets);
}

// Needs m_folder set. It cannot run in the base constructor, where the virtual calls would reach
// the base versions: an empty file name and no presets.
void StylePresets::initialize() {
    m_fileName = QDir(m_folder).filePath(getPresetsFileName());
    loadFromFile();
}

// The base createPresetInstance() gives null, in which case nothing is appended. StylePresetsOf
// overrides it with make_shared, which is why internalAddPreset() can use the result unchecked.
std::shared_ptr<StylePreset> StylePresets::appendPreset() {
    std::shared_ptr<StylePreset> preset = createPresetInstance();
    if (preset)
        m_presets.append(preset);
    return preset;
}

void StylePresets::addPreset(const ElementStyle *style) {
    std::shared_ptr<StylePreset> preset = createPresetInstance();
    if (!preset)
        return;
    m_presets.prepend(preset);
    preset->assignStyle(style);
    saveReportingFailure();
}

void StylePresets::movePresetFromIndex(int from, int to) {
    const int count = int(m_presets.size());
    if (from < 0 || from >= count)
        return;
    to = qBound(0, to, count);
    if (from == to)
        return;
    const std::shared_ptr<StylePreset> preset = m_presets.takeAt(from);
    // Taking the preset out shifts later ones down by one, hence the minus one. With A, B, C, D,
    // moving 1 to 3 leaves A, C, D and inserts at 2, giving A, C, B, D; moving 3 to 1 inserts at
    // 1, giving A, D, B, C.
    m_presets.insert(to < from ? to : to - 1, preset);
    saveReportingFailure();
}

// An index outside the list is ignored without a save. Once the last preset is deleted, loading
// the emptied file brings the defaults back.
void StylePresets::deletePresetAtIndex(int index) {
    if (index < 0 || index >= m_presets.size())
        return;
    m_presets.removeAt(index);
    saveReportingFailure();
}

void StylePresets::loadFromFile() {
    m_presets.clear();
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaximumPresetsFileSize) {
        const XmlDocument document = XmlDocument::fromData(file.read(kMaximumPresetsFileSize));
        const XmlElement root = document.rootElement();
        if (!root.isNull() && root.hasName("style-presets")) {
            // A preset joins the list before its element is read, so even an element with no
            // content counts as an entry and keeps the defaults out.
            for (const XmlElement element : root.children("preset"))
                if (const std::shared_ptr<StylePreset> preset = appendPreset())
                    preset->readFromElement(element);
        }
    }
    // A missing, oversized or wrongly rooted file and one without entries all end here with an
    // empty list.
    if (m_presets.isEmpty())
        insertDefaultPresets();
}

bool StylePresets::saveToFile(QuorvixError *error) const {
    XmlDocument document("style-presets");
    XmlElement root = document.rootElement();
    for (const auto &preset : m_presets)
        preset->writeToElement(root.addChild("preset"));
    QuorvixError serialiseError;
    const QByteArray data = document.toData({}, &serialiseError);
    if (data.isEmpty())
        return true; // nothing came out: nothing is written
    // The folder is created only when saving, so loading a list leaves the disk untouched.
    QDir().mkpath(m_folder);
    QString reason;
    if (!writeFileAtomically(m_fileName, data, &reason)) {
        setError(error, localizedError(StylePresetsWriteError, "style_presets_not_saved",
                                       QFileInfo(m_fileName).fileName(), reason));
        return false;
    }
    return true;
}

void StylePresets::saveReportingFailure() const {
    QuorvixError error;
    if (!saveToFile(&error))
        reportStyleFileFailure(error);
}

// ---- free texts ----

TextStylePresets::TextStylePresets(const QString &folder) : StylePresetsOf(folder) {
    initialize();
}

// Each helper sets the values and then marks just the matching bits, since unmarked properties
// carry no meaning when a preset is applied. The order of the calls is the order of the list.
void TextStylePresets::insertDefaultPresets() {
    auto font = [this](FontStyle style, double size) {
        TextStyle *s = internalAddPreset();
        s->setFontStyle(style);
        s->setFontSize(size);
        s->setPropCustomized(TextStyle::FontBit, true);
    };
    auto fill = [this](const Color &color) {
        TextStyle *s = internalAddPreset();
        s->setFillColor(color);
        s->setPropCustomized(TextStyle::FillColorBit, true);
    };
    auto callOut = [this](CallOutStyle style) {
        TextStyle *s = internalAddPreset();
        s->setCallOut(style);
        s->setPropCustomized(TextStyle::CallOutBit, true);
    };
    auto label = [this](const Color &color) {
        TextStyle *s = internalAddPreset();
        s->setTextColor(normalizedWhiteColor());
        s->setFillColor(color);
        s->setPropCustomized(TextStyle::TextColorBit | TextStyle::FillColorBit, true);
    };
    font(0, 8);
    font(1, 11);
    font(1, 14);
    font(1, 20);
    TextStyle *grey = internalAddPreset();
    grey->setTextColor(normalizedGrayColor());
    grey->setPropCustomized(TextStyle::TextColorBit, true);
    fill(rgb(252, 252, 173));
    fill(rgb(208, 225, 125));
    fill(rgb(54, 169, 206));
    fill(rgb(239, 90, 161));
    fill(rgb(174, 134, 188));
    fill(rgb(255, 223, 37));
    callOut(CallOutTapered);
    callOut(CallOutLine);
    label(rgb(210, 0, 0));
    label(rgb(255, 142, 17));
    label(rgb(0, 160, 0));
}

// ---- topics ----

NodeStylePresets::NodeStylePresets(const QString &folder) : StylePresetsOf(folder) {
    initialize();
}

// Marks text, fill and border colour only, so the preset says nothing about a topic's border width
// or shape.
void NodeStylePresets::addPresetWithFillColor(const Color &fill, const Color &stroke) {
    NodeStyle *s = internalAddPreset();
    s->setFillColor(fill);
    s->setStrokeColor(stroke);
    s->setTextColor(normalizedBlackColor());
    s->setCustomizedProps(NodeStyle::TextColorBit | NodeStyle::FillColorBit | NodeStyle::StrokeColorBit);
}

void NodeStylePresets::addPresetWithFillColor(const Color &fill) {
    addPresetWithFillColor(fill, QmColorScheme::getReducedLuminanceStrokeColor(fill));
}

void NodeStylePresets::insertDefaultPresets() {
    auto border = [this](const Color &stroke) {
        NodeStyle *s = internalAddPreset();
        s->setBorderWidth(7);
        s->setStrokeColor(stroke);
        s->setCustomizedProps(NodeStyle::BorderWidthBit | NodeStyle::StrokeColorBit);
    };
    border(rgb(0, 160, 0));
    border(rgb(255, 142, 17));
    border(rgb(210, 0, 0));
    NodeStyle *orange = internalAddPreset();
    orange->setBorderStyle(BorderRoundRect);
    orange->setBorderWidth(1);
    orange->setFillColor(rgb(255, 124, 68));
    orange->setStrokeColor(rgb(162, 48, 0));
    orange->setTextColor(rgb(254, 250, 0));
    orange->setCustomizedProps(NodeStyle::BorderStyleBit | NodeStyle::BorderWidthBit |
                               NodeStyle::FillColorBit | NodeStyle::StrokeColorBit | NodeStyle::TextColorBit);
    addPresetWithFillColor(rgb(255, 124, 66));
    addPresetWithFillColor(rgb(246, 216, 105));
    addPresetWithFillColor(rgb(173, 213, 85));
    addPresetWithFillColor(rgb(103, 208, 158));
    addPresetWithFillColor(rgb(156, 235, 222), rgb(6, 230, 183));
    addPresetWithFillColor(rgb(211, 190, 255));
    addPresetWithFillColor(rgb(255, 114, 243));
    addPresetWithFillColor(rgb(222, 154, 245), rgb(206, 3, 255));
}

// ---- lines ----

RelationStylePresets::RelationStylePresets(const QString &folder) : StylePresetsOf(folder) {
    initialize();
}

void RelationStylePresets::insertDefaultPresets() {
    RelationStyle *red = internalAddPreset();
    red->setColor(rgb(255, 0, 0));
    red->setCustomizedProps(RelationStyle::ColorBit);
}

// ---- group borders ----

NodeGroupStylePresets::NodeGroupStylePresets(const QString &folder) : StylePresetsOf(folder) {
    initialize();
}

void NodeGroupStylePresets::insertDefaultPresets() {
    // No bits are marked here, because a group border preset applies its whole style. The style is
    // returned so that shape, dashes and width can be changed afterwards; the pointer stays valid
    // as the list grows, since the preset owning it is held by shared_ptr.
    auto group = [this](const Color &fill, const QString &stroke) {
        NodeGroupStyle *s = internalAddPreset();
        s->setFillColor(fill);
        s->setStrokeColor(materialColor(stroke));
        return s;
    };
    const Color clear = normalizedClearColor();
    group(clear, QStringLiteral("Blue800"));
    group(clear, QStringLiteral("Amber700"));
    group(clear, QStringLiteral("Green700"));
    group(clear, QStringLiteral("Red600"));
    NodeGroupStyle *dashedCloud = group(clear, QStringLiteral("Blue800"));
    dashedCloud->setBorderStyle(GroupCloud);
    dashedCloud->setStrokeStyle(StrokeDashM);
    dashedCloud->setBorderWidth(6);
    NodeGroupStyle *cloud = group(materialColor(QStringLiteral("Blue100")), QStringLiteral("Blue800"));
    cloud->setBorderStyle(GroupCloud);
    cloud->setBorderWidth(6);
    NodeGroupStyle *hull = group(materialColor(QStringLiteral("Amber100")), QStringLiteral("AmberA700"));
    hull->setBorderStyle(GroupCloudHull);
    hull->setStrokeStyle(StrokeDashM);
    hull->setBorderWidth(6);
    group(materialColor(QStringLiteral("Indigo100")), QStringLiteral("Indigo800"));
    group(materialColor(QStringLiteral("Teal100")), QStringLiteral("TealA700"));
    group(materialColor(QStringLiteral("Lime100")), QStringLiteral("LimeA700"));
    group(materialColor(QStringLiteral("Orange100")), QStringLiteral("Orange700"));
    group(materialColor(QStringLiteral("Brown100")), QStringLiteral("Brown700"));
}

} // namespace quorvix
