/*
 * Lets a window take file drops through an event filter. Drag events and the drop itself go
 * through the same openableFiles check, so the cursor promises only what the drop will accept. An
 * accepted drop hands its paths to the opener from the event loop, after the handler has returned.
 */
#include "app/window_file_drops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "app/menus/application_commands.h"
#include "app/qvr_document_controller.h"

namespace quorvix {

WindowFileDrops::WindowFileDrops(QWidget *window, Opener open) : QObject(window), m_open(std::move(open)) {}

// The window is the filter's parent and deletes it, so the caller need not keep the returned
// pointer.
WindowFileDrops *WindowFileDrops::install(QWidget *window, Opener open) {
    auto *drops = new WindowFileDrops(window, std::move(open));
    window->setAcceptDrops(true);
    window->installEventFilter(drops);
    return drops;
}

// All or nothing: one remote address, folder or unlisted extension rejects the whole drag.
// Suffixes are lower-cased first, so "Plan.PDF" is looked up as "pdf".
QStringList WindowFileDrops::openableFiles(const QMimeData *data) {
    if (!data || !data->hasUrls())
        return {};
    const QStringList extensions = ApplicationCommands::importFileExtensions();
    QStringList files;
    for (const QUrl &url : data->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (!url.isLocalFile() || !info.isFile() || !extensions.contains(info.suffix().toLower()))
            return {};
        files << info.absoluteFilePath();
    }
    return files;
}

bool WindowFileDrops::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (openableFiles(drag->mimeData()).isEmpty())
            return false;
        // Copy tells the drag source to keep its files; a move could let it remove them.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = openableFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Opening may ask questions: not while the drag source waits for its answer.
        QTimer::singleShot(0, this, [this, files] {
            for (const QString &file : files)
                m_open(file);
        });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace quorvix
