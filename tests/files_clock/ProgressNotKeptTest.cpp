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

struct Folder {
    const char* what;
    // Makes the data folder `data` what the case needs; false when this machine cannot.
    std::function<bool(const std::string& data)> prepare;
    std::function<void(const std::string& data)> undo = [](const std::string&) {};
};

// Permissions do not stop root (tests may run as root): there a read-only mount, or a link
// to a card that is not there, stands in.
const bool kRoot = ::geteuid() == 0;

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
    auto unmount = [](const std::string& data) { ::umount(data.c_str()); };
    const Folder folders[] = {
        {"a folder in place of intData.dat",
         [](const std::string& data) {
             return fs::create_directories(data + "/" + tc::DataSaveManager::kIntFile);
         }},
        {"an unreadable intData.dat",
         [](const std::string& data) {
             fs::create_directories(data);
             const std::string file = data + "/" + tc::DataSaveManager::kIntFile;
             if (kRoot) {
                 fs::create_symlink("/no-such-card/intData.dat", file);
                 return true;
             }
             writeBytes(file, std::vector<std::uint8_t>(16, 0));
             return ::chmod(file.c_str(), 0) == 0;
         }},
        {"a read-only folder",
         [](const std::string& data) {
             fs::create_directories(data);
             if (kRoot) return ::mount("tmpfs", data.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
             return ::chmod(data.c_str(), 0555) == 0;
         },
         [&](const std::string& data) {
             if (kRoot) unmount(data);
         }},
        {"a full disk", fillDisk, unmount},
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.what);
        TempDir dir("progress");
        const std::string data = dir.file("data");
        if (!f.prepare(data)) {
            f.undo(data);
            ADD_FAILURE() << "this machine cannot make " << f.what;
            continue;
        }
        std::vector<std::string> args = {TC_TILECRAFTER_BIN,
                                         "--headless",
                                         "--autoplay",
                                         "--mode",
                                         "classic",
                                         "--stage",
                                         "1",
                                         "--stages",
                                         "1",
                                         "--data",
                                         data,
                                         "--screenshots",
                                         dir.file("shots")};
        ProgramRun run = finish(spawn(args, programEnv()));
        f.undo(data);
        EXPECT_NE(run.out.find("cleared classic 1"), std::string::npos) << run.out << run.err;
        EXPECT_TRUE(run.exited(3)) << run.status << "\n" << run.err;
        EXPECT_NE(run.err.find("the progress was not kept"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(data), std::string::npos) << run.err;
    }
}
