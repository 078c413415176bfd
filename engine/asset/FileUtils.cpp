// Asset lookup and the writable folder. Plain POSIX calls so the same code serves the desktop
// build, the headless tests and the phone build (where the host points us at unpacked assets).
#include "engine/asset/FileUtils.h"

#include "core/AtomicFile.h"
#include "core/SaidOnce.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#ifndef TC_DEFAULT_ASSET_DIR
#define TC_DEFAULT_ASSET_DIR "assets"
#endif

namespace eng {

namespace {

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Asset names come from data files and, through the host, from outside; a ".." segment or an
// embedded NUL must not let one reach past the asset folders.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// Creates every missing folder of `path` (which ends with '/').
bool makeFolders(const std::string& path) {
    for (std::size_t pos = 1; pos < path.size(); ++pos) {
        if (path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return isDirectory(path);
}

std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withSlash(xdg) + "tilecrafter/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withSlash(home) + ".local/share/tilecrafter/";
    // No home at all (a bare service account): keep saves beside the working folder rather
    // than losing them.
    return "./tilecrafter-data/";
}

// Over a file-size limit a write raises SIGXFSZ, whose default is to end the process in the
// middle of a save. Held back while a file is written, the write fails instead (EFBIG) and
// the save reports it; the signal the limit raised is then taken back so it never lands.
class FileSizeSignalHold {
public:
    FileSizeSignalHold() {
        sigemptyset(&only_);
        sigaddset(&only_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &only_, &previous_);
        sigset_t pending;
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHold() {
        sigset_t pending;
        if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
            timespec now{};
            sigtimedwait(&only_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalHold(const FileSizeSignalHold&) = delete;
    FileSizeSignalHold& operator=(const FileSizeSignalHold&) = delete;

private:
    sigset_t only_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils() {
    const char* env = std::getenv("TILECRAFTER_ASSETS");
    if (env && env[0]) {
        searchPaths_.push_back(withSlash(env));
    } else {
        searchPaths_.push_back(withSlash(TC_DEFAULT_ASSET_DIR));
    }
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& p : paths) {
        if (!p.empty()) searchPaths_.push_back(withSlash(p));
    }
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) return;
    std::string p = withSlash(path);
    // A folder is searched once; adding it again moves it to the requested end.
    std::erase(searchPaths_, p);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), p);
    } else {
        searchPaths_.push_back(p);
    }
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (!isSafeName(filename)) return {};
    if (filename.front() == '/') return isRegularFile(filename) ? filename : std::string{};
    for (const auto& dir : searchPaths_) {
        std::string full = dir + filename;
        if (isRegularFile(full)) return full;
    }
    return {};
}

bool FileUtils::isFileExist(const std::string& filename) const {
    return !fullPathForFilename(filename).empty();
}

std::string FileUtils::fullPathForDirectory(const std::string& dirname) const {
    if (!isSafeName(dirname)) return {};
    auto isDirectory = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    if (dirname.front() == '/') return isDirectory(dirname) ? dirname : std::string{};
    for (const auto& dir : searchPaths_) {
        std::string full = dir + dirname;
        if (isDirectory(full)) return full;
    }
    return {};
}

std::vector<std::uint8_t> FileUtils::getDataFromFile(const std::string& filename, bool* ok,
                                                     std::size_t maxBytes) const {
    if (ok) *ok = false;
    std::vector<std::uint8_t> data;
    ReadStatus status = readAsset(filename, maxBytes, data);
    if (status == ReadStatus::missing && tc::said::firstTime("missing asset", filename))
        std::fprintf(stderr, "assets: \"%s\" not found on the search path\n", filename.c_str());
    if (status == ReadStatus::tooLarge && tc::said::firstTime("asset too large", filename))
        std::fprintf(stderr, "assets: \"%s\" is over %zu bytes: not read\n", filename.c_str(),
                     maxBytes);
    if (ok) *ok = status == ReadStatus::ok;
    return data;
}

FileUtils::ReadStatus FileUtils::readAsset(const std::string& filename, std::size_t maxBytes,
                                           std::vector<std::uint8_t>& out) const {
    out.clear();
    std::string full = fullPathForFilename(filename);
    if (!full.empty()) return readFile(full, maxBytes, out);
    // Something that is not a file where the asset should be (a folder, a dangling link) is
    // there but unreadable, unlike a name found nowhere.
    if (!isSafeName(filename)) return ReadStatus::missing;
    auto somethingAt = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    };
    if (filename.front() == '/')
        return somethingAt(filename) ? ReadStatus::unreadable : ReadStatus::missing;
    for (const auto& dir : searchPaths_)
        if (somethingAt(dir + filename)) return ReadStatus::unreadable;
    return ReadStatus::missing;
}

std::vector<std::uint8_t> FileUtils::readFile(const std::string& path, bool* ok,
                                              std::size_t maxBytes) {
    std::vector<std::uint8_t> data;
    ReadStatus status = readFile(path, maxBytes, data);
    if (ok) *ok = status == ReadStatus::ok;
    return data;
}

FileUtils::ReadStatus FileUtils::readFile(const std::string& path, std::size_t maxBytes,
                                          std::vector<std::uint8_t>& data) {
    data.clear();
    if (path.empty() || path.find('\0') != std::string::npos) return ReadStatus::missing;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadStatus::missing : ReadStatus::unreadable;
    auto fail = [&](ReadStatus status) {
        ::close(fd);
        data.clear();
        data.shrink_to_fit();
        return status;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(ReadStatus::unreadable);
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return fail(ReadStatus::tooLarge);
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ReadStatus::unreadable);
        }
        if (n == 0) break;
        // The file may have grown since it was measured.
        if (static_cast<std::size_t>(n) > maxBytes - data.size()) return fail(ReadStatus::tooLarge);
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return ReadStatus::ok;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::vector<std::uint8_t> data = getDataFromFile(filename);
    return std::string(data.begin(), data.end());
}

std::string FileUtils::getWritablePath() const {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(writableMutex_);
        if (writable_.empty()) writable_ = defaultWritablePath();
        path = writable_;
    }
    makeFolders(path);
    return path;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(writableMutex_);
    writable_ = withSlash(path);
}

namespace {
std::function<void(const std::string&)>& durableWriteHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}
}  // namespace

bool FileUtils::writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                                    bool syncFolder) {
    std::string temp, why;
    // The game writes no log, so the one place every save goes through says when one fails
    // (a read-only folder, a full disk), once per file, instead of the progress quietly
    // staying unsaved.
    auto failed = [&] {
        if (tc::said::firstTime("failed save", path))
            std::fprintf(stderr, "files: cannot save %s\n", why.c_str());
        return false;
    };
    {
        FileSizeSignalHold hold;
        if (!tc::file::writeBeside(path, data, size, temp, &why)) return failed();
    }
    if (!tc::file::replace(temp, path, &why, syncFolder)) return failed();
    if (!syncFolder) return true;
    // Saves go to the player's folder again and again; a writer killed mid-save must not
    // leave its temporary there for good.
    tc::file::removeDeadWritersTemporaries(path);
    if (durableWriteHook()) durableWriteHook()(path);
    return true;
}

void FileUtils::setDurableWriteHook(std::function<void(const std::string& path)> hook) {
    durableWriteHook() = std::move(hook);
}

}  // namespace eng
