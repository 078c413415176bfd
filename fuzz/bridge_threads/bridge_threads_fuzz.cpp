// libFuzzer target for the host bridge called from two host threads at once while the
// engine's thread runs its frames: the input is split in two scripts of calls (a selector
// byte, a length byte and that many bytes each: names, countries, languages, versions,
// cloud texts, confirmations, lookups, snapshots), one per thread. Afterwards every text
// field holds a whole prefix of one text some thread sent, never a mix of two, and the
// language is one the game maps to. Run it under ThreadSanitizer to see the races too.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "fuzz/common/FuzzSupport.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/match/GameManager.h"

using namespace tc;
using tcfuzz::check;

namespace {

struct Call {
    int selector;
    std::string text;
};

std::vector<Call> script(const std::uint8_t* data, std::size_t size) {
    std::vector<Call> calls;
    std::size_t at = 0;
    while (at + 2 <= size) {
        int selector = data[at] % 8;
        std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        calls.push_back(
            {selector, std::string(reinterpret_cast<const char*>(data + at + 2), length)});
        at += 2 + length;
    }
    return calls;
}

void run(const std::vector<Call>& calls) {
    for (const Call& c : calls) {
        const char* text = c.text.c_str();
        switch (c.selector) {
            case 0:
                host_entry::receiveChar(24, text);
                break;
            case 1:
                host_entry::receiveChar(25, text);
                break;
            case 2:
                host_entry::receiveChar(53, text);
                break;
            case 3:
                host_entry::receiveChar(57, text);
                break;
            case 4:
                host_entry::receiveChar(56, text);
                break;
            case 5:
                host_entry::callbackAchievement(c.text.empty() ? 0 : 50 + c.text[0] % 40);
                break;
            case 6:
                host_entry::getStr(text);
                break;
            default:
                host_entry::receiveDataByteArray(
                    6, reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
                host_entry::getWinCount();
                break;
        }
    }
}

// The field holds a prefix of a text one of the scripts sent for it (or its start value).
void checkField(const char* field, std::size_t size, const std::set<std::string>& sent) {
    std::size_t n = strnlen(field, size);
    check(n < size, "text field is terminated inside its size");
    std::string_view kept(field, n);
    for (const std::string& s : sent) {
        std::string_view whole(s.c_str());  // a zero byte ends the host's text
        if (whole.substr(0, n) == kept) return;
    }
    tcfuzz::fail("a text field holds what no thread sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        eng::FileUtils::getInstance()->setWritablePath(tcfuzz::ScratchFolder::instance().path());
        host_entry::attachEngineThread();  // this thread runs the frames
        return true;
    }();
    (void)ready;
    std::size_t half = size / 2;
    std::vector<Call> first = script(data, half), second = script(data + half, size - half);
    std::set<std::string> names = {GameManager::getInstance()->getEnemyName()};
    std::set<std::string> countries = {GameManager::getInstance()->getEnemyNationalCode()};
    std::set<std::string> versions = {GameManager::getInstance()->getVersion()};
    for (const auto* calls : {&first, &second})
        for (const Call& c : *calls) {
            if (c.selector == 0) names.insert(c.text);
            if (c.selector == 1) countries.insert(c.text);
            if (c.selector == 3) versions.insert(c.text);
        }
    std::atomic<int> running{2};
    std::thread a([&] {
        run(first);
        --running;
    });
    std::thread b([&] {
        run(second);
        --running;
    });
    eng::Scheduler* frames = eng::Director::getInstance()->getScheduler();
    while (running > 0) frames->runFunctionsQueuedForMainThread();
    a.join();
    b.join();
    frames->runFunctionsQueuedForMainThread();
    GameManager* game = GameManager::getInstance();
    checkField(game->getEnemyName(), GameManager::kEnemyNameSize, names);
    checkField(game->getEnemyNationalCode(), GameManager::kNationalCodeSize, countries);
    checkField(game->getVersion(), GameManager::kVersionSize, versions);
    static const std::set<std::string> kCodes = {"en", "ko", "ja", "de", "es", "fr", "hi",  "in",
                                                 "it", "pt", "ru", "th", "tr", "vi", "zhs", "zht"};
    check(kCodes.count(game->getMyLanguageCode()) == 1, "the language is one the game has");
    return 0;
}
