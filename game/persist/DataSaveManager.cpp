#include "game/persist/DataSaveManager.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "core/ProcessSingleton.h"
#include "engine/asset/FileUtils.h"

namespace tc {

namespace {

// The files hold the device's own order, little-endian on every target we ship; values are
// put together byte by byte so the layout does not depend on the build machine.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint8_t>>;

template <class T>
void putLE(std::vector<std::uint8_t>& out, T value) {
    Bits<T> bits;
    std::memcpy(&bits, &value, sizeof(T));  // std::bit_cast is missing from older libc++
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

template <class T>
T getLE(const std::uint8_t* p) {
    Bits<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<Bits<T>>(Bits<T>{p[i]} << (8 * i));
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

template <class Map>
std::vector<std::uint8_t> encode(const Map& map) {
    using Value = typename Map::mapped_type;
    std::vector<std::uint8_t> out;
    out.reserve(8 + map.size() * (4 + sizeof(Value)));
    putLE<std::uint64_t>(out, map.size());
    for (const auto& [id, value] : map) {
        putLE<std::int32_t>(out, id);
        putLE<Value>(out, value);
    }
    return out;
}

// Reads whole records only, never more than the file holds, whatever its count says; an id
// seen before (in memory or earlier in the file) keeps its first value.
template <class Map>
void decode(Map& map, const std::vector<std::uint8_t>& bytes) {
    using Value = typename Map::mapped_type;
    constexpr std::size_t kRecord = 4 + sizeof(Value);
    if (bytes.size() < 8) return;
    std::uint64_t count = getLE<std::uint64_t>(bytes.data());
    std::uint64_t whole = (bytes.size() - 8) / kRecord;
    if (count > whole) count = whole;
    const std::uint8_t* p = bytes.data() + 8;
    for (std::uint64_t i = 0; i < count; ++i, p += kRecord)
        map.try_emplace(getLE<std::int32_t>(p), getLE<Value>(p + 4));
}

constexpr const char* kNames[] = {DataSaveManager::kLongFile, DataSaveManager::kIntFile,
                                  DataSaveManager::kFloatFile, DataSaveManager::kBoolFile};
constexpr std::size_t kRecordSize[] = {12, 8, 8, 5};

// A file the store wrote has exactly the records its count names; anything else was cut or
// damaged and is worth keeping for a person to look at.
bool isWhole(std::size_t file, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 8) return false;
    std::uint64_t records = (bytes.size() - 8) / kRecordSize[file];
    return (bytes.size() - 8) % kRecordSize[file] == 0 &&
           getLE<std::uint64_t>(bytes.data()) == records;
}

// Value files hold a few dozen records, the commit record a few short lines.
constexpr std::size_t kMaxFileBytes = 1u << 20;
constexpr std::size_t kMaxCommitBytes = 64u << 10;

// Keeps a file too big to read under the name a damaged file's copy gets.
bool setAside(const std::string& path) {
    std::error_code ec;
    std::filesystem::rename(path, path + ".damaged", ec);
    return !ec;
}

std::string stagedName(const std::string& path, std::uint64_t generation) {
    return path + ".g" + std::to_string(generation);
}

enum class Presence { Missing, Present, Unknown };

// Present also for a dangling link or a folder in the file's place: something is there that
// a save must not replace unread.
Presence presenceOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
    if (st.type() == std::filesystem::file_type::not_found) return Presence::Missing;
    return ec ? Presence::Unknown : Presence::Present;
}

// The record: "generation N" on the first line, then the name of each file it wrote.
std::string commitText(std::uint64_t generation, const std::array<bool, 4>& files) {
    std::string text = "generation " + std::to_string(generation) + "\n";
    for (std::size_t k = 0; k < files.size(); ++k)
        if (files[k]) text += std::string(kNames[k]) + "\n";
    return text;
}

bool parseCommit(const std::vector<std::uint8_t>& bytes, std::uint64_t& generation,
                 std::array<bool, 4>& files) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    constexpr std::string_view kHead = "generation ";
    if (text.substr(0, kHead.size()) != kHead) return false;
    text.remove_prefix(kHead.size());
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), generation);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    files = {};
    while (!text.empty()) {
        if (text.front() != '\n') return false;
        text.remove_prefix(1);
        std::size_t next = text.find('\n');
        std::string_view name = text.substr(0, next);
        if (name.empty()) return next == std::string_view::npos;
        bool known = false;
        for (std::size_t k = 0; k < files.size(); ++k)
            if (name == kNames[k]) files[k] = known = true;
        if (!known) return false;
        text.remove_prefix(name.size());
    }
    return true;
}

}  // namespace

DataSaveManager* DataSaveManager::Instance() {
    return singleton::Slot<DataSaveManager>::get([] { return new DataSaveManager(); });
}

DataSaveManager::DataSaveManager(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_.push_back('/');
}

std::string DataSaveManager::folder() const {
    return folder_.empty() ? eng::FileUtils::getInstance()->getWritablePath() : folder_;
}

std::string DataSaveManager::pathOf(const char* fileName) const {
    return folder() + fileName;
}

std::int64_t DataSaveManager::getLong(int id, std::int64_t fallback) const {
    auto it = longs_.find(id);
    return it == longs_.end() ? fallback : it->second;
}

int DataSaveManager::getInt(int id, int fallback) const {
    auto it = ints_.find(id);
    return it == ints_.end() ? fallback : it->second;
}

float DataSaveManager::getFloat(int id, float fallback) const {
    auto it = floats_.find(id);
    return it == floats_.end() ? fallback : it->second;
}

bool DataSaveManager::getBool(int id, bool fallback) const {
    auto it = bools_.find(id);
    return it == bools_.end() ? fallback : it->second != 0;
}

std::vector<std::uint8_t> DataSaveManager::encodeLongs() const {
    return encode(longs_);
}
std::vector<std::uint8_t> DataSaveManager::encodeInts() const {
    return encode(ints_);
}
std::vector<std::uint8_t> DataSaveManager::encodeFloats() const {
    return encode(floats_);
}
std::vector<std::uint8_t> DataSaveManager::encodeBools() const {
    return encode(bools_);
}
void DataSaveManager::decodeLongs(const std::vector<std::uint8_t>& b) {
    decode(longs_, b);
}
void DataSaveManager::decodeInts(const std::vector<std::uint8_t>& b) {
    decode(ints_, b);
}
void DataSaveManager::decodeFloats(const std::vector<std::uint8_t>& b) {
    decode(floats_, b);
}
void DataSaveManager::decodeBools(const std::vector<std::uint8_t>& b) {
    decode(bools_, b);
}

bool DataSaveManager::isEmpty(std::size_t file) const {
    switch (file) {
        case 0:
            return longs_.empty();
        case 1:
            return ints_.empty();
        case 2:
            return floats_.empty();
        default:
            return bools_.empty();
    }
}

std::vector<std::uint8_t> DataSaveManager::encodeFile(std::size_t file) const {
    switch (file) {
        case 0:
            return encodeLongs();
        case 1:
            return encodeInts();
        case 2:
            return encodeFloats();
        default:
            return encodeBools();
    }
}

void DataSaveManager::decodeFile(std::size_t file, const std::vector<std::uint8_t>& bytes) {
    switch (file) {
        case 0:
            return decodeLongs(bytes);
        case 1:
            return decodeInts(bytes);
        case 2:
            return decodeFloats(bytes);
        default:
            return decodeBools(bytes);
    }
}

void DataSaveManager::settle() {
    const std::string dir = folder();
    if (settled_ && dir == settledFolder_) return;
    settled_ = true;
    settledFolder_ = dir;
    commit_ = {};
    commitUnreadable_ = false;
    unreadable_ = {};
    readFrom_ = {};

    const std::string record = dir + kCommitFile;
    if (presenceOf(record) != Presence::Missing) {
        std::vector<std::uint8_t> bytes;
        eng::FileUtils::ReadStatus status =
            eng::FileUtils::readFile(record, kMaxCommitBytes, bytes);
        if (status == eng::FileUtils::ReadStatus::tooLarge && setAside(record)) {
            // Damaged past reading; the record is taken as absent, as a damaged one is.
        } else if (status != eng::FileUtils::ReadStatus::ok) {
            // Without the record we cannot tell a finished save from a half-done one: leave
            // everything as it is.
            commitUnreadable_ = true;
            return;
        } else if (!parseCommit(bytes, commit_.generation, commit_.files)) {
            eng::FileUtils::writeFileAtomically(record + ".damaged", bytes.data(), bytes.size());
            commit_ = {};
        }
    }

    // A committed generation is finished: its files that are still beside their targets
    // were cut off before their rename.
    std::error_code ec;
    for (std::size_t k = 0; k < kFiles; ++k) {
        if (!commit_.files[k]) continue;
        std::string path = dir + kNames[k];
        std::string staged = stagedName(path, commit_.generation);
        if (presenceOf(staged) != Presence::Present) continue;
        std::filesystem::rename(staged, path, ec);
        if (ec) readFrom_[k] = staged;
    }

    // Whatever else lies beside the four files was written by a save that never committed
    // (or by the writes' own temporary files): it is not part of any saved state.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto startsWith = [&](const std::string& prefix) {
            return name.compare(0, prefix.size(), prefix) == 0;
        };
        bool leftover = startsWith(std::string(kCommitFile) + ".tmp");
        for (std::size_t k = 0; k < kFiles; ++k) {
            std::string base = kNames[k];
            leftover = leftover || ((startsWith(base + ".g") || startsWith(base + ".tmp")) &&
                                    dir + name != readFrom_[k]);
        }
        std::error_code ignored;
        if (leftover) std::filesystem::remove(it->path(), ignored);
    }
}

bool DataSaveManager::load() {
    settle();
    bool ok = !commitUnreadable_;
    for (std::size_t k = 0; k < kFiles; ++k) {
        const std::string path = readFrom_[k].empty() ? pathOf(kNames[k]) : readFrom_[k];
        Presence presence = presenceOf(path);
        if (presence == Presence::Missing) continue;
        bool read = false;
        std::vector<std::uint8_t> bytes;
        if (presence == Presence::Present) {
            eng::FileUtils::ReadStatus status =
                eng::FileUtils::readFile(path, kMaxFileBytes, bytes);
            // Far bigger than any store we write: damaged, and too big to copy, so the file
            // itself is moved aside and the map starts empty.
            if (status == eng::FileUtils::ReadStatus::tooLarge && setAside(path)) continue;
            read = status == eng::FileUtils::ReadStatus::ok;
        }
        // Still there, and perhaps the only copy of the player's progress: keep it.
        if (!read) {
            unreadable_[k] = true;
            ok = false;
            continue;
        }
        // The next flush drops what could not be read; keep the original beside it so a
        // person can still recover it. Without that copy the file stays as it is.
        if (!isWhole(k, bytes) &&
            !eng::FileUtils::writeFileAtomically(path + ".damaged", bytes.data(), bytes.size())) {
            unreadable_[k] = true;
            ok = false;
        }
        decodeFile(k, bytes);
    }
    return ok;
}

bool DataSaveManager::flush() {
    settle();
    if (commitUnreadable_) return false;
    const std::string dir = folder();
    Commit next;
    next.generation = commit_.generation + 1;
    bool ok = true;

    // 1. Every file beside its target, each whole and on disk. An empty map leaves its file
    // alone: never written, truncated or removed.
    auto discard = [&] {
        for (std::size_t k = 0; k < kFiles; ++k) {
            std::error_code ignored;
            if (next.files[k])
                std::filesystem::remove(stagedName(dir + kNames[k], next.generation), ignored);
        }
    };
    for (std::size_t k = 0; k < kFiles; ++k) {
        if (isEmpty(k)) continue;
        if (unreadable_[k]) {
            ok = false;
            continue;
        }
        std::vector<std::uint8_t> bytes = encodeFile(k);
        next.files[k] = true;
        // Their names are made durable by the one folder sync of the commit below.
        if (!eng::FileUtils::writeFileAtomically(stagedName(dir + kNames[k], next.generation),
                                                 bytes.data(), bytes.size(), false)) {
            discard();
            return false;
        }
    }

    // 2. The commit: from here on a load finishes this generation.
    if (!eng::FileUtils::writeFileAtomically(dir + kCommitFile,
                                             commitText(next.generation, next.files))) {
        discard();
        return false;
    }
    commit_ = next;

    // 3. Into place. A rename that fails leaves its file beside, where the next load finds it.
    for (std::size_t k = 0; k < kFiles; ++k) {
        if (!next.files[k]) continue;
        std::error_code ec;
        std::filesystem::rename(stagedName(dir + kNames[k], next.generation), dir + kNames[k], ec);
        if (ec) ok = false;
    }
    return ok;
}

}  // namespace tc
