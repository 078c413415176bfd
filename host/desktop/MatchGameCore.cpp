// The game's side of a match session, apart from the ENet link so the browser's links, which
// have no ENet, hand the game the same calls.
#include "game/bridge/HostEntryPoints.h"
#include "game/bridge/MessageCodes.h"
#include "host/desktop/DesktopHost.h"
#include "host/desktop/MatchLink.h"
#include "host/desktop/SnapshotTrace.h"

namespace host {

MatchSession::Core MatchLink::gameCore(const std::string& name) {
    MatchSession::Core core;
    core.receive = [](int code) { tc::host_entry::receive(code); };
    core.receiveDataII = [](int code, int value) { tc::host_entry::receiveDataII(code, value); };
    core.receiveChar = [](int code, const char* text) { tc::host_entry::receiveChar(code, text); };
    core.receiveBytes = [](const unsigned char* bytes, std::size_t length) {
        if (length >= 4) traceSnapshot("received", bytes);
        tc::host_entry::receiveDataByteArray(tc::msg::out::kSnapshot, bytes, length);
    };
    core.gameStart = [] { tc::host_entry::gameStart(); };
    std::string cardName = wire::cardName(name);
    core.ownCard = [cardName] {
        std::string country = DesktopHost::countryOfLocale(DesktopHost::localeName());
        if (!wire::isValidCountry(country)) country = "none";
        return wire::PlayerCard{cardName, country, tc::host_entry::getWinCount(),
                                tc::host_entry::getLoseCount()};
    };
    return core;
}

}  // namespace host
