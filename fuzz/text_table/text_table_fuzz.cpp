// libFuzzer target for the localized text tables: the parser step over sized and over
// zero-terminated text, the trimming step, and (for a sample of inputs) a whole table load
// through the asset folder under a language code taken from the input's first line. Checks
// that every step moves forward inside the text, fills its buffers within bounds, trims,
// keeps valid UTF-8 valid, and that a load stores what the steps read, the last entry of a
// key winning.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Utf8.h"
#include "engine/asset/FileUtils.h"
#include "fuzz/common/FuzzSupport.h"
#include "game/text/StringUtil.h"

using namespace tc;

namespace {

using tcfuzz::check;

bool isAsciiSpace(unsigned char b) {
    return b == ' ' || (b >= 9 && b <= 13);
}

bool isValidUtf8(const unsigned char* s, std::size_t n) {
    return tc::utf8::isValid(std::string_view(reinterpret_cast<const char*>(s), n));
}

// A zero-terminated field of `size` bytes: terminated inside, zero after the text, trimmed
// of ASCII white space, and valid UTF-8 when its source was.
std::string checkField(const std::vector<unsigned char>& field, bool sourceValid,
                       const char* forbidden, bool endsAtFd = true) {
    const unsigned char* p = field.data();
    std::size_t n = std::find(field.begin(), field.end(), 0) - field.begin();
    check(n < field.size(), "field is zero-terminated inside its buffer");
    for (std::size_t i = n; i < field.size(); ++i) check(p[i] == 0, "field is zero after its text");
    if (n > 0) check(!isAsciiSpace(p[0]) && !isAsciiSpace(p[n - 1]), "field is trimmed");
    if (sourceValid) check(isValidUtf8(p, n), "valid text stays valid UTF-8");
    for (std::size_t i = 0; i < n; ++i)
        check(!std::strchr(forbidden, p[i]) && !(endsAtFd && p[i] == 0xFD),
              "field holds no delimiter");
    return std::string(reinterpret_cast<const char*>(p), n);
}

using Table = std::map<std::string, std::string>;

// Walks a table the way a load does, checking every step.
Table walk(const unsigned char* text, int size, bool zeroTerminated) {
    int n = 0;
    while (n < size && text[n] != 0 && text[n] != 0xFD) ++n;
    const bool valid = isValidUtf8(text, std::size_t(n));
    std::vector<unsigned char> key(StringUtil::kKeyBufferSize);
    std::vector<unsigned char> value(StringUtil::kValueBufferSize);
    Table table;
    int position = 0;
    while (position < size) {
        // Stale bytes must not survive into the next entry.
        std::fill(key.begin(), key.end(), 0xAA);
        std::fill(value.begin(), value.end(), 0xAA);
        int next =
            zeroTerminated
                ? StringUtil::getNextKeyValuePair(text, position, key.data(), value.data())
                : StringUtil::getNextKeyValuePair(text, size, position, key.data(), value.data());
        if (next < 0) break;
        check(next > position && next <= n, "a step moves forward inside the text");
        check(next == n || text[next] == '[', "a step stops at the next entry");
        std::string k = checkField(key, valid, "]");
        std::string v = checkField(value, valid, "[");
        table[k] = v;
        position = next;
    }
    return table;
}

void checkTrim(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> buffer(data, data + size);
    buffer.push_back(0);
    std::size_t n = std::find(buffer.begin(), buffer.end(), 0) - buffer.begin();
    std::string before(reinterpret_cast<const char*>(buffer.data()), n);
    StringUtil::utf8_trim(buffer.data(), buffer.size());
    const bool valid =
        isValidUtf8(reinterpret_cast<const unsigned char*>(before.data()), before.size());
    // The trimming step knows nothing of the table's end byte.
    std::string after = checkField(buffer, valid, "", false);
    check(before.find(after) != std::string::npos, "trimming only removes from the ends");
}

std::uint64_t hashOf(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// The language code is the input's first line (cut at the first '['); whatever it is, the
// only table in the folder is the English one, so that is what must load.
void checkLoad(const std::uint8_t* data, std::size_t size, const Table& expected) {
    const tcfuzz::ScratchFolder& scratch = tcfuzz::ScratchFolder::instance();
    static bool once = [&] {
        eng::FileUtils::getInstance()->setSearchPaths({scratch.path()});
        return true;
    }();
    (void)once;
    scratch.put("txt/en.txt", {data, size});
    std::string_view head(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 40));
    std::string code(head.substr(0, head.find_first_of("\n[")));
    check(StringUtil::Instance()->loadTxt(code.c_str()), "the English table loads");
    for (const auto& [key, value] : expected) {
        auto text = StringUtil::Instance()->getText(key.c_str());
        check(text && *text == value, "a load stores what the parser read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x100000) return 0;
    // Copied to an allocation of exactly the input's size so a read past it is caught.
    std::vector<unsigned char> text(data, data + size);
    Table table = walk(text.data(), int(size), false);

    std::vector<unsigned char> terminated(data, data + size);
    terminated.push_back(0);
    Table fromTerminated = walk(terminated.data(), int(size), true);
    check(fromTerminated == table, "zero-terminated and sized text parse alike");

    checkTrim(data, size);
    // Every load copies the dictionary, which keeps every key ever loaded: a sample of the
    // inputs (fixed by their bytes, so a finding replays) keeps the run from slowing down.
    if (hashOf(data, size) % 32 == 0) checkLoad(data, size, table);
    return 0;
}
