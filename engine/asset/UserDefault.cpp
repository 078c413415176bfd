// The settings file is one "key=value" line per entry under a comment line. Keys and values
// may hold any bytes: '%', '=', '#' and control bytes are written as %XX, so a line never breaks
// and a value never leaks into the next key. A line that is cut short or malformed is
// skipped on reading; the rest of the file still loads.
#include "engine/asset/UserDefault.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "engine/asset/FileUtils.h"

namespace eng {

namespace {

UserDefault* gInstance = nullptr;
std::mutex gInstanceMutex;

constexpr const char* kHeader = "# tilecrafter settings 1\n";

// '#' as well: a key starting with it would read back as a comment line.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '%' || c == '=' || c == '#';
}

void appendEscaped(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return false;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == '=') {
            // We never write these raw; their presence means the line is not ours.
            return false;
        } else {
            out.push_back(c);
        }
    }
    return true;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (!gInstance) gInstance = new UserDefault();
    return gInstance;
}

void UserDefault::destroyInstance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (gInstance) gInstance->flush();
    delete gInstance;
    gInstance = nullptr;
}

std::string UserDefault::serialize(const std::map<std::string, std::string>& values) {
    std::string out = kHeader;
    for (const auto& [key, value] : values) {
        appendEscaped(out, key);
        out.push_back('=');
        appendEscaped(out, value);
        out.push_back('\n');
    }
    return out;
}

std::map<std::string, std::string> UserDefault::parse(std::string_view text, bool* damaged) {
    std::map<std::string, std::string> values;
    bool bad = false;
    std::size_t pos = 0;
    std::string key;
    std::string value;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            // No line end: the file was cut off inside this entry, so its value may be partial.
            bad = true;
            break;
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !unescape(line.substr(0, eq), key) ||
            !unescape(line.substr(eq + 1), value)) {
            bad = true;
            continue;
        }
        values[key] = value;
    }
    if (damaged) *damaged = bad;
    return values;
}

std::string UserDefault::filePath() const {
    return FileUtils::getInstance()->getWritablePath() + kFileName;
}

void UserDefault::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    std::string path = filePath();
    std::vector<std::uint8_t> data;
    FileUtils::ReadStatus status = FileUtils::readFile(path, kMaxFileBytes, data);
    if (status == FileUtils::ReadStatus::tooLarge) {
        // No settings file of ours is this big: moved aside whole, as a damaged one is
        // copied, and this run starts from no stored values.
        std::string aside = path + ".damaged";
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            std::fprintf(stderr, "settings: %s is over %zu bytes; moved to %s\n", path.c_str(),
                         kMaxFileBytes, aside.c_str());
            return;
        }
        status = FileUtils::ReadStatus::unreadable;
    }
    if (status != FileUtils::ReadStatus::ok) {
        // There but unreadable (permissions, an I/O error): writing over it would throw away
        // every stored value, so this run keeps its changes in memory only.
        if (::access(path.c_str(), F_OK) == 0) {
            readOnly_ = true;
            std::fprintf(stderr, "settings: cannot read %s; changes will not be saved\n",
                         path.c_str());
        }
        return;
    }
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    bool damaged = false;
    std::map<std::string, std::string> fromFile = parse(text, &damaged);
    if (damaged) {
        // The next flush drops what could not be read; keep the original beside it so a
        // person can still recover it.
        FileUtils::writeFileAtomically(path + ".damaged", data.data(), data.size());
        std::fprintf(stderr, "settings: %s is damaged; readable entries kept, copy saved\n",
                     path.c_str());
    }
    // Values set before the first read are newer than the file's.
    for (auto& [key, value] : fromFile) values_.emplace(key, std::move(value));
}

int UserDefault::getIntegerForKey(const std::string& key, int fallback) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string& text = it->second;
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last) return fallback;
    return value;
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    setStringForKey(key, std::to_string(value));
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& fallback) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    auto [it, inserted] = values_.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value) return;
        it->second = value;
    }
    dirty_ = true;
}

bool UserDefault::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    return values_.count(key) != 0;
}

void UserDefault::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    if (values_.erase(key) != 0) dirty_ = true;
}

bool UserDefault::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    if (!dirty_) return true;
    if (readOnly_) return false;
    if (!FileUtils::writeFileAtomically(filePath(), serialize(values_))) return false;
    dirty_ = false;
    return true;
}

}  // namespace eng
