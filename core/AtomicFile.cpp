/*
 * Builds a file replacement out of two steps: writeBeside fills and flushes a temporary, and
 * replace renames it over the target. writeAtomically chains them and skips the rename when the
 * first step fails; a step that fails also deletes the temporary. The pid inside each temporary's
 * name is what later lets removeDeadWritersTemporaries tell an abandoned one from one still being
 * written.
 */
#include "core/AtomicFile.h"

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

namespace tc::file {

namespace {

std::atomic<unsigned> temporaryCounter{0};

void explain(std::string* why, const std::string& path, const char* step, int error) {
    if (why) *why = path + ": " + step + " failed: " + std::strerror(error);
}

// A trailing '/' names a folder, and an embedded NUL would cut the name short in c_str(), so the
// system calls would act on a different file.
bool usablePath(const std::string& path) {
    return !path.empty() && path.back() != '/' && path.find('\0') == std::string::npos;
}

// The folder that holds `path`'s name, with its trailing '/' ("./" for a bare name).
std::string folderOf(const std::string& path) {
    // "a/b.dat" gives "a/", "/b.dat" gives "/".
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool writeAll(int fd, const std::uint8_t* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than asked; the loop goes on with the rest.
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string temporaryNameFor(const std::string& path) {
    // The pid separates processes and the counter separates calls within one: in process 42 the
    // first name for "a/save" is "a/save.tmp42.0".
    return path + ".tmp" + std::to_string(::getpid()) + "." +
           std::to_string(temporaryCounter.fetch_add(1));
}

bool writeBeside(const std::string& path, const void* data, std::size_t size, std::string& temp,
                 std::string* why) {
    temp.clear();
    // Null data is accepted with size 0, which makes an empty file.
    if (!usablePath(path) || (size > 0 && data == nullptr)) {
        explain(why, path, "naming the file", EINVAL);
        return false;
    }
    std::string name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = temporaryNameFor(path);
        // O_EXCL refuses a name that already exists, such as a leftover from an earlier process
        // with the same pid; the next attempt then takes a new number.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        explain(why, path, "creating the temporary file", errno);
        return false;
    }
    const char* step = nullptr;
    int error = 0;
    if (!writeAll(fd, static_cast<const std::uint8_t*>(data), size)) {
        step = "writing";
        // errno is kept here because the close and unlink below may overwrite it.
        error = errno;
    } else if (::fsync(fd) != 0) {
        step = "flushing to disk";
        error = errno;
    }
    // The descriptor is closed even after a failure, but a close error is reported only when no
    // earlier step failed.
    if (::close(fd) != 0 && !step) {
        step = "closing";
        error = errno;
    }
    if (step) {
        ::unlink(name.c_str());
        explain(why, path, step, error);
        return false;
    }
    temp = std::move(name);
    return true;
}

bool replace(const std::string& from, const std::string& to, std::string* why, bool syncFolder) {
    if (!usablePath(to) || ::rename(from.c_str(), to.c_str()) != 0) {
        // Read before the unlink, which may change errno.
        int error = usablePath(to) ? errno : EINVAL;
        ::unlink(from.c_str());
        explain(why, to, "replacing", error);
        return false;
    }
    if (!syncFolder) return true;
    // The rename lives in the folder; without this a power cut can bring back the old name.
    // A folder that cannot be flushed does not undo the rename already made.
    int dirFd = ::open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool writeAtomically(const std::string& path, const void* data, std::size_t size,
                     std::string* why) {
    std::string temp;
    return writeBeside(path, data, size, temp, why) && replace(temp, path, why);
}

void removeDeadWritersTemporaries(const std::string& path) {
    if (!usablePath(path)) return;
    const std::size_t slash = path.rfind('/');
    const std::string folder = folderOf(path);
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::size_t dot = name.find('.', prefix.size());
        // For path "save", the name "save.tmp42.0" leaves "42"; without a second dot the whole
        // rest is taken.
        const std::string digits =
            name.substr(prefix.size(), dot == std::string::npos ? dot : dot - prefix.size());
        // Nine digits at most keep the number within a 32-bit pid_t.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::strtol(digits.c_str(), nullptr, 10));
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 only asks whether the process exists. ESRCH alone counts as dead: EPERM means
        // it is alive under another user, so its file stays.
        if (::kill(pid, 0) == -1 && errno == ESRCH) ::unlink((folder + name).c_str());
    }
    ::closedir(dir);
}

}  // namespace tc::file
