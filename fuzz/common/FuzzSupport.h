// Small pieces the fuzz targets share: a scratch folder of their own for parsers that only
// read files, and a check that aborts (so both libFuzzer and the replay driver stop there).
// Included by the targets under fuzz/; nothing else uses it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <system_error>

namespace tcfuzz {

// Aborts with the reason on stderr: a failed property is a finding, like a crash.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// One folder per process, so parallel fuzzing jobs and test runs never share files. Kept in
// memory-backed storage when there is some: the targets write and rename files on every input.
class ScratchFolder {
public:
    static ScratchFolder& instance() {
        static ScratchFolder folder;
        return folder;
    }

    // With a trailing slash.
    const std::string& path() const { return path_; }

    // Writes `bytes` to `name` (folders created as needed) and returns the full path.
    std::string put(const std::string& name, std::span<const std::uint8_t> bytes) const {
        std::filesystem::path full = std::filesystem::path(path_) / name;
        std::error_code ignored;
        std::filesystem::create_directories(full.parent_path(), ignored);
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        check(out.good(), "scratch file written");
        return full.string();
    }

    void remove(const std::string& name) const {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(path_) / name, ignored);
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    ScratchFolder() {
        std::string base = "/tmp";
        if (const char* env = std::getenv("TMPDIR"); env && env[0]) base = env;
        if (::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        std::string pattern = base + "/tc-fuzz-XXXXXX";
        char* made = ::mkdtemp(pattern.data());
        check(made != nullptr, "scratch folder created");
        path_ = std::string(made) + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string path_;
};

}  // namespace tcfuzz
