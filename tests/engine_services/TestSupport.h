// Small helpers shared by the engine service tests: the shared temporary folder, and
// whole-file reads and writes that bypass the code under test.

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace svc_test {

using TempDir = tc::test::TempDir;

bool writeRaw(const std::string& path, const std::string& bytes);
std::string readRaw(const std::string& path, bool* ok = nullptr);
bool exists(const std::string& path);
// Names inside a folder, without "." and "..", sorted.
std::vector<std::string> listFolder(const std::string& folder);

}  // namespace svc_test
