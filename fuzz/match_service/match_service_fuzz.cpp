// libFuzzer target for what clients can send the match service. The input is a run of
// events for six clients of two addresses, each a selector byte and, for packets, a length
// byte and that many bytes (or a well-formed packet picked by the selector, so the fuzzer
// gets past the pairing): packets go through the service's decoder, referee and relay.
// Checks that everything the service sends decodes, that a client hears at most one
// verdict, and that nothing reaches a client in no match but the service's own messages.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/common/FuzzSupport.h"
#include "host/desktop/ServiceWire.h"
#include "server/EmbeddedDirectory.h"
#include "server/Service.h"

using namespace matchd;
namespace svc = host::service;
namespace wire = host::wire;
using tcfuzz::check;

namespace {

constexpr int kClients = 6;

struct Seen {
    bool open = true;
    bool paired = false;
    int verdicts = 0;
};

std::vector<std::uint8_t> wellFormed(std::uint8_t pick) {
    switch (pick % 9) {
        case 0: {
            svc::Message m;
            m.type = svc::Type::Hello;
            m.hello.pairing = svc::Pairing::Quick;
            return svc::encode(m);
        }
        case 1:
            return wire::encode({wire::Type::Invite, {"A", "KR", 1, 2}, {}, 0});
        case 2:
            return wire::encode({wire::Type::Accept, {"B", "US", 0, 0}, {}, 0});
        case 3:
            return wire::encode({wire::Type::Ready, {}, {}, 0});
        case 4:
            return wire::encode({wire::Type::Snapshot, {}, {pick, 0, 0, pick}, 0});
        case 5:
            return wire::encode({wire::Type::Rounds, {}, {}, 1 + (pick >> 4) % 3});
        case 6:
            return wire::encode({wire::Type::AllCleared, {}, {}, 0});
        case 7:
            return wire::encode({wire::Type::Leave, {}, {}, 0});
        default: {
            svc::Message m;
            m.type = svc::Type::Hello;
            m.hello.pairing = svc::Pairing::NewRoom;
            return svc::encode(m);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EmbeddedDirectory directory;
    Limits limits;
    Service service(limits, directory, nullptr, "f", nullptr);
    Seen seen[kClients];
    ClientId ids[kClients] = {};
    for (int i = 0; i < kClients; ++i) {
        Seen* s = &seen[i];
        ids[i] = service.connect(
            i < 3 ? "10.0.0.1" : "10.0.0.2",
            [s](const std::uint8_t* bytes, std::size_t n) {
                check(s->open, "nothing is sent after the connection is closed");
                auto p = svc::decodeAny(bytes, n);
                check(p.has_value(), "everything the service sends decodes");
                if (auto* m = std::get_if<svc::Message>(&*p)) {
                    if (m->type == svc::Type::Paired) s->paired = true;
                    if (m->type == svc::Type::Verdict) {
                        check(s->paired, "a verdict only for a match");
                        check(++s->verdicts == 1, "one verdict per client");
                    }
                } else {
                    auto& w = std::get<wire::Message>(*p);
                    check(w.type == wire::Type::Ping || s->paired,
                          "match messages only reach a paired client");
                }
            },
            [s] { s->open = false; });
        check(ids[i] != 0, "a few clients are admitted");
    }
    std::size_t at = 0;
    while (at < size) {
        std::uint8_t selector = data[at++];
        int who = (selector >> 5) % kClients;
        switch (selector & 3) {
            case 0: {  // raw bytes
                if (at >= size) return 0;
                std::size_t length = data[at++];
                if (length > size - at) length = size - at;
                std::vector<std::uint8_t> packet(data + at, data + at + length);
                at += length;
                service.receive(ids[who], packet.data(), packet.size());
                break;
            }
            case 1:
            case 2: {
                std::uint8_t pick = at < size ? data[at++] : 0;
                std::vector<std::uint8_t> packet = wellFormed(pick);
                service.receive(ids[who], packet.data(), packet.size());
                break;
            }
            default:
                if (selector & 4)
                    service.disconnected(ids[who]);
                else
                    service.tick();
                break;
        }
    }
    return 0;
}
