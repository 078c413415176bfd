// What the browser gives the host instead of the desktop's: a link opens in a new tab, and
// what the player must know is said on the page.
#pragma once

#include <string>

namespace host {

// Opens an http(s) address in a new tab cut off from this page (noopener); false for any
// other address (a store's market: link has no page in a browser).
bool openInNewTab(const std::string& url);

// A line for the player above the game (why the page cannot do what its address asks).
void showPageNote(const std::string& text);

}  // namespace host
