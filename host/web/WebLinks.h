// What the browser gives the host instead of the desktop's: a link opens in a new tab, and
// what the player must know is said on the page.
#pragma once

#include <string>

namespace host {

// Opens an http(s) address in a new tab cut off from this page (noopener); false for any
// other address (a store's market: link has no page in a browser).
bool openInNewTab(const std::string& url);

// Hands the text to the browser's clipboard: 1 when handed over, 0 where the page may not
// write it (no clipboard API, or a page not served from a secure origin), -1 outside a
// page (the tests under node). SDL's browser driver keeps copied text to itself, so in a
// page the desktop's clipboard call would say "copied" for nothing.
int copyToPageClipboard(const std::string& text);

// A line for the player above the game (why the page cannot do what its address asks).
void showPageNote(const std::string& text);

}  // namespace host
