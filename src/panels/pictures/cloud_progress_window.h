#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace quorvix {

// The small window shown while a picture is fetched from a cloud: a spinning
// indicator and "Downloading…", centred on the screen. The download's
// completion closes it.
class CloudProgressWindowController : public QWidget {
    Q_OBJECT
public:
    explicit CloudProgressWindowController(QWidget *parent = nullptr);

    void showWindow();
    // The windows open now (tests).
    static int openCount();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QProgressBar *m_indicator = nullptr;
    QLabel *m_label = nullptr;
};

} // namespace quorvix
