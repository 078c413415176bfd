// The real program in a window under Xvfb with a window manager (openbox): F11 and
// Alt+Enter switch fullscreen on and off, and the window's size, place and fullscreen state
// come back at the next start; a stored place that no longer fits, or a damaged file, gives
// the default placement; under Xvfb's software GL the game draws without the GL driver in its
// memory; a click on the match notice's Cancel gives up waiting for the match service. Keys
// and clicks go in through the X test extension (xdotool), geometry is read
// from the X server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/WindowPlacement.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using plat::ScreenRect;
using plat::WindowPlacement;
using Child = tc::test::ChildProcess;

constexpr int kScreenW = 1280, kScreenH = 1024;

// Polls until `done` holds; generous, because the machine may be loaded: a wait, not a
// measure.
bool waitFor(const std::function<bool()>& done, double seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

bool onPath(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class WindowProgram : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            ASSERT_TRUE(onPath(tool)) << tool << " is missing (bash scripts/setup.sh installs it)";
        ASSERT_FALSE(dir_.path().empty());
        data_ = dir_.file("data");
        fs::create_directories(data_);
        // Xvfb picks a free display itself and writes its number to the file.
        const std::string numberFile = dir_.file("display");
        xvfb_ = std::make_unique<Child>(
            "sh", std::vector<std::string>{
                      "-c", "exec Xvfb -displayfd 3 -screen 0 " + std::to_string(kScreenW) + "x" +
                                std::to_string(kScreenH) + "x24 3>'" + numberFile + "'"});
        ASSERT_TRUE(waitFor([&] {
            std::ifstream in(numberFile);
            std::string number;
            return bool(in >> number) && !number.empty() && (display_ = ":" + number, true);
        })) << "Xvfb did not start";
        const std::string ready = dir_.file("wm-ready");
        wm_ = std::make_unique<Child>(
            "openbox", std::vector<std::string>{"--startup", "touch '" + ready + "'"},
            std::vector<std::string>{"DISPLAY=" + display_});
        ASSERT_TRUE(waitFor([&] { return fs::exists(ready); })) << "openbox did not start";
    }

    // Runs an X tool on the test's display; its standard output.
    std::string x(const std::string& command) {
        std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(line.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            ::pclose(pipe);
        }
        return out;
    }

    // Starts the game (with `extra` options) and waits for its window.
    void startGame(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--data", data_, "--screenshots", dir_.file("shots")};
        args.insert(args.end(), extra.begin(), extra.end());
        game_ = std::make_unique<Child>(
            TC_TILECRAFTER_BIN, args,
            // The X, D-Bus and GL libraries keep some allocations to the end of a windowed
            // run; the sanitizers' other findings still end it with a failing status.
            std::vector<std::string>{"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11",
                                     "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_GT(game_->pid(), 0);
        ASSERT_TRUE(waitFor([&] { return !window().empty(); })) << "no window";
    }
    // The game's window, asked for every time: SDL may make its X window again when the
    // renderer wants a GL one, so an id found early can already be gone.
    std::string window() {
        std::istringstream found(
            x("xdotool search --onlyvisible --pid " + std::to_string(game_->pid())));
        std::string id, last;
        while (found >> id) last = id;
        return last;
    }
    // The window's client area as the X server has it.
    ScreenRect geometry() {
        std::istringstream shell(x("xdotool getwindowgeometry --shell " + window()));
        ScreenRect r;
        std::string line;
        while (std::getline(shell, line)) {
            auto value = [&](const char* name) {
                return std::atoi(line.substr(std::string(name).size() + 1).c_str());
            };
            if (line.rfind("X=", 0) == 0) r.x = value("X");
            if (line.rfind("Y=", 0) == 0) r.y = value("Y");
            if (line.rfind("WIDTH=", 0) == 0) r.width = value("WIDTH");
            if (line.rfind("HEIGHT=", 0) == 0) r.height = value("HEIGHT");
        }
        return r;
    }
    bool sizeBecomes(int w, int h) {
        return waitFor([&] {
            ScreenRect r = geometry();
            return r.width == w && r.height == h;
        });
    }
    void press(const std::string& keys) {
        x("xdotool windowactivate --sync " + window());
        x("xdotool key --clearmodifiers " + keys);
    }
    // SIGTERM, as a session's end sends it: the program ends at its next frame.
    void stopGame() {
        ASSERT_EQ(::kill(game_->pid(), SIGTERM), 0);
        const int status = game_->wait(30);
        ASSERT_NE(status, -1) << "the game did not end: " << game_->output();
        EXPECT_EQ(status, 128 + SIGTERM) << game_->output();
        game_.reset();
    }
    // Asked to end first, so Xvfb takes its socket and lock file with it.
    void TearDown() override {
        for (Child* c : {game_.get(), wm_.get(), xvfb_.get()}) {
            if (!c) continue;
            c->signal(SIGTERM);
            c->wait(10);
        }
    }
    std::optional<WindowPlacement> stored() { return plat::loadPlacement(data_ + "/"); }

    tc::test::TempDir dir_{"window-program"};
    std::string data_, display_;
    std::unique_ptr<Child> xvfb_, wm_, game_;
};

TEST_F(WindowProgram, FullscreenKeysAndThePlaceAreKeptBetweenStarts) {
    startGame();
    ASSERT_TRUE(sizeBecomes(480, 800));
    const ScreenRect firstPlace = geometry();
    x("xdotool windowmove " + window() + " 100 50");
    x("xdotool windowsize " + window() + " 600 900");
    ASSERT_TRUE(sizeBecomes(600, 900));
    ASSERT_TRUE(waitFor([&] { return geometry().x != firstPlace.x; }));
    const ScreenRect moved = geometry();
    stopGame();
    std::optional<WindowPlacement> kept = stored();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->windowed, (ScreenRect{100, 50, 600, 900}));  // the frame's corner
    EXPECT_FALSE(kept->fullscreen);

    // Back where it was left; F11 fills the screen, and the picture keeps its shape there.
    startGame();
    ASSERT_TRUE(sizeBecomes(600, 900));
    EXPECT_EQ(geometry(), moved);
    press("F11");
    ASSERT_TRUE(sizeBecomes(kScreenW, kScreenH));
    press("F12");
    const fs::path shot = dir_.file("shots/tilecrafter-001.png");
    unsigned char header[24] = {};
    ASSERT_TRUE(waitFor([&] {
        std::ifstream png(shot, std::ios::binary);
        return png.read(reinterpret_cast<char*>(header), sizeof header) && header[0] == 0x89;
    }));
    auto big = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(big(16), kScreenW);
    EXPECT_EQ(big(20), kScreenH);
    stopGame();
    kept = stored();
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->fullscreen);
    EXPECT_EQ(kept->windowed, (ScreenRect{100, 50, 600, 900}));

    // Starts fullscreen; Alt+Enter gives back the window it had.
    startGame();
    ASSERT_TRUE(sizeBecomes(kScreenW, kScreenH));
    press("alt+Return");
    ASSERT_TRUE(sizeBecomes(600, 900));
    ASSERT_TRUE(waitFor([&] { return geometry() == moved; }));
    stopGame();
    kept = stored();
    ASSERT_TRUE(kept.has_value());
    EXPECT_FALSE(kept->fullscreen);
    EXPECT_EQ(kept->windowed, (ScreenRect{100, 50, 600, 900}));
}

// Xvfb has only Mesa's CPU rasteriser: the window draws with SDL's software renderer, and the
// GL driver, which was asked about in a child process, is not in the game's memory.
TEST_F(WindowProgram, UnderASoftwareGlTheGameDrawsWithoutTheGlDriverLoaded) {
    startGame();
    ASSERT_TRUE(sizeBecomes(480, 800));
    press("F12");
    const fs::path shot = dir_.file("shots/tilecrafter-001.png");
    ASSERT_TRUE(waitFor([&] { return fs::exists(shot) && fs::file_size(shot) > 1000; }));
    std::ifstream maps("/proc/" + std::to_string(game_->pid()) + "/maps");
    std::string line;
    std::vector<std::string> gl;
    while (std::getline(maps, line))
        for (const char* driver : {"libLLVM", "_dri.so", "libGLX_mesa", "libEGL_mesa"})
            if (line.find(driver) != std::string::npos) gl.push_back(line);
    EXPECT_TRUE(gl.empty()) << gl.front();
    // The child that answered is gone, not left as a zombie.
    std::ifstream children("/proc/" + std::to_string(game_->pid()) + "/task/" +
                           std::to_string(game_->pid()) + "/children");
    std::string child;
    EXPECT_FALSE(children >> child) << "child " << child << " still there";
    stopGame();
}

TEST_F(WindowProgram, APlaceThatNoLongerFitsOrADamagedFileGivesTheDefault) {
    const std::string file = data_ + "/" + plat::kWindowPlacementFile;
    const WindowPlacement offScreen{{kScreenW + 200, 40, 600, 900}, false};
    const WindowPlacement tooTall{{0, 0, 600, kScreenH + 100}, false};
    const std::string cases[] = {
        plat::formatPlacement(offScreen),
        plat::formatPlacement(tooTall),
        plat::formatPlacement(WindowPlacement{{100, 50, 600, 900}, false}).substr(0, 40),
        std::string("\0\0\0\xff\xfe garbage", 14),
    };
    std::optional<ScreenRect> defaultPlace;
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
        }
        startGame();
        ASSERT_TRUE(sizeBecomes(480, 800));
        if (!defaultPlace) defaultPlace = geometry();
        EXPECT_EQ(geometry(), *defaultPlace);
        // Centred on the screen, whatever the frame adds above it.
        EXPECT_NEAR(defaultPlace->x + defaultPlace->width / 2, kScreenW / 2, 4);
        stopGame();
        // What the program leaves is a good file of its own.
        std::optional<WindowPlacement> kept = stored();
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->windowed.width, 480);
        EXPECT_EQ(kept->windowed.height, 800);
    }
}

}  // namespace

namespace {

// A loopback UDP port where nothing listens: one the system handed out and took back.
int deadUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
        port = ntohs(at.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace

TEST_F(WindowProgram, AClickOnTheNoticesCancelGivesUpWaitingForTheMatchService) {
    const int port = deadUdpPort();
    ASSERT_GT(port, 0);
    startGame({"--match-service", "127.0.0.1:" + std::to_string(port), "--quick"});
    ASSERT_TRUE(game_->waitForLine(
        "connecting to the match service at 127.0.0.1:" + std::to_string(port), 30))
        << game_->output();
    // The button sits at (240, 712) of the 480 x 800 picture, which keeps its shape in the
    // window; clicked until the first screen is up under the notice and the wait ends.
    auto cancelled = [&] {
        ScreenRect r = geometry();
        double scale = std::min(r.width / 480.0, r.height / 800.0);
        int cx = int((r.width - 480 * scale) / 2 + 240 * scale);
        int cy = int((r.height - 800 * scale) / 2 + (800 - 712) * scale);
        x("xdotool mousemove --window " + window() + " " + std::to_string(cx) + " " +
          std::to_string(cy) + " click 1");
        return game_->waitForLine("cancelled", 0.5).has_value();
    };
    EXPECT_TRUE(waitFor(cancelled, 60)) << game_->output();
    // The game goes on without the match, until it is asked to end.
    stopGame();
}
