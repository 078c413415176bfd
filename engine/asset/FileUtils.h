// Asset lookup on a search path, whole-file reads, and the writable folder with atomic
// replacement of the files written there. Everything the game reads or saves goes through it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils* getInstance();

    // Folders searched in order for relative names; each is stored with a trailing '/'.
    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The full path of an asset: an absolute path that exists is returned as it is; a
    // relative one is looked up on the search path. Empty when not found.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& filename) const;
    // The same lookup for a folder (fonts shipped with the assets, say). Empty when none.
    std::string fullPathForDirectory(const std::string& dirname) const;

    // Every read has a ceiling: a file bigger than its kind can be is damaged, and is
    // refused before any of it is read (a huge or sparse file would otherwise take the
    // memory, or end the program). Callers pass the ceiling of their kind; this one is for
    // the largest assets (the atlas picture, the music).
    static constexpr std::size_t kDefaultReadLimit = 64u << 20;

    enum class ReadStatus {
        ok,
        missing,     // nothing at that path
        unreadable,  // there, but not a regular file, or a read failed
        tooLarge,    // over the ceiling: nothing was read
    };

    // The whole file in binary; empty when missing, unreadable or over `maxBytes` (`ok`
    // tells which). A name found nowhere on the search path, or a file over the ceiling, is
    // reported on stderr once per name, so a missing asset is never a silent blank.
    std::vector<std::uint8_t> getDataFromFile(const std::string& filename, bool* ok = nullptr,
                                              std::size_t maxBytes = kDefaultReadLimit) const;
    // The same with the reason, and nothing reported: for callers that tell a missing asset
    // from a damaged one themselves.
    ReadStatus readAsset(const std::string& filename, std::size_t maxBytes,
                         std::vector<std::uint8_t>& out) const;
    std::string getStringFromFile(const std::string& filename) const;
    // Reads exactly `path`: no search path and no name checks, for the files the game itself
    // wrote in the writable folder. `ok` is false when the file is missing, unreadable or
    // over `maxBytes`.
    static std::vector<std::uint8_t> readFile(const std::string& path, bool* ok = nullptr,
                                              std::size_t maxBytes = kDefaultReadLimit);
    static ReadStatus readFile(const std::string& path, std::size_t maxBytes,
                               std::vector<std::uint8_t>& out);

    // Per user on desktop, per test in tests; always ends with '/', created on first use.
    // Safe from any thread.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    // Writes beside the target, flushes it to disk, then renames it over the target, so a
    // crash leaves either the old or the new file whole. False on any failure (the old file
    // is then untouched). With `syncFolder` false the rename is not yet made durable and
    // earlier writers' temp files are not swept: for a caller that writes several files
    // into one folder and syncs it once, with the last of them.
    static bool writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                                    bool syncFolder = true);
    static bool writeFileAtomically(const std::string& path, std::string_view data) {
        return writeFileAtomically(path, data.data(), data.size());
    }
    // Runs after every write made durable (syncFolder true) with its path, so a platform
    // whose files live in memory first (the browser's) can store them at the same moments
    // the desktop's disk would have them; empty: none.
    static void setDurableWriteHook(std::function<void(const std::string& path)> hook);

private:
    FileUtils();
    std::vector<std::string> searchPaths_;
    // The writable folder is also asked for from a host's thread (the stored record before
    // the launch has loaded it).
    mutable std::mutex writableMutex_;
    mutable std::string writable_;
};

}  // namespace eng
