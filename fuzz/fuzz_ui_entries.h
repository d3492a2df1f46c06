#pragma once

// The fuzz targets of the user interface libraries: the canvas's drops and the
// application's hand-over messages. Their programs run under a widgets
// application (setUpWidgetsProcess).
#include "fuzz/fuzz_entries.h"

namespace quorvix::fuzz {

// setUpProcess() with a widgets application.
void setUpWidgetsProcess();

// Dragged data dropped on a canvas: the first byte chooses the types offered (HTML, a URI list,
// a PNG picture, plain text), whether the drop lands on a topic and which item of the picture
// menu is taken; the rest holds their contents, separated by NUL bytes.
int dropOnCanvas(const std::uint8_t *data, std::size_t size);
// A message of a later start as the running application reads it from its socket, and the
// launch request it makes.
int readHandOverMessage(const std::uint8_t *data, std::size_t size);

// The targets of this library; null for an unknown name.
const FuzzTarget *uiFuzzTargets(std::size_t *count);

} // namespace quorvix::fuzz
