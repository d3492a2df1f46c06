// The base factory's sidebar entries, used only where the explorers library
// has not installed its own (the window library's tests): one per provider in
// the sidebar's order and the cloud set-up list, each showing its provider's
// name. The local store's entry makes new maps there; the entry of maps
// anywhere on disk offers Open….
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "store/provider_type.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_document.h"
#include "window/shell/main_editor_window_controller.h"
#include "window/shell/window_factories.h"

namespace quorvix {

namespace {

// The local store's stand-in explorer: New makes a map in the store and opens it.
class LocalPlaceholderExplorer : public SidebarExplorer {
public:
    // The window is borrowed, never deleted here, and must outlive this explorer because each
    // command reads its document afresh.
    explicit LocalPlaceholderExplorer(MainEditorWindowController *window) : m_window(window) {}
    bool respondsToAction(const QString &action) const override {
        return action == QLatin1String("newDocument");
    }
    // The item itself is not looked at, so the answer is the same for whichever one is asked
    // about: there must be a document that is not terminated, and a local provider must exist.
    bool validateUserInterfaceItem(UIValidator &) override {
        EditorWindowDocument *document = m_window->editorDocument();
        return document && !document->isDocumentTerminated() && MindMapProviders::localProvider();
    }
    // The action name is ignored because respondsToAction accepts only newDocument. Document,
    // editor and provider are looked up again here, and if one is absent the command does nothing
    // and shows no error.
    void performAction(const QString &, qint64, QAction *) override {
        EditorWindowDocument *document = m_window->editorDocument();
        const std::shared_ptr<MindMapProvider> provider = MindMapProviders::localProvider();
        EditorInterface *editor = document ? document->editorInterface() : nullptr;
        if (!editor || !provider)
            return;
        const QString id = provider->createNewMindMapWithReference(editor->currentStorage(), QString(),
                                                                   text("action_new_mindmap"));
        // An empty id means that no map was made, so the error is shown and the method returns
        // before openStorage could be given an id that names nothing.
        if (id.isEmpty()) {
            m_window->presentError(localizedError(NewMindMapFailedError, "new_mindmap_failed_error"));
            return;
        }
        editor->openStorage(provider.get(), id, QVariant());
    }

private:
    MainEditorWindowController *m_window;
};

// One sidebar tab. The provider type drives its behaviour: it selects the provider whose title and
// enabled state are shown, whether New is handled and whether the open button appears. Without a
// type the entry stands for cloud set-up and has no provider.
class PlaceholderEntry : public SidebarEntry {
public:
    PlaceholderEntry(MainEditorWindowController *window, std::optional<ProviderType> type,
                     QString fallbackTitle, QIcon icon)
        : m_window(window), m_type(type), m_fallbackTitle(std::move(fallbackTitle)), m_icon(std::move(icon)) {
        // An optional without a value compares unequal to Local, so the set-up entry gets no
        // explorer either, and explorer() answers null for every entry but the local one.
        if (type == ProviderType::Local)
            m_explorer = std::make_unique<LocalPlaceholderExplorer>(window);
    }

    // The widget is built on the first call and the same one is returned afterwards. It starts
    // without a parent and this class never deletes it, so whoever places it in the window takes
    // it over.
    QWidget *view() override {
        if (!m_view)
            buildView();
        return m_view;
    }
    // The provider is asked on each call, so a changed title shows up the next time this is read.
    // The fallback serves when there is no provider or its title is empty.
    QString title() const override {
        MindMapProvider *shown = provider();
        return shown && !shown->title().isEmpty() ? shown->title() : m_fallbackTitle;
    }
    QIcon icon() const override { return m_icon; }
    bool enabled() const override {
        // A cloud has a button once its provider exists and is switched on.
        if (!m_type)
            return true;
        MindMapProvider *shown = provider();
        return shown && shown->enabled();
    }
    // Can be null even for an entry with a type, which is why title() and enabled() test the
    // result before using it.
    MindMapProvider *provider() const override {
        if (!m_type)
            return nullptr;
        return MindMapProviders::instance().getProviderByType(*m_type).get();
    }
    SidebarExplorer *explorer() override { return m_explorer.get(); }

private:
    void buildView() {
        m_view = new QWidget;
        m_view->setObjectName(QStringLiteral("sidebarPlaceholder"));
        auto *layout = new QVBoxLayout(m_view);
        layout->setContentsMargins(16, 24, 16, 16);
        auto *picture = new QLabel(m_view);
        picture->setPixmap(m_icon.pixmap(40, 40));
        picture->setAlignment(Qt::AlignHCenter);
        // The title is read once, here; the label keeps this text even if title() later answers
        // something else.
        auto *name = new QLabel(title(), m_view);
        // Plain text keeps a name containing markup, such as <b>, from being rendered as rich
        // text.
        name->setTextFormat(Qt::PlainText);
        name->setAlignment(Qt::AlignHCenter);
        QFont font = name->font();
        font.setBold(true);
        name->setFont(font);
        auto *line = new QLabel(text("sidebar_placeholder_text"), m_view);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignHCenter);
        // Disabling the label only draws the line in the dimmed colour of the palette.
        line->setEnabled(false);
        layout->addWidget(picture);
        layout->addWidget(name);
        layout->addWidget(line);
        if (m_type == ProviderType::Files) {
            // Maps anywhere on disk: the open panel.
            auto *open = new QPushButton(text("action_open") + QChar(0x2026), m_view);
            open->setObjectName(QStringLiteral("sidebarOpenButton"));
            // The button is the connection's context, so the connection ends with it. The window
            // pointer is captured by value, which leaves the handler independent of this entry's
            // lifetime.
            QObject::connect(open, &QPushButton::clicked, open, [window = m_window] {
                window->router().sendAction(QStringLiteral("openDocument"));
            });
            layout->addWidget(open, 0, Qt::AlignHCenter);
        }
        // The stretch takes up the spare height and keeps the contents at the top of the pane.
        layout->addStretch(1);
    }

    MainEditorWindowController *m_window;
    std::optional<ProviderType> m_type;
    QString m_fallbackTitle;
    QIcon m_icon;
    QWidget *m_view = nullptr;
    std::unique_ptr<SidebarExplorer> m_explorer;
};

} // namespace

// The order of this list is the order of the entries, from Local at index 0 to Files at 6 and
// cloud set-up at 7. Moving one shifts the index of those after it.
SidebarEntries SidebarEntryFactory::makeSidebarEntries(MainEditorWindowController *window) {
    const auto cloud = windowImage(QStringLiteral("cloud_setup"));
    auto entry = [window](std::optional<ProviderType> type, const char *title, const QIcon &icon) {
        return std::make_shared<PlaceholderEntry>(window, type, text(title), icon);
    };
    return {entry(ProviderType::Local, "sidebar_local_store", windowImage(QStringLiteral("local_store"))),
            entry(ProviderType::Dropbox, "sidebar_dropbox", cloud),
            entry(ProviderType::GoogleDrive, "sidebar_google_drive", cloud),
            entry(ProviderType::OneDrive, "sidebar_onedrive", cloud),
            entry(ProviderType::Nextcloud, "sidebar_nextcloud", cloud),
            entry(ProviderType::Nutstore, "sidebar_nutstore", cloud),
            entry(ProviderType::Files, "sidebar_files", windowImage(QStringLiteral("files_folder"))),
            entry(std::nullopt, "clouds_setup", cloud)};
}

} // namespace quorvix
