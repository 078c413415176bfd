/*
 * Turns the service's messages into bytes and back, and makes and checks room codes. The field
 * rules live in encode: decode reads the fields, then encodes its result again and accepts the
 * packet only if that gives the same size. decodeAny looks at the first byte to choose between
 * this decoder and the match protocol's. Failure is reported as an empty vector, string or
 * optional, and nothing is remembered between calls.
 */
#include "host/desktop/ServiceWire.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>

namespace host::service {

namespace {

bool isRoomCharacter(char c) {
    return kRoomAlphabet.find(c) != std::string_view::npos;
}

// Reads four bytes, highest first, the reverse of the loop in encode: 00 00 01 02 gives 258 and FF
// FF FF FF gives -1. The shifts are done unsigned so that a high first byte does not shift into a
// sign bit.
std::int32_t getCount(const std::uint8_t* p) {
    std::uint32_t u = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                      (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    return static_cast<std::int32_t>(u);
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// from what it has. After false the buffer may be partly filled and must not be used.
bool fillRandom(std::uint8_t* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::getrandom(into + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += std::size_t(n);
    }
    return true;
}

}  // namespace

// The alphabet has upper case only, so "abcd2345" fails here; typed text has to go through
// normalRoomCode first.
bool isValidRoomCode(std::string_view code) {
    if (code.size() != kRoomCodeLength) return false;
    for (char c : code)
        if (!isRoomCharacter(c)) return false;
    return true;
}

// "abcd-2345" becomes "ABCD2345", while "ab0d-2345" gives an empty string because 0 is not in the
// alphabet.
std::string normalRoomCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        // toupper is undefined for negative values, which a plain char of non-ASCII text can have,
        // hence the cast.
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Gives up at the ninth character, so a long pasted text is neither read to its end nor
        // collected.
        if (code.size() > kRoomCodeLength) return {};
    }
    return isValidRoomCode(code) ? code : std::string();
}

std::string newRoomCode() {
    const std::size_t n = kRoomAlphabet.size();
    // Bytes at or above the last whole multiple of the alphabet are thrown away, so every
    // character is equally likely.
    const unsigned limit = 256 - 256 % n;
    std::string code;
    while (code.size() < kRoomCodeLength) {
        std::uint8_t bytes[16];
        if (!fillRandom(bytes, sizeof bytes)) return {};
        for (std::uint8_t b : bytes) {
            // With 31 characters the limit is 248: byte 247 gives 247 % 31 = 30, the last
            // character, and 248 to 255 are skipped. Otherwise the first eight characters would
            // have nine byte values each and the rest eight. The 16 bytes of one draw suffice
            // unless more than eight are skipped.
            if (b >= limit || code.size() == kRoomCodeLength) continue;
            code += kRoomAlphabet[b % n];
        }
    }
    return code;
}

std::vector<std::uint8_t> encode(const Message& message) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(message.type), wire::kProtocolVersion};
    switch (message.type) {
        case Type::Hello: {
            const Hello& h = message.hello;
            bool join = h.pairing == Pairing::JoinRoom;
            if (h.pairing != Pairing::Quick && h.pairing != Pairing::NewRoom && !join) return {};
            // A room must be present exactly when joining: a quick match with a room is refused,
            // and so is a join without a valid one.
            if (join != !h.room.empty() || (join && !isValidRoomCode(h.room))) return {};
            out.push_back(static_cast<std::uint8_t>(h.pairing));
            auto u = static_cast<std::uint32_t>(h.networkVersion);
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(u >> shift));
            // One byte is enough, since the check above leaves only lengths 0 and 8.
            out.push_back(std::uint8_t(h.room.size()));
            out.insert(out.end(), h.room.begin(), h.room.end());
            break;
        }
        case Type::RoomCode:
            if (!isValidRoomCode(message.room)) return {};
            out.insert(out.end(), message.room.begin(), message.room.end());
            break;
        case Type::Paired:
            if (message.role != Role::Inviter && message.role != Role::Invited) return {};
            out.push_back(static_cast<std::uint8_t>(message.role));
            break;
        case Type::Verdict:
            // A range check, which works because the enumerators are consecutive; an outcome added
            // at the end needs the upper bound moved, here for both directions.
            if (message.outcome < Outcome::Won || message.outcome > Outcome::NoResult) return {};
            out.push_back(static_cast<std::uint8_t>(message.outcome));
            break;
        case Type::Refused:
            if (message.refusal < Refusal::BadVersion || message.refusal > Refusal::Idle) return {};
            out.push_back(static_cast<std::uint8_t>(message.refusal));
            break;
        case Type::Waiting:
            break;
        default:
            return {};
    }
    return out;
}

std::optional<Message> decode(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 2 || size > kMaxPacketBytes || data[1] != wire::kProtocolVersion)
        return std::nullopt;
    Message m;
    // The cast accepts any byte; an unknown type ends in the default branch below.
    m.type = static_cast<Type>(data[0]);
    const std::uint8_t* p = data + 2;
    std::size_t left = size - 2;
    switch (m.type) {
        case Type::Hello: {
            // Six bytes are fixed: one for the pairing, four for the version, one for the room's
            // length. A join is thus 2 + 6 + 8 = 16 bytes in all.
            if (left < 6) return std::nullopt;
            m.hello.pairing = static_cast<Pairing>(p[0]);
            m.hello.networkVersion = getCount(p + 1);
            std::size_t roomLength = p[5];
            if (left != 6 + roomLength) return std::nullopt;
            m.hello.room.assign(reinterpret_cast<const char*>(p + 6), roomLength);
            break;
        }
        case Type::RoomCode:
            // Takes whatever length is left; the encode check at the end refuses anything but a
            // valid code.
            m.room.assign(reinterpret_cast<const char*>(p), left);
            break;
        case Type::Paired:
            if (left != 1) return std::nullopt;
            m.role = static_cast<Role>(p[0]);
            break;
        case Type::Verdict:
            if (left != 1) return std::nullopt;
            m.outcome = static_cast<Outcome>(p[0]);
            break;
        case Type::Refused:
            if (left != 1) return std::nullopt;
            m.refusal = static_cast<Refusal>(p[0]);
            break;
        case Type::Waiting:
            if (left != 0) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    // The same rules as the sender's: what would not encode does not decode.
    if (encode(m).size() != size) return std::nullopt;
    return m;
}

std::optional<Packet> decodeAny(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 1) return std::nullopt;
    // Relies on the match protocol's types staying below Hello (20). A service packet that fails
    // to decode is not tried as a match message.
    if (data[0] >= static_cast<std::uint8_t>(Type::Hello)) {
        if (auto m = decode(data, size)) return Packet(*m);
        return std::nullopt;
    }
    if (auto m = wire::decode(data, size)) return Packet(*m);
    return std::nullopt;
}

}  // namespace host::service
