#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quorvix {

// Starts one of the desktop's helper commands (xdg-open, xdg-email) without waiting for it.
// When it cannot be started, or ends with an error (the helpers answer a failure by their exit
// status, often only after the desktop's program behind them gave up), `failed` is called on the
// calling thread's event loop with the reason; nothing is called when it succeeds. Answers
// whether the command was started; a command that could not be started is reported through the
// answer only.
bool startDesktopCommand(const QString &program, const QStringList &arguments,
                         std::function<void(const QString &reason)> failed);

} // namespace quorvix
