// The messages between a player's program and the match service, beside the match messages
// of MatchWire that the service relays. One packet is one ENet packet or one binary
// WebSocket message, laid out as MatchWire's: [type][protocol version][payload]. Every
// packet is decoded strictly (known type, exact size, fields in range) on both ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/desktop/MatchWire.h"

namespace host::service {

enum class Type : std::uint8_t {
    Hello = 20,     // client: how it wants to be paired (first packet, once)
    Waiting = 21,   // service: in the quick-match queue
    RoomCode = 22,  // service: the new room's code, to be passed to the other player
    Paired = 23,    // service: an opponent is found; this side's part in the invitation
    Verdict = 24,   // service: the referee's decision
    Refused = 25,   // service: why it closes the connection
};

enum class Pairing : std::uint8_t { Quick = 1, NewRoom = 2, JoinRoom = 3 };
enum class Role : std::uint8_t { Inviter = 1, Invited = 2 };
enum class Outcome : std::uint8_t { Won = 1, Lost = 2, NoResult = 3 };
enum class Refusal : std::uint8_t {
    BadVersion = 1,    // another protocol version
    NoSuchRoom = 2,    // the code names no open room
    TooManyTries = 3,  // too many wrong room codes from this address
    Busy = 4,          // limits reached (connections, message rate)
    BadMessage = 5,    // a packet that does not decode or does not fit the moment
    Idle = 6,          // nothing heard for too long
};

// Room codes: 8 characters of an alphabet without the look-alikes 0/O, 1/I/L.
inline constexpr std::string_view kRoomAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kRoomCodeLength = 8;
bool isValidRoomCode(std::string_view code);
// A code typed by a person: spaces and dashes dropped, letters made upper case; empty when
// what is left is not a valid code.
std::string normalRoomCode(std::string_view typed);

struct Hello {
    Pairing pairing = Pairing::Quick;
    std::int32_t networkVersion = 0;  // only players of the same network version meet
    std::string room;                 // JoinRoom only
    bool operator==(const Hello&) const = default;
};

struct Message {
    Type type = Type::Waiting;
    Hello hello;                            // Hello
    std::string room;                       // RoomCode
    Role role = Role::Inviter;              // Paired
    Outcome outcome = Outcome::NoResult;    // Verdict
    Refusal refusal = Refusal::BadMessage;  // Refused
    bool operator==(const Message&) const = default;
};

inline constexpr std::size_t kMaxPacketBytes =
    wire::kMaxPacketBytes > 2 + 1 + 4 + 1 + kRoomCodeLength ? wire::kMaxPacketBytes
                                                            : 2 + 1 + 4 + 1 + kRoomCodeLength;

// Empty for a message that would not decode.
std::vector<std::uint8_t> encode(const Message& message);
std::optional<Message> decode(const std::uint8_t* data, std::size_t size);

// Any packet either end may see: a service message or a match message, decoded strictly.
using Packet = std::variant<Message, wire::Message>;
std::optional<Packet> decodeAny(const std::uint8_t* data, std::size_t size);

// Room codes from the kernel's random source, never from a seeded generator. Empty if the
// source fails.
std::string newRoomCode();

}  // namespace host::service
