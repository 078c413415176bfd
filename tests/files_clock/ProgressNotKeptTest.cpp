// Progress that cannot be kept, through the program: the built-in player clears a stage with
// its data folder unreadable, read-only or full. The clear used to be printed and the run
// ended with status 0 while nothing was kept; now the run says why and ends with status 3.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>

#include "game/persist/DataSaveManager.h"
#include "tests/files_clock/FilesClockSupport.h"

using namespace files_clock;

namespace {

constexpr uid_t kNobody = 65534;

struct Folder {
    const char* what;
    // Makes the data folder `data` what the case needs; false when this machine cannot.
    std::function<bool(const std::string& data)> prepare;
    bool asNobody = false;  // run unprivileged, so that permissions hold
    std::function<void(const std::string& data)> undo = [](const std::string&) {};
};

// A tmpfs of a few pages over `data`, filled to the last byte.
bool fillDisk(const std::string& data) {
    fs::create_directories(data);
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=16k") != 0) return false;
    std::FILE* f = std::fopen((data + "/filler").c_str(), "wb");
    if (!f) return false;
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
    for (std::size_t n = 512; n >= 1; n /= 2)  // the last partial block too
        while ((f = std::fopen((data + "/filler" + std::to_string(n)).c_str(), "wb"))) {
            bool wrote = std::fwrite(block.data(), 1, n, f) == n;
            if (std::fclose(f) != 0 || !wrote) break;
        }
    return true;
}

}  // namespace

TEST(ProgressNotKept, TheRunSaysWhyAndEndsWithAStatusOfItsOwn) {
    const bool root = ::geteuid() == 0;
    const Folder folders[] = {
        {"a folder in place of intData.dat",
         [](const std::string& data) {
             return fs::create_directories(data + "/" + tc::DataSaveManager::kIntFile);
         }},
        {"an unreadable intData.dat",
         [](const std::string& data) {
             fs::create_directories(data);
             writeBytes(data + "/" + tc::DataSaveManager::kIntFile, std::vector<std::uint8_t>(16, 0));
             return ::chmod((data + "/" + tc::DataSaveManager::kIntFile).c_str(), 0) == 0;
         },
         true},
        {"a read-only folder",
         [](const std::string& data) {
             fs::create_directories(data);
             return ::chmod(data.c_str(), 0555) == 0;
         },
         true},
        {"a full disk", fillDisk, false,
         [](const std::string& data) { ::umount(data.c_str()); }},
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.what);
        TempDir dir("progress");
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged run goes through
        const std::string data = dir.file("data");
        if (!f.prepare(data)) {
            f.undo(data);
            ADD_FAILURE() << "this machine cannot make " << f.what;
            continue;
        }
        std::vector<std::string> args = {TC_TILECRAFTER_BIN, "--headless", "--autoplay", "--mode",
                                         "classic", "--stage", "1", "--stages", "1", "--data",
                                         data, "--screenshots", dir.file("shots")};
        fs::create_directories(dir.file("shots"));
        ::chmod(dir.file("shots").c_str(), 0777);
        Spawned child = spawn(args, programEnv(), f.asNobody && root ? kNobody : uid_t(-1));
        ProgramRun run = finish(child);
        f.undo(data);
        EXPECT_NE(run.out.find("cleared classic 1"), std::string::npos) << run.out << run.err;
        EXPECT_TRUE(run.exited(3)) << run.status << "\n" << run.err;
        EXPECT_NE(run.err.find("the progress was not kept"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(data), std::string::npos) << run.err;
    }
}
