#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace quorvix {

// Files dropped on an editor window where nothing inside it takes them (the
// canvas without a map, the status line) open as if the desktop had handed
// them over: map files open, outlines and PDFs are imported. Only local files
// of the kinds the application reads are taken.
class WindowFileDrops : public QObject {
public:
    using Opener = std::function<void(const QString &path)>;

    // Lets the window take such drops and gives each dropped file to `open`,
    // after the drop has ended.
    static WindowFileDrops *install(QWidget *window, Opener open);
    // The local files of a drag that the application opens; empty when the
    // drag carries anything else.
    static QStringList openableFiles(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowFileDrops(QWidget *window, Opener open);
    Opener m_open;
};

} // namespace quorvix
