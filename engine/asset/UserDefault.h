// Stored settings: string keys to integers and strings, kept in one small text file in the
// writable folder. The terms agreement and the platform layer keep their records here.
// Main thread use is expected; calls are serialised internally all the same.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace eng {

class UserDefault {
public:
    static UserDefault* getInstance();
    // Flushes what is pending and drops the instance; the next getInstance reads the file
    // again.
    static void destroyInstance();

    // The file's name inside the writable folder.
    static constexpr const char* kFileName = "UserDefault.txt";
    // A few short keys and values; a bigger file is damaged.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    // A stored value that is missing, or is not a decimal integer in range, gives `fallback`.
    int getIntegerForKey(const std::string& key, int fallback = 0);
    void setIntegerForKey(const std::string& key, int value);
    std::string getStringForKey(const std::string& key, const std::string& fallback = {});
    void setStringForKey(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key);
    void deleteValueForKey(const std::string& key);

    // Replaces the file atomically when something changed since the last flush. False when
    // the file could not be written (the values stay in memory and are written next time),
    // and always false when an existing file could not be read: it is never overwritten.
    bool flush();

    // The text form of a whole table and its reading. Reading keeps every well-formed line
    // and reports in `damaged` whether any line had to be skipped.
    static std::string serialize(const std::map<std::string, std::string>& values);
    static std::map<std::string, std::string> parse(std::string_view text, bool* damaged = nullptr);

private:
    UserDefault() = default;
    void loadLocked();
    std::string filePath() const;

    std::mutex mutex_;
    std::map<std::string, std::string> values_;
    bool loaded_ = false;
    bool dirty_ = false;
    bool readOnly_ = false;
};

}  // namespace eng
