#include "game/persist/DataSaveManager.h"

#include <bit>
#include <type_traits>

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
    auto bits = std::bit_cast<Bits<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

template <class T>
T getLE(const std::uint8_t* p) {
    Bits<T> bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<Bits<T>>(Bits<T>{p[i]} << (8 * i));
    return std::bit_cast<T>(bits);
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

}  // namespace

DataSaveManager* DataSaveManager::Instance() {
    static DataSaveManager* instance = new DataSaveManager();
    return instance;
}

DataSaveManager::DataSaveManager(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_.push_back('/');
}

std::string DataSaveManager::pathOf(const char* fileName) const {
    std::string folder =
        folder_.empty() ? eng::FileUtils::getInstance()->getWritablePath() : folder_;
    return folder + fileName;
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

void DataSaveManager::load() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    auto read = [&](const char* name, auto decoder) {
        bool ok = false;
        std::vector<std::uint8_t> bytes = files->getDataFromFile(pathOf(name), &ok);
        if (ok) (this->*decoder)(bytes);
    };
    read(kLongFile, &DataSaveManager::decodeLongs);
    read(kIntFile, &DataSaveManager::decodeInts);
    read(kFloatFile, &DataSaveManager::decodeFloats);
    read(kBoolFile, &DataSaveManager::decodeBools);
}

bool DataSaveManager::writeFile(const char* fileName,
                                const std::vector<std::uint8_t>& bytes) const {
    return eng::FileUtils::writeFileAtomically(pathOf(fileName), bytes.data(), bytes.size());
}

bool DataSaveManager::flush() {
    // An empty map leaves its file alone: never written, truncated or removed.
    bool ok = true;
    if (!longs_.empty()) ok = writeFile(kLongFile, encodeLongs()) && ok;
    if (!ints_.empty()) ok = writeFile(kIntFile, encodeInts()) && ok;
    if (!floats_.empty()) ok = writeFile(kFloatFile, encodeFloats()) && ok;
    if (!bools_.empty()) ok = writeFile(kBoolFile, encodeBools()) && ok;
    return ok;
}

}  // namespace tc
