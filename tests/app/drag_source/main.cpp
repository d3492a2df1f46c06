// A drag from another program, for the window-level checks: shows a small
// window at X,Y and starts a drag as soon as it is pressed, then prints how
// the drag ended ("result=ignore|copy|move|link") and quits. "dragging" is
// printed once the drag is about to run, so that a script moves the pointer
// only then.
//
//   quorvix_drag_source X Y uri-list FILE   the file as text/uri-list, with its path as text
//   quorvix_drag_source X Y type MIME DATA  DATA under the type MIME
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSourceWindow : public QWidget {
public:
    explicit DragSourceWindow(QStringList arguments) : m_arguments(std::move(arguments)) {
        setWindowTitle(QStringLiteral("Drag source"));
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton || m_started)
            return;
        m_started = true;
        auto *data = new QMimeData;
        if (m_arguments.value(0) == QLatin1String("uri-list")) {
            data->setUrls({QUrl::fromLocalFile(m_arguments.value(1))});
            data->setText(m_arguments.value(1));
        } else {
            data->setData(m_arguments.value(1), m_arguments.value(2).toUtf8());
        }
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        std::printf("dragging\n");
        std::fflush(stdout);
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        const char *name = result == Qt::CopyAction   ? "copy"
                           : result == Qt::MoveAction ? "move"
                           : result == Qt::LinkAction ? "link"
                                                      : "ignore";
        std::printf("result=%s\n", name);
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QStringList m_arguments;
    bool m_started = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() < 4)
        return 2;
    DragSourceWindow window(arguments.mid(2));
    window.setGeometry(arguments[0].toInt(), arguments[1].toInt(), 120, 80);
    window.show();
    return app.exec();
}
