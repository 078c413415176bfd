// Small helpers shared by the art tests: solid-colour fixtures, scratch folders and running
// the command-line tools with their messages captured.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/atlas/PngFile.h"

namespace arttest {

// A w x h picture, transparent except for a filled rectangle whose pixels encode their own
// position, so a misplaced or mis-turned copy shows up as wrong colours.
inline tc::atlas::RgbaImage patterned(int w, int h, int fx, int fy, int fw, int fh,
                                      std::uint8_t tag) {
    tc::atlas::RgbaImage img(w, h);
    for (int y = fy; y < fy + fh; ++y) {
        for (int x = fx; x < fx + fw; ++x) {
            std::uint8_t* p = img.at(x, y);
            p[0] = std::uint8_t(x * 7 + 1);
            p[1] = std::uint8_t(y * 11 + 3);
            p[2] = tag;
            p[3] = 255;
        }
    }
    return img;
}

// A fresh, empty folder under the test binary folder.
inline std::filesystem::path scratch(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(TC_TEST_BINARY_DIR) / "art-test" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr together
};

inline RunResult runTool(const std::string& commandLine, const std::filesystem::path& dir) {
    std::filesystem::path log = dir / "tool-output.txt";
    int rc = std::system((commandLine + " > '" + log.string() + "' 2>&1").c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    FILE* f = std::fopen(log.c_str(), "rb");
    if (f) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.output.append(buf, n);
        std::fclose(f);
    }
    std::filesystem::remove(log);
    return r;
}

inline std::string readAll(const std::filesystem::path& p) {
    std::string s;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

}  // namespace arttest
