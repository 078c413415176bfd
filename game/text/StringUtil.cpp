#include "game/text/StringUtil.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/ProcessSingleton.h"
#include "core/Utf8.h"
#include "engine/asset/FileUtils.h"
#include "engine/text/TextLayout.h"

namespace tc {

namespace {

constexpr unsigned char kTextEnd = 0xFD;
constexpr unsigned char kNoBreak = 0xA0;
constexpr unsigned char kNoBreakLead = 0xC2;

bool isAsciiSpace(unsigned char b) {
    return b == ' ' || (b >= 9 && b <= 13);
}

// How many bytes at the end of [begin, end) are white space: 0 when the last character is
// not. Byte 0xA0 is the no-break space of the older single-byte tables, but in UTF-8 it also
// ends letters such as "à" (C3 A0): those are kept, and the UTF-8 no-break space (C2 A0)
// goes as a whole.
std::size_t trailingSpaceBytes(const unsigned char* begin, const unsigned char* end) {
    if (begin == end) return 0;
    unsigned char last = end[-1];
    if (isAsciiSpace(last)) return 1;
    if (last != kNoBreak) return 0;
    // Walk back to the lead byte of the sequence this continuation byte may belong to.
    const unsigned char* lead = end - 1;
    while (lead > begin && utf8::isContinuation(*lead) && end - lead < 4) --lead;
    if (utf8::isContinuation(*lead)) return 1;  // no lead at all: a lone single-byte space
    std::size_t need = *lead >= 0xF0 ? 4 : *lead >= 0xE0 ? 3 : *lead >= 0xC0 ? 2 : 1;
    std::size_t have = static_cast<std::size_t>(end - lead);
    if (need != have) return 1;
    return *lead == kNoBreakLead && have == 2 ? 2 : 0;
}

std::size_t leadingSpaceBytes(const unsigned char* begin, const unsigned char* end) {
    if (begin == end) return 0;
    if (isAsciiSpace(*begin) || *begin == kNoBreak) return 1;
    if (*begin == kNoBreakLead && end - begin >= 2 && begin[1] == kNoBreak) return 2;
    return 0;
}

void trimRange(const unsigned char*& begin, const unsigned char*& end) {
    while (std::size_t n = trailingSpaceBytes(begin, end)) end -= n;
    while (std::size_t n = leadingSpaceBytes(begin, end)) begin += n;
}

// Copies [begin, end), trimmed and cut to the buffer at a character boundary, into a
// zero-filled buffer of `size` bytes.
void copyTrimmed(const unsigned char* begin, const unsigned char* end, unsigned char* out,
                 std::size_t size) {
    std::memset(out, 0, size);
    trimRange(begin, end);
    std::size_t n = utf8::fitLength(begin, static_cast<std::size_t>(end - begin), size - 1);
    std::memcpy(out, begin, n);
    // Cutting may have left white space at the new end.
    StringUtil::utf8_trim(out, size);
}

int textLength(const unsigned char* text, int size) {
    int n = 0;
    while (n < size && text[n] != 0 && text[n] != kTextEnd) ++n;
    return n;
}

bool isPlainLanguageCode(const char* code) {
    if (!code || !code[0]) return false;
    std::size_t n = 0;
    for (; code[n]; ++n) {
        char c = code[n];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok || n >= static_cast<std::size_t>(StringUtil::kMaxLanguageCodeLength)) return false;
    }
    return true;
}

// Han characters are drawn differently in Japan, Korea and the two Chinese scripts; the
// table's language picks the forms its readers expect.
const char* cjkLanguageOf(const char* code) {
    if (std::strcmp(code, "ja") == 0) return "ja";
    if (std::strcmp(code, "ko") == 0) return "ko";
    if (std::strcmp(code, "zhs") == 0) return "zh-Hans";
    if (std::strcmp(code, "zht") == 0) return "zh-Hant";
    return "";
}

}  // namespace

StringUtil* StringUtil::Instance() {
    return singleton::Slot<StringUtil>::get([] { return new StringUtil(); });
}

StringUtil::StringUtil() : texts_(std::make_shared<const Dictionary>()) {}

void StringUtil::utf8_trim(unsigned char* buffer, unsigned long length) {
    if (!buffer || length == 0) return;
    std::size_t n = 0;
    while (n < length && buffer[n] != 0) ++n;
    const unsigned char* begin = buffer;
    const unsigned char* end = buffer + n;
    trimRange(begin, end);
    std::size_t kept = static_cast<std::size_t>(end - begin);
    if (begin != buffer) std::memmove(buffer, begin, kept);
    std::memset(buffer + kept, 0, length - kept);
}

int StringUtil::getNextKeyValuePair(const unsigned char* text, int size, int start,
                                    unsigned char* key, unsigned char* value) {
    if (!text || !key || !value || size < 0) return -1;
    int n = textLength(text, size);
    if (start < 0 || start >= n) return -1;
    int open = start;
    while (open < n && text[open] != '[') ++open;
    if (open >= n - 1) return -1;
    int close = open + 1;
    while (close < n && text[close] != ']') ++close;
    if (close >= n) return -1;
    int next = close + 1;
    while (next < n && text[next] != '[') ++next;
    copyTrimmed(text + open + 1, text + close, key, kKeyBufferSize);
    copyTrimmed(text + close + 1, text + next, value, kValueBufferSize);
    return next;
}

int StringUtil::getNextKeyValuePair(const unsigned char* text, int start, unsigned char* key,
                                    unsigned char* value) {
    if (!text) return -1;
    std::size_t n = std::strlen(reinterpret_cast<const char*>(text));
    return getNextKeyValuePair(text, static_cast<int>(std::min<std::size_t>(n, 0x7fffffff)), start,
                               key, value);
}

bool StringUtil::loadTxt(const char* languageCode) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    // The code names a file; anything but a plain code falls back to English rather than
    // letting the text reach another folder.
    // A table holds a few dozen short lines; one far past that is damaged and never read.
    constexpr std::size_t kMaxTableBytes = 1u << 20;
    bool ok = false;
    std::vector<std::uint8_t> data;
    if (isPlainLanguageCode(languageCode))
        data = files->getDataFromFile(std::string("txt/") + languageCode + ".txt", &ok,
                                      kMaxTableBytes);
    const char* cjkLanguage = ok ? cjkLanguageOf(languageCode) : "";
    if (!ok) data = files->getDataFromFile("txt/en.txt", &ok, kMaxTableBytes);
    if (!ok) return false;
    eng::TextLayout::getInstance()->setCjkLanguage(cjkLanguage);

    auto updated = std::make_shared<Dictionary>(*snapshot());
    int size = static_cast<int>(std::min<std::size_t>(data.size(), 0x7fffffff));
    unsigned char key[kKeyBufferSize];
    unsigned char value[kValueBufferSize];
    int position = 0;
    while (position < size) {
        int next = getNextKeyValuePair(data.data(), size, position, key, value);
        if (next < 0) break;
        (*updated)[reinterpret_cast<const char*>(key)] = reinterpret_cast<const char*>(value);
        position = next;
    }
    std::shared_ptr<const Dictionary> replaced;
    {
        std::lock_guard<std::mutex> lock(textsLock_);
        replaced = std::exchange(texts_, std::move(updated));
    }
    // The old dictionary goes here, outside the lock, unless a reader still holds it.
    return true;
}

std::shared_ptr<const StringUtil::Dictionary> StringUtil::snapshot() const {
    std::lock_guard<std::mutex> lock(textsLock_);
    return texts_;
}

std::optional<std::string> StringUtil::getText(const char* key) const {
    if (!key) return std::nullopt;
    std::shared_ptr<const Dictionary> texts = snapshot();
    auto it = texts->find(key);
    if (it == texts->end()) return std::nullopt;
    return it->second;
}

}  // namespace tc
