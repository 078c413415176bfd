// The typed value store: small long, int, float and bool values under integer ids, kept in
// memory and written to four binary files of the writable folder. The player's progress is
// its only user; it knows nothing of what the ids mean.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tc {

class DataSaveManager {
public:
    // The store the game uses, over the engine's writable folder.
    static DataSaveManager* Instance();

    // A store over another folder (tools, tests); empty means the engine's writable folder.
    explicit DataSaveManager(std::string folder = {});

    static constexpr const char* kLongFile = "longData.dat";
    static constexpr const char* kIntFile = "intData.dat";
    static constexpr const char* kFloatFile = "floatData.dat";
    static constexpr const char* kBoolFile = "boolData.dat";

    // Reads the four files into the maps. Missing files change nothing; a damaged or cut
    // file gives the entries before the damage; ids already in memory keep their values.
    void load();
    // Rewrites the file of every non-empty map, each replaced atomically so that a crash
    // leaves the old or the new file whole. False when a file could not be written (its old
    // contents then stay on disk).
    bool flush();

    void saveLong(int id, std::int64_t value) { longs_[id] = value; }
    void saveInt(int id, int value) { ints_[id] = value; }
    void saveFloat(int id, float value) { floats_[id] = value; }
    void saveBool(int id, bool value) { bools_[id] = value ? 1 : 0; }

    std::int64_t getLong(int id, std::int64_t fallback) const;
    int getInt(int id, int fallback) const;
    float getFloat(int id, float fallback) const;
    bool getBool(int id, bool fallback) const;

    // The bytes a flush writes for each map, and their parsing (used by load).
    std::vector<std::uint8_t> encodeLongs() const;
    std::vector<std::uint8_t> encodeInts() const;
    std::vector<std::uint8_t> encodeFloats() const;
    std::vector<std::uint8_t> encodeBools() const;
    void decodeLongs(const std::vector<std::uint8_t>& bytes);
    void decodeInts(const std::vector<std::uint8_t>& bytes);
    void decodeFloats(const std::vector<std::uint8_t>& bytes);
    void decodeBools(const std::vector<std::uint8_t>& bytes);

    std::string pathOf(const char* fileName) const;

private:
    bool writeFile(const char* fileName, const std::vector<std::uint8_t>& bytes) const;

    std::string folder_;
    std::map<std::int32_t, std::int64_t> longs_;
    std::map<std::int32_t, std::int32_t> ints_;
    std::map<std::int32_t, float> floats_;
    // Bytes as read, so a file's odd non-zero bool bytes are written back unchanged.
    std::map<std::int32_t, std::uint8_t> bools_;
};

}  // namespace tc
