// Small helpers shared by the engine service tests: a temporary folder that cleans up after
// itself, and whole-file reads and writes that bypass the code under test.
#pragma once

#include <string>
#include <vector>

namespace svc_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

bool writeRaw(const std::string& path, const std::string& bytes);
std::string readRaw(const std::string& path, bool* ok = nullptr);
bool exists(const std::string& path);
// Names inside a folder, without "." and "..", sorted.
std::vector<std::string> listFolder(const std::string& folder);

}  // namespace svc_test
