#pragma once

// The navigation record an explorer of a drive known by ids makes of a file
// picked for a link, checked the same way for each drive.
#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "explorers/cloud/cloud_id_drive_explorer.h"

namespace quorvix::test {

struct PickedFileCase {
    const char *name;
    int mode;             // the explorer's mode
    QString selection;    // what the picker answers
    bool recorded;        // a navigation record is made
};

// For each case: an explorer made in the case's mode (`make`) shows the
// folder at the top of `stack` with one never-cached map `id`, "Fresh.qvrx",
// selected, and is told the picker answers the case's selection; the drive's
// `index` then holds a navigation record of the map in that folder, or none.
template <class MakeExplorer, class Index>
void expectPickedFileRecords(const std::vector<PickedFileCase> &cases, MakeExplorer make, Index *index,
                             const QStringList &stack, const QString &id) {
    for (const PickedFileCase &c : cases) {
        SCOPED_TRACE(c.name);
        index->setNavigationItem(nullptr);
        CloudIdDriveExplorer *explorer = make(c.mode);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !explorer->listerBusy(); }, 30000));
        explorer->setPathStack(stack);
        auto row = std::make_shared<FileListItem>(FileListItemType::MindMap);
        row->setPath(id);
        row->setFileName(QStringLiteral("Fresh.qvrx"));
        explorer->adapter()->assignItems({row});
        explorer->tableView()->selectionModel()->setCurrentIndex(
            explorer->adapter()->index(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        explorer->willReturnSelectedItem(c.selection);
        const auto record = index->getNavigationInfo(id);
        ASSERT_EQ(record != nullptr, c.recorded);
        if (record) {
            EXPECT_EQ(record->name(), QStringLiteral("Fresh.qvrx"));
            EXPECT_EQ(record->parentId(), stack.last());
            EXPECT_FALSE(index->get(id)) << "never stored in the index";
        }
    }
}

} // namespace quorvix::test
