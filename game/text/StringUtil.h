// The user-visible texts of the device language, keyed by short upper-case names, read from
// "txt/<code>.txt" in the assets ("txt/en.txt" when that table is missing). Dialogs and
// prompts look texts up here; the host asks through the bridge's getStr.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tc {

class StringUtil {
public:
    static StringUtil* Instance();

    // Buffer sizes of the parser step: keys hold at most 99 bytes, values 999.
    static constexpr int kKeyBufferSize = 100;
    static constexpr int kValueBufferSize = 1000;
    static constexpr int kMaxLanguageCodeLength = 23;

    // Adds the entries of the table for `languageCode` to the dictionary (replacing keys it
    // already holds, keeping the others). False when no table could be read.
    bool loadTxt(const char* languageCode);

    // The text under `key` (bytes compared exactly), or nothing when the key is absent.
    // Safe on any thread: readers see the dictionary as it stood after some whole load.
    std::optional<std::string> getText(const char* key) const;

    // One parser step over `text`, which ends at its first 0x00 or 0xFD byte or after `size`
    // bytes. Fills `key` (kKeyBufferSize bytes) and `value` (kValueBufferSize bytes), both
    // zero-terminated and trimmed, and returns where the next search starts, or -1 when no
    // further entry can be read.
    static int getNextKeyValuePair(const unsigned char* text, int size, int start,
                                   unsigned char* key, unsigned char* value);
    // The same over a zero-terminated text.
    static int getNextKeyValuePair(const unsigned char* text, int start, unsigned char* key,
                                   unsigned char* value);

    // Trims white space (tab to carriage return, space, no-break space) from both ends of
    // the zero-terminated text in `buffer` (`length` bytes), zero-filling what is freed.
    static void utf8_trim(unsigned char* buffer, unsigned long length);

private:
    using Dictionary = std::map<std::string, std::string>;
    StringUtil();

    // The dictionary as it stands: a load builds a new one and swaps it in whole, so a
    // reader on the host's thread keeps the one it took. The lock guards only the pointer
    // (std::atomic<std::shared_ptr> in GCC 12 lets a load race with a store).
    std::shared_ptr<const Dictionary> snapshot() const;

    mutable std::mutex textsLock_;
    std::shared_ptr<const Dictionary> texts_;
};

}  // namespace tc
