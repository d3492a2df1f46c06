#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "store/template_import.h"
#include "store/template_info.h"

namespace quorvix {

// The templates folder "templates" under the data root: the built-in
// templates installed from the application's resources ("templates/<resource>.qvrx"),
// replaced when another version ships and repaired when their file no longer
// holds the shipped bytes, and the user's own templates beside them. Every
// template is a zipped map file with the extension "qvrx". Main thread only.
class TemplatesManager {
public:
    // The shared manager over the data root's folder, installed on first use.
    static TemplatesManager &instance();
    // A manager over another templates folder (tests, other data roots); installs at once.
    explicit TemplatesManager(const QString &templatesFolder);
    TemplatesManager(const TemplatesManager &) = delete;
    TemplatesManager &operator=(const TemplatesManager &) = delete;

    // Installs, upgrades and repairs the built-in templates.
    void initTemplatesDirectory();
    const QList<TemplateDefinition> &definitions() const { return m_definitions; }

    // One entry per file of the folder with the extension "qvrx", in listing order.
    QList<TemplateInfoPtr> readTemplateFiles() const;
    const TemplateDefinition *getDefinition(const TemplateInfo &info) const;
    static TemplateInfoPtr getTemplateFile(const TemplateDefinition &definition,
                                           const QList<TemplateInfoPtr> &templates);
    // The picker's list: the blank template, the built-ins in definition order
    // with their localized titles, then the user's templates by title ignoring case.
    QList<TemplateInfoPtr> getTemplates(bool darkMode);

    QImage getThumbnail(const QString &filePath, bool darkMode);
    // The map of a template file drawn at 192 by 108 points; null when it does not read.
    static QImage createThumbnail(const QString &filePath);
    static QImage blankTemplateThumbnail();
    static QImage darkBlankTemplateThumbnail();
    static TemplateInfoPtr getBlankTemplate(bool darkMode);

    // Copies each file in under its own name (without leading dots, the extension
    // written "qvrx"), never over a template already there; a file not named
    // "*.qvrx" (in any case) is not taken. Answers the files that were not
    // copied, each with its reason.
    TemplateImportFailures importTemplates(const QStringList &files);
    // A free path in the folder for the file name: the name itself, else
    // "<base> (N).<extension>" from 1 on. Null without a folder.
    QString getUniqueTemplatePath(const QString &fileName) const;
    // Writes the map container as a new user template titled so (file-name
    // safe, "Template" when empty); false without data or folder or when the
    // file could not be written.
    bool addTemplate(const QByteArray &data, const QString &title);
    // Removes a user template's file; system templates and the blank one stay.
    void deleteTemplate(const TemplateInfo *info);

    // Null when the folder could not be made.
    QString templateDirectory() const { return m_templateDirectory; }
    void setTemplateDirectory(const QString &directory) { m_templateDirectory = directory; }

    // The shipped bytes of a built-in template; null when the resource is missing.
    static QByteArray resourceData(const QString &resource);

private:
    TemplatesManager() = default;
    void initDefinitions();
    // Drops the pictures kept for a template file written anew: a file of that name made
    // earlier (a template deleted since) showed something else.
    void forgetThumbnails(const QString &filePath);

    QList<TemplateDefinition> m_definitions;
    QHash<QString, QImage> m_thumbnailMap;
    QHash<QString, QImage> m_darkThumbnailMap;
    QString m_templateDirectory;
};

} // namespace quorvix
