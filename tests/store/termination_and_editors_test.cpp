/*
 * Runs a termination process and the static editor registry against recording doubles that turn
 * callbacks into strings, so that a test can compare the whole sequence of calls. The process
 * reports to a delegate set from outside. The registry hands out plain pointers to editors that
 * live on the test's stack, so each editor has to be unregistered before its test returns.
 */
#include <gtest/gtest.h>

#include "store/editor_interfaces.h"
#include "store/termination_process.h"
#include "store_test_doubles.h"

using namespace quorvix;
using quorvix::test::FakeProvider;
using quorvix::test::RecordingEditor;

namespace {

struct RecordingProcessDelegate : TerminationProcessDelegate {
    // The text is read back from the process, so the new action must already be stored when the
    // delegate is told.
    void terminationProcessActionChanged(TerminationProcess *p) override {
        events << QStringLiteral("action:") + p->action();
    }
    void terminationProcessCompleted(TerminationProcess *) override { events << QStringLiteral("completed"); }
    QStringList events;
};

} // namespace

TEST(TerminationProcess, TellsItsDelegateOfNewActionsAndOneCompletion) {
    TerminationProcess process(QStringLiteral("Uploading"), QImage());
    EXPECT_EQ(process.action(), QStringLiteral(""));
    EXPECT_FALSE(process.completed());
    process.setAction(QStringLiteral("before a delegate")); // tells nobody
    RecordingProcessDelegate delegate;
    process.setDelegate(&delegate);

    const QString file = QStringLiteral("plan.qvrx");
    process.setAction(file);
    process.setAction(process.action()); // the very same text
    // Appending gives this string a buffer of its own, so it equals the stored action in its
    // characters but not in identity.
    QString equalCopy = QStringLiteral("plan");
    equalCopy += QStringLiteral(".qvrx");
    process.setAction(equalCopy); // equal, but a new text
    process.setCompleted();
    process.setCompleted();
    EXPECT_TRUE(process.completed());
    // Three calls to setAction leave two action events: passing back the process's own text is
    // silent, while the equal copy is reported. The second setCompleted adds nothing.
    EXPECT_EQ(delegate.events,
              QStringList({QStringLiteral("action:plan.qvrx"), QStringLiteral("action:plan.qvrx"),
                           QStringLiteral("completed")}));
}

TEST(EditorInterfaces, BroadcastsReachEveryEditorInRegistrationOrder) {
    RecordingEditor main(QStringLiteral("EditorDocument_1")),
        assistant(QStringLiteral("EditorDocument_2"), true);
    EditorInterfaces::registerEditor(&main);
    EditorInterfaces::registerEditor(&assistant);
    EditorInterfaces::registerEditor(&main); // once only
    EXPECT_EQ(EditorInterfaces::getEditorInterfaces(), QList<EditorInterface *>({&main, &assistant}));

    FakeProvider provider, other;
    auto shownTwice = provider.createStorage(QStringLiteral("map"));
    auto sameIdElsewhere = other.createStorage(QStringLiteral("map"));
    main.storage = shownTwice.get();
    assistant.storage = shownTwice.get();
    // Of these three calls one leaves an event in each editor; a null provider or an empty id
    // closes nothing.
    EditorInterfaces::closeInAllEditors(&provider, QStringLiteral("map"));
    EditorInterfaces::closeInAllEditors(nullptr, QStringLiteral("map"));
    EditorInterfaces::closeInAllEditors(&provider, QString());
    EditorInterfaces::mindMapDeleted(&provider, QStringLiteral("gone"));
    EditorInterfaces::mindMapRenamed(&provider, QStringLiteral("old"), QStringLiteral("new"));
    EditorInterfaces::removeProviderEntries(&other);
    const QStringList expected = {QStringLiteral("open:null:"), QStringLiteral("deleted:Dropbox:gone"),
                                  QStringLiteral("renamed:Dropbox:old:new"),
                                  QStringLiteral("forget:Dropbox")};
    EXPECT_EQ(main.events, expected);
    EXPECT_EQ(assistant.events, expected);

    EditorInterfaces::unregisterEditor(&main);
    // With the first editor gone, the next in registration order takes over as main editor.
    EXPECT_EQ(EditorInterfaces::mainEditorInterface(), &assistant);
    EditorInterfaces::unregisterEditor(&assistant);
    EXPECT_TRUE(EditorInterfaces::getEditorInterfaces().isEmpty());
}
