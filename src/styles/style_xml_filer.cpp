/*
 * Keeps the installed filer as a plain pointer, null until set, never deleted here.
 */
#include "styles/style_xml_filer.h"

namespace quorvix {

namespace {
StyleXmlFiler *g_filer = nullptr;
} // namespace

StyleXmlFiler *StyleXmlFiler::instance() {
    return g_filer;
}

void StyleXmlFiler::setInstance(StyleXmlFiler *filer) {
    g_filer = filer;
}

} // namespace quorvix
