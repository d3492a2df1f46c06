/*
 * Builds a small mind map with known dates, checkboxes and texts, and captures the notifications
 * an export shows, so tests can compare both with fixed values. The map reports to a stub document
 * that supplies an undo manager and never counts as edited. The recorder attaches itself to the
 * global feedback centre for as long as it lives, so a test creates it before the action whose
 * messages it wants to check.
 */
#pragma once

// A map with dated and checkbox topics, and a recorder of the editor
// notifications, for the calendar and contact tests.
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "platform/undo_manager.h"

#include <QDateTime>
#include <QList>

namespace quorvix::test {

// Records the transient notifications of the feedback centre while it lives.
class NotificationRecorder : public FeedbackProgressDelegate {
public:
    // A copy of the item's values at the moment it was shown, so a later change to the item does
    // not alter the record.
    struct Shown {
        QString title;
        QString message;
        quint64 state;
    };
    QList<Shown> shown;

    // The centre is given one delegate, and the destructor sets it to null without restoring an
    // earlier one, so recorders must not overlap.
    NotificationRecorder() { FeedbackCenter::feedbackCenter().setDelegate(this); }
    ~NotificationRecorder() override { FeedbackCenter::feedbackCenter().setDelegate(nullptr); }
    // Progress reports are ignored; only notifications are recorded.
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
        shown.append({item->title(), item->message(), item->state()});
    }
};

// The least a map needs from its document: changes are not counted, while undo works through a
// real UndoManager that tests can reach.
class UndoDocument : public MindMapDocument {
public:
    UndoManager undo;
    void updateChangeCount(ChangeKind) override {}
    bool isDocumentEdited() const override { return false; }
    UndoManager *undoManager() override { return &undo; }
};

// "Plans" -> "Trip, Rome; May" (dated 2024-05-06, checked checkbox)
//              -> "Pack\nbags" (dated 2024-05-03, progress 40)
//                   -> "Passport" (dated 2024-05-01, roll-up progress)
//         -> "Budget" (no date, progress 100)
// "Ideas" (second central theme, dated 2024-06-01)
struct CalendarMap {
    // Must stand before the map, which takes its address: members are built in this order and
    // destroyed in reverse, so the document outlives the map.
    UndoDocument document;
    MindMap map{&document};
    MindMapNode *plans = nullptr, *trip = nullptr, *pack = nullptr, *passport = nullptr, *budget = nullptr,
                *ideas = nullptr;

    // Midnight in local time, the form in which these topics hold a day without a time.
    static QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

    // Parents are added before their children, since addNode() takes the parent; a null parent
    // makes a central theme. In all, four topics have a date, and three have a checkbox of their
    // own that can become a reminder.
    CalendarMap() {
        map.newMindMap(QString(), false);
        plans = map.addNode(nullptr, QPointF(0, 0));
        plans->setText(QStringLiteral("Plans"), TextFormatPlain);
        trip = map.addNode(plans, QPointF(200, 0));
        trip->setText(QStringLiteral("Trip, Rome; May"), TextFormatPlain);
        trip->setDate(day(2024, 5, 6));
        trip->setCheckboxMode(CheckboxCheck);
        // A ticked checkbox is a progress of 100.
        trip->setProgress(100);
        pack = map.addNode(trip, QPointF(400, 0));
        pack->setText(QStringLiteral("Pack\nbags"), TextFormatPlain);
        pack->setDate(day(2024, 5, 3));
        pack->setCheckboxMode(CheckboxProgress);
        pack->setProgress(40);
        passport = map.addNode(pack, QPointF(600, 0));
        // Written in Markdown so that tests can tell whether an export uses the plain text
        // "Passport" or the markup.
        passport->setText(QStringLiteral("**Passport**"), TextFormatMarkdown);
        passport->setDate(day(2024, 5, 1));
        // No progress is set here, since this mode takes it from subtopics.
        passport->setCheckboxMode(CheckboxRollUpProgress);
        budget = map.addNode(plans, QPointF(200, 100));
        budget->setText(QStringLiteral("Budget"), TextFormatPlain);
        budget->setCheckboxMode(CheckboxProgress);
        budget->setProgress(100);
        ideas = map.addNode(nullptr, QPointF(900, 900));
        ideas->setText(QStringLiteral("Ideas"), TextFormatPlain);
        ideas->setDate(day(2024, 6, 1));
    }
};

} // namespace quorvix::test
