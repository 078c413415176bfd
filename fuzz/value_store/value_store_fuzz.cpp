// libFuzzer target for the typed value store's four files. The first input byte says which
// files exist (bits 1-4: long, int, float, bool) and whether values are set in memory before
// the load (bit 0); the rest is the content of every file that exists, so each width reads
// the same bytes its own way. Checks: the load keeps exactly the whole records a reader of
// the format would keep (first of a repeated id, in-memory values first), a flush writes
// them back and a fresh store loads the same, and no temporary file is left behind.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "fuzz/common/FuzzSupport.h"
#include "game/persist/DataSaveManager.h"

using namespace tc;

namespace {

using tcfuzz::check;
using Bytes = std::vector<std::uint8_t>;

struct FileKind {
    const char* name;
    std::size_t width;
    Bytes (DataSaveManager::*encode)() const;
    void (DataSaveManager::*decode)(const Bytes&);
};

const FileKind kFiles[4] = {
    {DataSaveManager::kLongFile, 8, &DataSaveManager::encodeLongs, &DataSaveManager::decodeLongs},
    {DataSaveManager::kIntFile, 4, &DataSaveManager::encodeInts, &DataSaveManager::decodeInts},
    {DataSaveManager::kFloatFile, 4, &DataSaveManager::encodeFloats,
     &DataSaveManager::decodeFloats},
    {DataSaveManager::kBoolFile, 1, &DataSaveManager::encodeBools, &DataSaveManager::decodeBools},
};

constexpr int kPresetId = 7;

// Values set before the load, as the bytes the store writes for them.
void preset(DataSaveManager& store) {
    store.saveLong(kPresetId, -1);
    store.saveInt(kPresetId, 0x12345678);
    store.saveFloat(kPresetId, 1.0f);
    store.saveBool(kPresetId, true);
}
const Bytes kPresetValue[4] = {
    Bytes(8, 0xFF), {0x78, 0x56, 0x34, 0x12}, {0x00, 0x00, 0x80, 0x3F}, {0x01}};

std::uint64_t readLE(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(p[i]) << (8 * i);
    return v;
}

void putLE(Bytes& out, std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// What a careful reader of the format keeps, as the bytes a writer would then produce.
Bytes expectedFile(const std::uint8_t* file, std::size_t size, std::size_t width, bool present,
                   const Bytes* presetValue) {
    std::map<std::int32_t, Bytes> kept;
    if (presetValue) kept[kPresetId] = *presetValue;
    if (present && size >= 8) {
        std::uint64_t count = readLE(file, 8);
        std::uint64_t whole = (size - 8) / (4 + width);
        if (count > whole) count = whole;
        const std::uint8_t* p = file + 8;
        for (std::uint64_t i = 0; i < count; ++i, p += 4 + width)
            kept.try_emplace(std::int32_t(std::uint32_t(readLE(p, 4))),
                             Bytes(p + 4, p + 4 + width));
    }
    Bytes out;
    putLE(out, kept.size(), 8);
    for (const auto& [id, value] : kept) {
        putLE(out, std::uint32_t(id), 4);
        out.insert(out.end(), value.begin(), value.end());
    }
    return out;
}

bool isEmptyEncoding(const Bytes& bytes) {
    return bytes.size() == 8 && readLE(bytes.data(), 8) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const tcfuzz::ScratchFolder& scratch = tcfuzz::ScratchFolder::instance();
    const bool presetFirst = data[0] & 1;
    const std::uint8_t* file = data + 1;
    const std::size_t fileSize = size - 1;

    bool present[4];
    for (int k = 0; k < 4; ++k) {
        present[k] = (data[0] >> (1 + k)) & 1;
        if (present[k])
            scratch.put(kFiles[k].name, {file, fileSize});
        else
            scratch.remove(kFiles[k].name);
    }

    DataSaveManager store(scratch.path());
    if (presetFirst) preset(store);
    store.load();

    Bytes expected[4];
    for (int k = 0; k < 4; ++k) {
        expected[k] = expectedFile(file, fileSize, kFiles[k].width, present[k],
                                   presetFirst ? &kPresetValue[k] : nullptr);
        check((store.*kFiles[k].encode)() == expected[k], "load keeps exactly the whole records");
    }

    // The decoders straight on a buffer of exactly the file's size, so any read past its end
    // lands outside the allocation.
    {
        DataSaveManager direct(scratch.path());
        for (int k = 0; k < 4; ++k) {
            Bytes exact(file, file + fileSize);
            exact.shrink_to_fit();
            (direct.*kFiles[k].decode)(exact);
            check((direct.*kFiles[k].encode)() ==
                      expectedFile(file, fileSize, kFiles[k].width, true, nullptr),
                  "decoder keeps exactly the whole records");
        }
    }

    // Reading never touches the files, damaged or not: they stay as they are until a flush.
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        Bytes onDisk = eng::FileUtils::readFile(scratch.path() + kFiles[k].name, &ok);
        check(ok == present[k] && (!ok || onDisk == Bytes(file, file + fileSize)),
              "load leaves the files alone");
    }

    check(store.flush(), "flush succeeds in a writable folder");
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        Bytes onDisk = eng::FileUtils::readFile(scratch.path() + kFiles[k].name, &ok);
        if (isEmptyEncoding(expected[k])) {
            // An empty map leaves its file as it was, or absent.
            check(ok == present[k], "empty map leaves its file alone");
            if (ok)
                check(onDisk == Bytes(file, file + fileSize), "empty map leaves its file alone");
        } else {
            check(ok && onDisk == expected[k], "flush writes what was loaded");
        }
    }

    DataSaveManager reloaded(scratch.path());
    reloaded.load();
    for (int k = 0; k < 4; ++k)
        check((reloaded.*kFiles[k].encode)() == expected[k], "flush then load round trip");

    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        std::string name = entry.path().filename().string();
        bool known = false;
        for (const auto& kind : kFiles)
            known = known || name == kind.name || name == std::string(kind.name) + ".damaged";
        known = known || name == DataSaveManager::kCommitFile;
        check(known, "no temporary file left beside the store");
    }
    return 0;
}
