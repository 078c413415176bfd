// The screen work the host's calls ask for (Adapter::gameStart and Adapter::showInvitePopup
// say what each does). The entry points reach the Adapter, but the work is built here: only
// the app knows every screen it may open or cover. The launch hands both to the Adapter.
#pragma once

namespace tc::host_work {

void startMatch();
void showInvitation();

}  // namespace tc::host_work
