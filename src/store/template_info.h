#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace quorvix {

// One template as the picker lists it.
class TemplateInfo {
public:
    TemplateInfo() = default;
    // A system template without a file, titled "template_title_blank_mindmap".
    static std::shared_ptr<TemplateInfo> blankTemplate();

    // A built-in template (its file name begins with ".system."), or the blank one.
    bool isSystem() const { return m_isSystem; }
    void setIsSystem(bool isSystem) { m_isSystem = isSystem; }
    // Full path of the template file; null for the blank template.
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    const QImage &thumbnail() const { return m_thumbnail; }
    void setThumbnail(const QImage &thumbnail) { m_thumbnail = thumbnail; }
    // A built-in template's version, read from its file name.
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }

private:
    bool m_isSystem = false;
    QString m_fileName;
    QString m_title;
    QImage m_thumbnail;
    int m_version = 0;
};

using TemplateInfoPtr = std::shared_ptr<TemplateInfo>;

// One built-in template: the resource that holds it and the file it is
// installed as (".system.", the base name, "_", the version, ".qvrx").
class TemplateDefinition {
public:
    TemplateDefinition(const QString &resource, int version, const QString &baseName, const QString &title);

    const QString &resource() const { return m_resource; }
    void setResource(const QString &resource) { m_resource = resource; }
    // Null without a base name.
    const QString &fileName() const { return m_fileName; }
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }

private:
    QString m_resource;
    QString m_fileName;
    QString m_title;
    int m_version = 0;
};

} // namespace quorvix
