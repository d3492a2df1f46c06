// The reordering list view's drag events: what it asks of its list and what it answers the drag.
#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringListModel>

#include "window/kit/reordering_list_view.h"

using namespace quorvix;

namespace {

// A list that takes drops left of x = 50 on row 2 and records what the view showed and dropped.
class RecordingOwner : public ReorderingListView::Owner {
public:
    QMimeData *beginDrag(int) override { return nullptr; }
    void endDrag() override { ++ended; }
    bool takesDrag(const QMimeData *) const override { return true; }
    int validateDrop(const QPoint &point, const QObject *) const override { return point.x() < 50 ? 2 : -1; }
    // The point is recorded before the answer is worked out, so a refused drop also leaves a trace
    // and the tests can tell that it was handed on.
    bool acceptDrop(const QPoint &point, const QObject *source) override {
        dropped << point;
        return validateDrop(point, source) >= 0;
    }
    // A target of -1 means that no row is marked; the tests read it as the marker being hidden.
    void showDropTarget(const QPoint &point, int target) override { shown << qMakePair(point, target); }
    QPixmap dragPixmap(const QModelIndex &, qreal) const override { return QPixmap(); }

    int ended = 0;
    QList<QPoint> dropped;
    QList<QPair<QPoint, int>> shown;
};

// The view with its drag handlers in reach, as the drag machinery calls them.
class OpenReorderingListView : public ReorderingListView {
public:
    using ReorderingListView::ReorderingListView;
    using ReorderingListView::dragEnterEvent;
    using ReorderingListView::dragLeaveEvent;
    using ReorderingListView::dragMoveEvent;
    using ReorderingListView::dropEvent;
};

struct ReorderingViewFixture {
    ReorderingViewFixture() : view(&owner, 4) {
        model.setStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        view.setModel(&model);
        data.setData(QStringLiteral("application/x-test"), QByteArrayLiteral("x"));
    }

    // The order of the members matters. The owner and the model are built before the view that
    // points at them and destroyed after it. `data` belongs here too, since the drag events hold a
    // bare pointer to it.
    RecordingOwner owner;
    QStringListModel model;
    OpenReorderingListView view;
    QMimeData data;
};

} // namespace

TEST(ReorderingListView, MovesOverTheListShowWhereTheDropLandsAndAcceptOnlyWhereItIsTaken) {
    // x 10 is left of the owner's limit of 50 and gets row 2; x 80 is beyond it and gets -1.
    const struct {
        QPoint at;
        int target;
        bool accepted;
    } cases[] = {{{10, 10}, 2, true}, {{80, 10}, -1, false}};
    for (const auto &c : cases) {
        ReorderingViewFixture f;
        // Both actions are offered, so the check for MoveAction shows which one the view settles
        // on.
        QDragMoveEvent move(c.at, Qt::MoveAction | Qt::CopyAction, &f.data, Qt::LeftButton, Qt::NoModifier);
        f.view.dragMoveEvent(&move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        if (c.accepted)
            EXPECT_EQ(move.dropAction(), Qt::MoveAction);
        ASSERT_EQ(f.owner.shown.size(), 1);
        // A refused move is shown as well, with target -1, so a marker from an earlier position
        // does not stay behind.
        EXPECT_EQ(f.owner.shown.first(), qMakePair(c.at, c.target));
    }
}

TEST(ReorderingListView, ADropOrALeaveHidesTheTargetAndOnlyADropIsHandedOn) {
    for (const bool onTarget : {true, false}) {
        ReorderingViewFixture f;
        const QPoint at = onTarget ? QPoint(10, 10) : QPoint(80, 10);
        QDropEvent drop(QPointF(at), Qt::MoveAction, &f.data, Qt::LeftButton, Qt::NoModifier);
        f.view.dropEvent(&drop);
        // The event's answer follows acceptDrop(): taken at x 10, refused at x 80. In both cases
        // the owner hears of the drop once and the marker goes.
        EXPECT_EQ(drop.isAccepted(), onTarget);
        EXPECT_EQ(f.owner.dropped, QList<QPoint>{at});
        ASSERT_EQ(f.owner.shown.size(), 1);
        EXPECT_EQ(f.owner.shown.first().second, -1);
    }
    ReorderingViewFixture f;
    // A leave event carries no position, so just the target of what was shown is checked, not the
    // point.
    QDragLeaveEvent leave;
    f.view.dragLeaveEvent(&leave);
    EXPECT_TRUE(f.owner.dropped.isEmpty());
    ASSERT_EQ(f.owner.shown.size(), 1);
    EXPECT_EQ(f.owner.shown.first().second, -1);
}

TEST(ReorderingListView, ADragFromAnotherSourceIsNotTaken) {
    ReorderingViewFixture f;
    // An event made by hand has no running drag behind it, so its source is null and not this
    // view. The owner would take the data and the point, so the refusal comes from the view
    // itself.
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &f.data, Qt::LeftButton, Qt::NoModifier);
    f.view.dragEnterEvent(&enter);
    EXPECT_FALSE(enter.isAccepted());
}
