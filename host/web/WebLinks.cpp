#include "host/web/WebLinks.h"

#include <emscripten.h>

#include "host/desktop/DesktopHost.h"

namespace host {

namespace {

EM_JS(void, tc_open_tab, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });

}  // namespace

bool openInNewTab(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    if (!DesktopHost::isOpenableUrl(url)) return false;
    tc_open_tab(url.c_str());
    return true;
}

}  // namespace host
