#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorvix {

// One folder an explorer hands to the bar: its caption and the id to
// navigate to (null for an entry that leads nowhere).
struct BreadcrumbBarPathItem {
    QString caption;
    QString path;

    static BreadcrumbBarPathItem pathItemWithCaption(const QString &caption, const QString &path) {
        return {caption, path};
    }
    bool operator==(const BreadcrumbBarPathItem &other) const = default;
};
using BreadcrumbBarPathItems = QList<BreadcrumbBarPathItem>;

// One drawn button of the bar.
struct BreadcrumbBarButton {
    enum Kind : int { Root = 0, BackArrow = 1, Last = 2, Path = 3 };

    double textWidth = 0;
    double width = 0;
    Kind kind = Path;
    QString caption;
    QString path;
};

// Told where the user wants to go.
class BreadcrumbBarListener {
public:
    virtual ~BreadcrumbBarListener() = default;
    virtual void navigateToBreadcrumbPath(const QString &path) = 0;
};

// The path bar above a cloud explorer's list: flat buttons drawn by the bar
// itself (a root button with the provider's picture, one button per folder
// down to the folder shown) and, when they do not fit, a back arrow in front
// whose menu lists the folders that had to be hidden. A press, dragged or
// not, navigates to the button under the point where it is released; Escape
// cancels the press. A disabled bar takes no clicks and draws its buttons
// unfilled. Captions come from the cloud and are drawn as plain text.
class BreadcrumbBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double RootButtonWidth = 26;
    static constexpr double BackArrowButtonWidth = 10;
    static constexpr double MinimumButtonWidth = 16;

    explicit BreadcrumbBar(QWidget *parent = nullptr);
    ~BreadcrumbBar() override;

    void setRootPath(const QString &path) { m_rootButton.path = path; }
    QString rootPath() const { return m_rootButton.path; }
    // Titles the root's entry of the back-arrow menu (the button shows only the picture).
    void setRootCaption(const QString &caption) { m_rootButton.caption = caption; }
    QString rootCaption() const { return m_rootButton.caption; }
    void setRootImage(const QImage &image);
    const QImage &rootImage() const { return m_rootImage; }

    // Replaces the path buttons (an empty list for none).
    void setPathItems(const BreadcrumbBarPathItems &items);
    // "/Maps/Work/" gives Maps (path "/Maps/") and Work (path "/Maps/Work/").
    static BreadcrumbBarPathItems relativePathToPathItems(const QString &path);

    double measureWidth(const QString &text) const { return measureTextSize(text).width(); }
    QSizeF measureTextSize(const QString &text) const;
    double textHeight() const { return m_textHeight; }

    // Which buttons fit: the root and the outer folders go first, then the
    // back arrow is put in front. Runs on every resize.
    void updateVisibleButtons();
    const QList<BreadcrumbBarButton> &pathButtons() const { return m_pathButtons; }
    const QList<BreadcrumbBarButton> &visibleButtons() const { return m_visibleButtons; }
    // The index in visibleButtons() of the button under the point; -1 past the last one.
    int visibleButtonIndexAt(const QPointF &point) const;
    // Where a visible button is drawn.
    QRectF visibleButtonRect(int index) const;

    BreadcrumbBarListener *navigationListener() const { return m_listener; }
    void setNavigationListener(BreadcrumbBarListener *listener) { m_listener = listener; }

    bool isPressed() const { return m_mouseDown; }
    // Ends a press without navigating.
    void cancelOperation();

    // The back-arrow menu, new each time: the hidden folders nearest first,
    // then the root with its picture; each entry's data is its path.
    QMenu *makeBackArrowMenu();
    // Pops that menu up under the bar; it stays reachable until it closes.
    void invokeBackArrowMenu();
    QMenu *backArrowMenu() const { return m_backArrowMenu; }
    void backArrowItemClicked(const QString &path);

    QColor buttonColor() const { return m_buttonColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }
    QColor pressedButtonColor() const { return m_pressedButtonColor; }
    QColor buttonFrameColor() const { return m_buttonFrameColor; }
    void setButtonColor(const QColor &color) { m_buttonColor = color; update(); }
    void setButtonTextColor(const QColor &color) { m_buttonTextColor = color; update(); }
    void setPressedButtonColor(const QColor &color) { m_pressedButtonColor = color; update(); }
    void setButtonFrameColor(const QColor &color) { m_buttonFrameColor = color; update(); }

    QSize sizeHint() const override;

signals:
    // Every navigation the bar asks for (also sent to the listener).
    void navigationRequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateColors();
    void updateFont();
    void navigate(const QString &path);
    bool rtl() const { return layoutDirection() == Qt::RightToLeft; }

    QList<BreadcrumbBarButton> m_pathButtons;
    QList<BreadcrumbBarButton> m_visibleButtons;
    BreadcrumbBarButton m_rootButton;
    BreadcrumbBarButton m_backArrowButton;
    QFont m_font;
    double m_textHeight = 0;
    bool m_mouseDown = false;
    QPointF m_mousePoint;
    QImage m_rootImage;
    QImage m_arrowImage;
    QImage m_backArrowImage;
    BreadcrumbBarListener *m_listener = nullptr;
    QColor m_buttonColor;
    QColor m_buttonTextColor;
    QColor m_pressedButtonColor;
    QColor m_buttonFrameColor;
    QPointer<QMenu> m_backArrowMenu;
    bool m_updatingColors = false;
    // How many buttons (the root first) the last fit left out.
    qsizetype m_droppedButtons = 0;
};

} // namespace quorvix
