// libFuzzer target for what a peer on the network can send the desktop match host. The
// input is a run of events, each a selector byte and, for packets, a length byte and that
// many bytes: packets go through the decoder and into a match session, and the other
// selectors are the game's own messages and the clock. Checks that whatever reaches the
// game is within its fields (names of valid UTF-8 that fit, short country codes, rounds 1
// to 3, whole 4-byte snapshots, counts not negative), that a decoded packet encodes back to
// the same bytes, and that the session only starts a match from a card it was given.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/common/FuzzSupport.h"
#include "host/desktop/MatchSession.h"
#include "host/desktop/MatchWire.h"

using namespace host;
using tcfuzz::check;

namespace {

MatchSession::Core checkingCore(bool& named) {
    MatchSession::Core core;
    core.receive = [](int code) {
        check(code == 2 || code == 4 || code == 7, "only 2, 4 and 7 reach the game as codes");
    };
    core.receiveDataII = [](int code, int value) {
        if (code == 9)
            check(value >= 1 && value <= 3, "rounds in 1..3");
        else
            check((code == 26 || code == 27) && value >= 0, "counts not negative");
    };
    core.receiveChar = [&named](int code, const char* text) {
        std::size_t n = std::strlen(text);
        if (code == 24) named = true;
        if (code == 25) {
            check(wire::isValidCountry(text), "country of letters and digits, 1 to 4");
        } else {
            check(code == 18 || code == 24, "only names and countries as texts");
            check(n <= wire::kMaxNameBytes && wire::isValidName(text), "name fits and is UTF-8");
        }
    };
    core.receiveBytes = [](const unsigned char*, std::size_t length) {
        check(length == 4, "whole snapshots only");
    };
    core.gameStart = [&named] { check(named, "a match starts only after the opponent's name"); };
    core.ownCard = [] { return wire::PlayerCard{"Me", "KR", 1, 2}; };
    return core;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool named = false;
    MatchSession::Role role =
        size && (data[0] & 1) ? MatchSession::Role::Connecting : MatchSession::Role::Listening;
    MatchSession session(role, checkingCore(named), [](const wire::Message& m) {
        check(!wire::encode(m).empty(), "the session sends only what the other side accepts");
    });
    double now = 0;
    session.peerConnected(now);
    session.gameCanAsk();
    std::size_t at = size ? 1 : 0;
    while (at < size) {
        std::uint8_t selector = data[at++];
        switch (selector % 8) {
            case 0:
            case 1:
            case 2: {
                if (at >= size) return 0;
                std::size_t length = data[at++];
                if (length > size - at) length = size - at;
                // Exactly the bytes of the packet, so a read past them is caught.
                std::string packet(reinterpret_cast<const char*>(data + at), length);
                packet.shrink_to_fit();
                at += length;
                auto bytes = reinterpret_cast<const std::uint8_t*>(packet.data());
                if (auto m = wire::decode(bytes, packet.size())) {
                    std::vector<std::uint8_t> again = wire::encode(*m);
                    check(again.size() == packet.size() &&
                              std::memcmp(again.data(), bytes, again.size()) == 0,
                          "a decoded packet encodes back to its bytes");
                    session.fromPeer(*m, now);
                }
                break;
            }
            case 3: {
                static const int kCodes[] = {3, 4, 7, 19, 22, 6, 9, 45};
                session.fromGame(kCodes[(selector >> 3) % 8]);
                break;
            }
            case 4:
                session.fromGameRounds(int(selector >> 3) - 8);
                break;
            case 5:
                session.fromGameSnapshot({selector, 0, 0, selector});
                break;
            case 6:
                now += (selector >> 3) * 0.1;
                session.tick(now);
                break;
            default:
                session.peerGone();
                break;
        }
    }
    return 0;
}
