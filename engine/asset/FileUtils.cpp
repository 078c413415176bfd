// Asset lookup and the writable folder. Plain POSIX calls so the same code serves the desktop
// build, the headless tests and the phone build (where the host points us at unpacked assets).
#include "engine/asset/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#ifndef TC_DEFAULT_ASSET_DIR
#define TC_DEFAULT_ASSET_DIR "assets"
#endif

namespace eng {

namespace {

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// Removes the temp files that writers of `path` left behind when they were killed mid-save
// (names "<file>.tmp<pid>.<n>" whose process no longer exists), so crashes do not pile
// files up in the player's folder. Temp files of live processes are theirs to finish.
void removeStaleTemps(const std::string& folder, const std::string& path) {
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string prefix = base + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::size_t dot = name.find('.', prefix.size());
        std::string digits =
            name.substr(prefix.size(), dot == std::string::npos ? dot : dot - prefix.size());
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::strtol(digits.c_str(), nullptr, 10));
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == -1 && errno == ESRCH) {
            std::string stale = folder;
            if (stale.back() != '/') stale.push_back('/');
            ::unlink((stale + name).c_str());
        }
    }
    ::closedir(dir);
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

bool writeAll(int fd, const std::uint8_t* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::atomic<unsigned> tempCounter{0};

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

std::vector<std::uint8_t> FileUtils::getDataFromFile(const std::string& filename, bool* ok) const {
    if (ok) *ok = false;
    std::string full = fullPathForFilename(filename);
    if (full.empty()) {
        static std::mutex lock;
        static std::set<std::string> reported;
        std::lock_guard<std::mutex> guard(lock);
        if (reported.insert(filename).second)
            std::fprintf(stderr, "assets: \"%s\" not found on the search path\n", filename.c_str());
        return {};
    }
    return readFile(full, ok);
}

std::vector<std::uint8_t> FileUtils::readFile(const std::string& path, bool* ok) {
    if (ok) *ok = false;
    std::vector<std::uint8_t> data;
    if (path.empty() || path.find('\0') != std::string::npos) return data;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return data;
    }
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            data.clear();
            return data;
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    if (ok) *ok = true;
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::vector<std::uint8_t> data = getDataFromFile(filename);
    return std::string(data.begin(), data.end());
}

std::string FileUtils::getWritablePath() const {
    if (writable_.empty()) writable_ = defaultWritablePath();
    makeFolders(writable_);
    return writable_;
}

void FileUtils::setWritablePath(const std::string& path) {
    writable_ = withSlash(path);
}

bool FileUtils::writeFileAtomically(const std::string& path, const void* data, std::size_t size,
                                    bool syncFolder) {
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) return false;
    if (size > 0 && data == nullptr) return false;

    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (folder.empty()) folder = "/";

    // A name nobody else uses: two writers (threads or processes) never share a temp file.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "." +
               std::to_string(tempCounter.fetch_add(1));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool good = false;
    {
        FileSizeSignalHold hold;
        good = writeAll(fd, static_cast<const std::uint8_t*>(data), size);
    }
    good = good && ::fsync(fd) == 0;
    good = (::close(fd) == 0) && good;
    good = good && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!good) {
        ::unlink(temp.c_str());
        return false;
    }
    if (!syncFolder) return true;
    // The rename itself lives in the folder; without this a power cut can bring back the
    // old name.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    removeStaleTemps(folder, path);
    return true;
}

}  // namespace eng
