/*
 * Drives the two places where the widgets program takes in data from other programs: a drop on the
 * map canvas and a message handed over to a running instance. A drop is rebuilt from flag bits and
 * zero-separated parts, then offered to a real viewer and drop handler, with a stored choice
 * answering any menu. setUpWidgetsProcess() has to run first, because the viewer is a widget and
 * needs a QApplication.
 */
#include "fuzz/fuzz_ui_entries.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMimeData>

#include <memory>

#include "app/quorvix_application.h"
#include "app/single_instance.h"
#include "canvas/mind_map_drop_handler.h"
#include "canvas/mind_map_viewer.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"

namespace quorvix::fuzz {

namespace {

// The picture menu's items that finish without asking the user anything.
const char *const pictureChoices[] = {"action_add_image_in_topic", "action_add_image",
                                      "image_drop_handler_add_as_icon", "action_add_topic_with_image",
                                      "hyperlink_link_local_file"};

// A small map shown in a viewer, with one topic to drop on. Members are destroyed in reverse
// order, so the viewer, which owns the drop handler, goes before the map it shows.
struct Canvas {
    Canvas() {
        // Replaces the null store given at construction, so that dropped pictures have a folder to
        // be kept in.
        map.setImageStore(
            std::make_shared<CustomImageStore>(workFolderPath() + QStringLiteral("/drop-pictures")));
        map.newMindMap(QString(), true);
        map.setEnabled(true);
        MindMapNode *theme = map.centralThemes().first().get();
        topic = map.addNode(theme, QPointF(200, 0));
        topic->setText(QStringLiteral("Target"), TextFormatPlain);
        map.validateElementStates();
        viewer.resize(800, 600);
        viewer.setMindMap(&map);
        viewer.setPosition(QPointF(-400, -300));
        auto handler = std::make_unique<MindMapDropHandler>(&viewer);
        // Stands in for showing the menu, which would wait for a user. The choice is looked up
        // when the menu arrives, so it may be set after construction; a menu without that action
        // is dismissed with nothing chosen. The presenter owns the menu and deletes it.
        handler->setMenuPresenter([this](QMenu *menu, const QPoint &) {
            if (QAction *chosen = menu->findChild<QAction *>(QString::fromLatin1(choice)))
                chosen->trigger();
            delete menu;
        });
        // The plain pointer is taken before the move, which empties the unique_ptr. It stays
        // usable while the viewer keeps this handler.
        drops = handler.get();
        viewer.setDropHandler(std::move(handler));
    }
    // Detaches the map while both objects are still whole, before the members are destroyed.
    ~Canvas() { viewer.setMindMap(nullptr); }

    MindMap map{nullptr, CustomImageStore::nullImageStore()};
    MindMapViewer viewer;
    MindMapDropHandler *drops = nullptr;
    MindMapNode *topic = nullptr;
    const char *choice = pictureChoices[0];
};

QApplication *makeWidgetsApplication(int &argc, char **argv) {
    return new QApplication(argc, argv);
}

} // namespace

void setUpWidgetsProcess() {
    // The lambda is needed for its return type: a function returning QApplication * does not
    // convert to the factory's pointer type, though the object pointer does.
    setUpProcess(
        [](int &argc, char **argv) -> QCoreApplication * { return makeWidgetsApplication(argc, argv); });
}

int dropOnCanvas(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    // Bits 0 to 3 choose the formats, bit 4 the place and bits 5 to 7 the menu item. With 0x09 and
    // the parts "a" and "b", the HTML is "a" and the plain text "b".
    const std::uint8_t flags = data[0];
    QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split('\0');
    // Parts are used up in the order of the checks below. When they run out, a chosen format is
    // still offered, with empty data.
    const auto next = [&parts]() { return parts.isEmpty() ? QByteArray() : parts.takeFirst(); };
    QMimeData dragged;
    if (flags & 0x01)
        dragged.setData(QStringLiteral("text/html"), next());
    if (flags & 0x02)
        dragged.setData(QStringLiteral("text/uri-list"), next());
    if (flags & 0x04)
        dragged.setData(QStringLiteral("image/png"), next());
    if (flags & 0x08)
        dragged.setData(QStringLiteral("text/plain"), next());
    Canvas canvas;
    // The three bits give 0 to 7 and wrap around the five choices: 0xC0 gives 6, which becomes 1,
    // "action_add_image".
    canvas.choice = pictureChoices[(flags >> 5) % (sizeof pictureChoices / sizeof *pictureChoices)];
    const QPointF point =
        canvas.viewer.mapToViewSpace(flags & 0x10 ? canvas.topic->location() : QPointF(-300, 200));
    // The handler is asked first, as during a drag, and the drop follows only if it accepts.
    if (canvas.drops->dragOperation(&dragged, point) != Qt::IgnoreAction)
        canvas.drops->performDragOperation(&dragged, point);
    canvas.map.validateElementStates();
    return 0;
}

// Only a complete message is parsed as a launch request; for any other state, decoding is the
// whole test.
int readHandOverMessage(const std::uint8_t *data, std::size_t size) {
    QStringList arguments;
    qint64 length = 0;
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    if (SingleInstance::decodeMessage(received, &arguments, &length) ==
        SingleInstance::MessageState::Complete)
        (void)LaunchRequest::fromArguments(arguments, QDir::rootPath());
    return 0;
}

// This table is separate from fuzzTargets(), so fuzzTargetNamed() does not find these names.
const FuzzTarget *uiFuzzTargets(std::size_t *count) {
    static const FuzzTarget targets[] = {
        {"canvas_drop", &dropOnCanvas},
        {"hand_over_message", &readHandOverMessage},
    };
    *count = sizeof(targets) / sizeof(targets[0]);
    return targets;
}

} // namespace quorvix::fuzz
