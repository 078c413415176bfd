/*
 * Passes UTF-8 text to small JavaScript functions that open a tab, write the clipboard or call the
 * page's tcNote.
 */
#include "host/web/WebLinks.h"

#include <emscripten.h>

#include "host/desktop/DesktopHost.h"

namespace host {

namespace {

EM_JS(void, tc_open_tab, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });
// 1 means the write was started: it finishes later, and the empty catch swallows a refusal.
EM_JS(int, tc_copy_text, (const char* text), {
    if (!globalThis.window) return -1;
    if (!window.isSecureContext || !navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function(){});
    return 1;
});
EM_JS(void, tc_page_note, (const char* text), { Module.tcNote(UTF8ToString(text)); });

}  // namespace

bool openInNewTab(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    if (!DesktopHost::isOpenableUrl(url)) return false;
    tc_open_tab(url.c_str());
    return true;
}

int copyToPageClipboard(const std::string& text) {
    return tc_copy_text(text.c_str());
}

void showPageNote(const std::string& text) {
    tc_page_note(text.c_str());
}

}  // namespace host
