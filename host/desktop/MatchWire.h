// The messages two desktop hosts exchange over the network during a match, and their exact
// byte layout. Every packet from the network goes through decode(), which accepts only a
// well-formed message of a known type with its exact size, names of valid UTF-8 without
// control characters that fit the game's field, country codes of letters and digits, and
// counts and rounds in range; anything else is dropped before it can reach the game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::wire {

// Packet: [type][protocol version][payload]. Counts are big-endian.
inline constexpr std::uint8_t kProtocolVersion = 1;

enum class Type : std::uint8_t {
    Invite = 1,      // the inviter's card: "play with me"
    Accept = 2,      // the invited player's card: yes
    Ready = 3,       // this side's versus screen is ready (the game's 7)
    Snapshot = 4,    // 4 board bytes (the game's 6)
    Rounds = 5,      // rounds cleared, 1 to 3 (the game's 9)
    AllCleared = 6,  // this side cleared all three rounds (the game's 4)
    Leave = 7,       // this side left the match (the game's 22)
    Rematch = 8,     // this side asks for a rematch (the game's 3)
    Ping = 9,        // still here; sent while nothing else is
};

// What one side tells the other about its player.
struct PlayerCard {
    std::string name;     // 1 to 127 bytes of UTF-8
    std::string country;  // 1 to 4 letters or digits ("KR", "none")
    std::int32_t wins = 0;
    std::int32_t losses = 0;
    bool operator==(const PlayerCard&) const = default;
};

struct Message {
    Type type = Type::Ping;
    PlayerCard player;                       // Invite, Accept
    std::array<std::uint8_t, 4> snapshot{};  // Snapshot
    std::int32_t rounds = 0;                 // Rounds
    bool operator==(const Message&) const = default;
};

inline constexpr std::size_t kMaxNameBytes = 127;
inline constexpr std::size_t kMaxCountryBytes = 4;
inline constexpr int kMaxRounds = 3;
// The longest packet: a card with the longest name and country.
inline constexpr std::size_t kMaxPacketBytes = 2 + 1 + kMaxNameBytes + 1 + kMaxCountryBytes + 8;

bool isValidName(std::string_view name);
bool isValidCountry(std::string_view country);

// Empty for a message that would not decode (a card that breaks the rules above, rounds
// out of range): the sender checks with the same rules as the receiver.
std::vector<std::uint8_t> encode(const Message& message);
std::optional<Message> decode(const std::uint8_t* data, std::size_t size);

// A name fit for a card: cut to whole characters within the field, control characters and
// malformed bytes dropped, "Player" when nothing is left.
std::string cardName(std::string_view wanted);

}  // namespace host::wire
