#pragma once

// The test shell's part for the flat file lists (the Files tab and the cloud
// explorers): their rows in the window report, and an in-memory cloud shown
// in the sidebar when QUORVIX_SHELL_FAKE_CLOUD is set.
#include <QStringList>

class QMainWindow;

namespace quorvix::test {

// Registers the in-memory cloud as the explorer of the first cloud's sidebar
// entry. Only the test shell calls it, and only behind its switch.
void installShellFakeCloud();

// Appends the window's lines for the sidebar's buttons, the flat file lists
// that show, the breadcrumb bar and the in-memory cloud's recorded calls.
void reportFileLists(QStringList &lines, QMainWindow *window);

} // namespace quorvix::test
