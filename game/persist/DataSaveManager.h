// The typed value store: small long, int, float and bool values under integer ids, kept in
// memory and written to four binary files of the writable folder. The player's progress is
// its only user; it knows nothing of what the ids mean.
//
// A save touches four files, and a crash between two of them must not leave the hint count
// of one save beside the hint time of the next. So a flush first writes every file beside its
// target under the name "<file>.g<generation>", each flushed to disk, then commits them all
// at once by replacing a small record, "storeCommit.txt", that names the generation and its
// files, and only then renames them over the four files. A load finishes a committed
// generation whose renames were cut short and throws away files of one that never committed.
// The four files keep their plain layout, so anything that reads them as they are still can.
#pragma once

#include <array>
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
    static constexpr const char* kCommitFile = "storeCommit.txt";

    // Reads the four files into the maps, by their exact paths. Missing files change nothing;
    // a damaged or cut file gives the entries before the damage and is copied beside itself
    // as "<file>.damaged" first; ids already in memory keep their values. A file that is
    // there but cannot be read is never written over by this store (its map is left out of
    // every flush); load then reports false.
    bool load();
    // Writes the file of every non-empty map, all four as one change (see above). False when
    // the change could not be made in full: a file that could not be read at load, or a
    // write that failed (nothing of this flush is then kept, the last save stays whole).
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
    // The folder the files live in, ending with '/'.
    std::string folder() const;

private:
    static constexpr std::size_t kFiles = 4;

    // What the commit record says: the last committed generation and which files it wrote.
    struct Commit {
        std::uint64_t generation = 0;
        std::array<bool, kFiles> files{};
    };

    // Once per folder: reads the commit record, finishes or discards what a crash left.
    void settle();
    bool isEmpty(std::size_t file) const;
    std::vector<std::uint8_t> encodeFile(std::size_t file) const;
    void decodeFile(std::size_t file, const std::vector<std::uint8_t>& bytes);

    std::string folder_;
    std::map<std::int32_t, std::int64_t> longs_;
    std::map<std::int32_t, std::int32_t> ints_;
    std::map<std::int32_t, float> floats_;
    // Bytes as read, so a file's odd non-zero bool bytes are written back unchanged.
    std::map<std::int32_t, std::uint8_t> bools_;

    // The folder settle() last looked at; the engine's writable folder may move (tests).
    std::string settledFolder_;
    bool settled_ = false;
    Commit commit_;
    // The commit record is there but unreadable: nothing may be written until a new start.
    bool commitUnreadable_ = false;
    // Files that could not be read at load: never written over while the store works on
    // that folder (a later load that could read them would lose to the values in memory).
    std::array<bool, kFiles> unreadable_{};
    // A committed file whose rename failed: load reads it from here instead.
    std::array<std::string, kFiles> readFrom_;
};

}  // namespace tc
