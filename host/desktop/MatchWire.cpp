/*
 * Turns match messages into packets and back, applying one set of checks in both directions.
 * encode() validates a card or round count before writing it and returns an empty vector when it
 * fails; decode() checks sizes before it reads and contents once they are copied. Names go through
 * characterLength() one character at a time, both when they are judged and when cardName() repairs
 * one. Nothing is kept between calls.
 */
#include "host/desktop/MatchWire.h"

#include "core/Utf8.h"

namespace host::wire {

namespace {

// Length of the well-formed UTF-8 character at `s[i]`, or 0.
std::size_t characterLength(std::string_view s, std::size_t i) {
    char32_t cp = 0;
    int len = tc::utf8::decodeOne(s, i, cp);
    // Zero stands for malformed bytes and for control characters alike. isValidName() rejects the
    // name on it; cardName() steps over it.
    if (len == 0) return 0;
    // Control characters have no business in a name on a label.
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return 0;
    return std::size_t(len);
}

// Most significant byte first: 258 goes out as 00 00 01 02. The shifts work on the unsigned copy.
void putCount(std::vector<std::uint8_t>& out, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(u >> shift));
}

// Byte by byte: GCC 12 misreads a range insert into a small vector as an overflow.
void putText(std::vector<std::uint8_t>& out, const std::string& text) {
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// The caller guarantees four readable bytes. Each is widened before its shift, since a byte
// promoted to int could reach the sign bit at 24. FF FF FF FF comes back as -1, which
// isValidCard() then rejects.
std::int32_t getCount(const std::uint8_t* p) {
    std::uint32_t u = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                      (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    return static_cast<std::int32_t>(u);
}

bool isValidCard(const PlayerCard& card) {
    return isValidName(card.name) && isValidCountry(card.country) && card.wins >= 0 &&
           card.losses >= 0;
}

}  // namespace

bool isValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t len = characterLength(name, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

bool isValidCountry(std::string_view country) {
    if (country.empty() || country.size() > kMaxCountryBytes) return false;
    for (char c : country) {
        // Explicit ranges do not depend on the locale, and bytes of multi-byte characters fall
        // outside all three.
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

std::string cardName(std::string_view wanted) {
    std::string out;
    for (std::size_t i = 0; i < wanted.size();) {
        std::size_t len = characterLength(wanted, i);
        if (len == 0) {
            // One byte at a time, so the next well-formed character is found wherever it starts.
            // The control character C2 85 takes two steps: first C2, then 85, which is malformed
            // alone.
            ++i;
            continue;
        }
        // Stops instead of skipping, so no later, shorter character slips in after one that was
        // cut. With 126 bytes used, a three-byte character ends the name even if an ASCII letter
        // follows.
        if (out.size() + len > kMaxNameBytes) break;
        out.append(wanted.substr(i, len));
        i += len;
    }
    return out.empty() ? "Player" : out;
}

std::vector<std::uint8_t> encode(const Message& message) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(message.type), kProtocolVersion};
    switch (message.type) {
        case Type::Invite:
        case Type::Accept:
            if (!isValidCard(message.player)) return {};
            // Both lengths fit in one byte because isValidCard() has just limited them to 127 and
            // 4.
            out.push_back(std::uint8_t(message.player.name.size()));
            putText(out, message.player.name);
            out.push_back(std::uint8_t(message.player.country.size()));
            putText(out, message.player.country);
            putCount(out, message.player.wins);
            putCount(out, message.player.losses);
            break;
        case Type::Snapshot:
            out.insert(out.end(), message.snapshot.begin(), message.snapshot.end());
            break;
        case Type::Rounds:
            if (message.rounds < 1 || message.rounds > kMaxRounds) return {};
            out.push_back(std::uint8_t(message.rounds));
            break;
        case Type::Ready:
        case Type::AllCleared:
        case Type::Leave:
        case Type::Rematch:
        case Type::Ping:
            break;
        default:
            return {};
    }
    return out;
}

std::optional<Message> decode(const std::uint8_t* data, std::size_t size) {
    // The size test stands before the read of data[1], so a one-byte packet is never read past its
    // end.
    if (!data || size < 2 || size > kMaxPacketBytes || data[1] != kProtocolVersion)
        return std::nullopt;
    Message m;
    // Any byte may be cast, as Type has a fixed underlying type; values without a name end in the
    // default case.
    m.type = static_cast<Type>(data[0]);
    const std::uint8_t* p = data + 2;
    std::size_t left = size - 2;
    switch (m.type) {
        case Type::Invite:
        case Type::Accept: {
            // The first test makes sure the length byte exists before the second reads it.
            if (left < 1 || left < 1u + p[0]) return std::nullopt;
            std::size_t nameLength = p[0];
            m.player.name.assign(reinterpret_cast<const char*>(p + 1), nameLength);
            p += 1 + nameLength;
            left -= 1 + nameLength;
            if (left < 1) return std::nullopt;
            std::size_t countryLength = p[0];
            // Must match exactly: the length byte, the country and two four-byte counts. This
            // rejects trailing bytes and keeps both getCount() reads inside the packet. For a
            // two-letter country, 11 bytes must be left.
            if (left != 1 + countryLength + 8) return std::nullopt;
            m.player.country.assign(reinterpret_cast<const char*>(p + 1), countryLength);
            p += 1 + countryLength;
            m.player.wins = getCount(p);
            m.player.losses = getCount(p + 4);
            if (!isValidCard(m.player)) return std::nullopt;
            break;
        }
        case Type::Snapshot:
            if (left != 4) return std::nullopt;
            for (int i = 0; i < 4; ++i) m.snapshot[i] = p[i];
            break;
        case Type::Rounds:
            if (left != 1 || p[0] < 1 || p[0] > kMaxRounds) return std::nullopt;
            m.rounds = p[0];
            break;
        case Type::Ready:
        case Type::AllCleared:
        case Type::Leave:
        case Type::Rematch:
        case Type::Ping:
            if (left != 0) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    return m;
}

}  // namespace host::wire
