// Replacing a file so that a reader, a crash or a power cut only ever sees the old bytes or
// the new ones: write a temporary beside the target, flush it to disk, rename it over the
// target, then flush the folder that holds the name. The engine's saves and every content
// tool write through this one copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tc::file {

// Writes `size` bytes to a new temporary beside `path` (named "<path>.tmp<pid>.<n>", never
// shared by two writers, threads or processes) and flushes it to disk. On success `temp`
// names it; on failure nothing is left behind and `why` (when given) says which step failed.
bool writeBeside(const std::string& path, const void* data, std::size_t size, std::string& temp,
                 std::string* why = nullptr);

// Renames `from` over `to`, then flushes the folder so that the new name survives a power
// cut. On failure `from` is removed and `to` is untouched. A writer that puts several files
// of one folder in place in a row may pass `syncFolder` false for all but the last.
bool replace(const std::string& from, const std::string& to, std::string* why = nullptr,
             bool syncFolder = true);

// writeBeside, then replace. False on any failure; the old file is then untouched.
bool writeAtomically(const std::string& path, const void* data, std::size_t size,
                     std::string* why = nullptr);
inline bool writeAtomically(const std::string& path, std::string_view data,
                            std::string* why = nullptr) {
    return writeAtomically(path, data.data(), data.size(), why);
}
inline bool writeAtomically(const std::string& path, const std::vector<std::uint8_t>& data,
                            std::string* why = nullptr) {
    return writeAtomically(path, data.data(), data.size(), why);
}

// A name beside `path` for a temporary that another program writes (a converter's output,
// say), in the same form as writeBeside's, so a dead writer's leftovers are recognised.
std::string temporaryNameFor(const std::string& path);

// Removes the temporaries that writers of `path` left when they were killed mid-write (those
// whose process no longer exists), so crashes do not pile files up beside it. Temporaries of
// live processes are theirs to finish.
void removeDeadWritersTemporaries(const std::string& path);

}  // namespace tc::file
