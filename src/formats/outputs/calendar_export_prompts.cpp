/*
 * Keeps the one installed prompts pointer, which is not owned here and is null until setInstance
 * is called.
 */
#include "formats/outputs/calendar_export_prompts.h"

namespace quorvix {

namespace {
CalendarExportPrompts *installedPrompts = nullptr;
} // namespace

void CalendarExportPrompts::setInstance(CalendarExportPrompts *prompts) {
    installedPrompts = prompts;
}

CalendarExportPrompts *CalendarExportPrompts::instance() {
    return installedPrompts;
}

} // namespace quorvix
