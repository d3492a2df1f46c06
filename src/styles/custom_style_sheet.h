#pragma once

#include "platform/quorvix_error.h"
#include "platform/xml_element.h"
#include "styles/custom_color_scheme.h"
#include "styles/style_sheet.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quorvix {

// The extension of custom style-sheet files.
inline const QString customStyleSheetExtension = QStringLiteral("qvrstyle");

// A style sheet of the user's own: a full sheet whose colour scheme is an editable palette, kept as
// one XML file (root "mindmap-colorscheme") in the custom-style folder and named by its key (the
// file name without extension). A map that uses one carries a copy inside the map file; opening it
// elsewhere registers that copy (see registerInlineStyleSheet()). The style-sheet options do not
// touch custom sheets.
class CustomStyleSheet : public StyleSheet {
public:
    // An empty leveled map style with an empty palette (background white, text matte black); no
    // key, no file, no timestamp.
    CustomStyleSheet();
    static std::shared_ptr<CustomStyleSheet> initDefault() { return std::make_shared<CustomStyleSheet>(); }
    // A sheet read from a file (see loadFromFile()); without a file when it could not be read.
    static std::shared_ptr<CustomStyleSheet> initFromFile(const QString &path);
    // A custom copy of any sheet (see assign()).
    static std::shared_ptr<CustomStyleSheet> initWithStyle(const StyleSheet &sheet);

    bool isCustomStyle() const override { return true; }
    // Replaces the key, which is also the sheet's display name.
    void setStyleKeyName(const QString &key);

    std::shared_ptr<CustomColorScheme> customColors() const;
    // The palette holds at least two pairs.
    bool isValid() const;
    // Resets the style tree, empties the palette (text black, background white) and drops the
    // timestamp; key, file name and the level-based flag stay.
    void clear();
    // clear(), then the other sheet's whole style tree and colour scheme; not its key, file or timestamp.
    void assign(const StyleSheet &sheet);
    // The same styles and palette (keys, files and timestamps aside).
    bool hasEqualContent(const StyleSheet &sheet) const;

    const QString &fileName() const { return m_fileName; }
    bool hasFileName() const { return !m_fileName.isEmpty(); }
    // Stores the path; a non-empty path also makes its file name (without extension) the key.
    void setFileName(const QString &path);
    // The moment of the last commit (whole seconds, UTC); decides which copy of a sheet is newer.
    const std::optional<QDateTime> &timestamp() const { return m_timestamp; }
    void setTimestamp(const std::optional<QDateTime> &timestamp);

    // The "general", "style" and "palette" children of a sheet file's root or of a map's
    // "stylesheet" element.
    void loadFromXmlElement(XmlElement element);
    void saveToXmlElement(XmlElement element) const;
    // Clears, then reads the file; false (the sheet stays cleared, its file name unchanged) when
    // it cannot be read or is not a style sheet. A file without a timestamp gives its modification date.
    bool loadFromFile(const QString &path);
    // Reads the own file again, pads the palette to two pairs and announces the change.
    void reloadFromFile();
    // Writes the own file atomically (byte-order mark, document type, UTF-8) and announces the
    // change; false with the error filled when it cannot be written.
    bool saveToFile(QuorvixError *error = nullptr) const;
    // The style editor's save: takes over the edited sheet; a sheet with a file is stamped now and
    // saved. Answers whether the file was written (true for a sheet without a file); a failure fills
    // `error` when one is given, else it is reported through the style-file reporter.
    bool commitStyleSheet(const StyleSheet &edited, QuorvixError *error = nullptr);

    // A new sheet from the editor: false when the path is empty, the sheet has a file already, or a
    // file exists at the path; else the path becomes its file (and key), it is stamped now, saved
    // and registered.
    static bool registerWithFileName(const std::shared_ptr<CustomStyleSheet> &sheet, const QString &path,
                                     QuorvixError *error = nullptr);
    // The sheet a map is to use whose file carried this sheet (just read from its "stylesheet"
    // element); null when the map's sheet key is to be looked up instead. A copy whose key names
    // no registered sheet is saved into the custom-style folder and registered; a registered
    // sheet of the key that is as new as the copy, or newer, is used as it is; a newer copy that
    // differs from the user's sheet is imported beside it under a new key, never over it. A copy
    // that cannot be stored (no folder, a key that is not a plain file name) serves the map alone.
    static std::shared_ptr<StyleSheet>
    registerInlineStyleSheet(const std::shared_ptr<CustomStyleSheet> &sheet);
    // Deletes the sheet's file when it lies inside the custom-style folder, then unregisters it.
    // A file that cannot be removed keeps the sheet registered (the next start would list it
    // again): false then, with the reason in *error.
    static bool unregister(const std::shared_ptr<CustomStyleSheet> &sheet, QuorvixError *error = nullptr);
    // How unregister() removes a file: true when it is gone, else false with the reason. An empty
    // remover puts back the default, QFile::remove (tests put in one that fails).
    using FileRemover = std::function<bool(const QString &path, QString *reason)>;
    static void setFileRemover(FileRemover remover);

    // A sheet file was just copied into the custom-style folder: reloads the registered custom sheet
    // of its key, or registers a new one; null for a system key or a file that is not a valid sheet.
    static std::shared_ptr<CustomStyleSheet> customStyleImported(const QString &path);
    // Remembers the folder and registers every valid "*.qvrstyle" file in it.
    static void loadCustomStylesFromDirectory(const QString &folder);
    // The remembered custom-style folder; empty until loadCustomStylesFromDirectory().
    static QString customStyleDirectory();

    // Whether a key may name a file in the custom-style folder: one plain file-name component
    // (no separators, not "." or "..", no leading dot, no control characters, not too long).
    static bool isPlainFileNameKey(const QString &key);
    // "YYYY-MM-DD+HH:MM:SSZ" in UTC. Reading also takes the form without "Z" as local time.
    static QString timestampToString(const QDateTime &timestamp);
    static std::optional<QDateTime> timestampFromString(const QString &text);

private:
    QString m_fileName;
    std::optional<QDateTime> m_timestamp;
};

} // namespace quorvix
