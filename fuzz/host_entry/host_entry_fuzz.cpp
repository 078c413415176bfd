// libFuzzer target for what the host hands the game as text or bytes: opponent name and
// country, own country, device language, version, cloud text and the board snapshot. The
// input is a run of messages, each a selector byte, a length byte and that many bytes, so
// that one message can follow another (a short name after a long one). Checks that every
// text field holds a whole-character prefix of what was sent, that the language maps to a
// table the game has, and that a snapshot is taken only whole.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Utf8.h"
#include "engine/asset/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "fuzz/common/FuzzSupport.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/match/GameManager.h"

using namespace tc;

namespace {

using tcfuzz::check;

bool validUtf8(std::string_view s) {
    return tc::utf8::isValid(s);
}

// A field of `size` bytes (terminator included) after the host sent `sent`.
void checkField(const char* field, std::size_t size, const std::string& sent) {
    std::size_t n = strnlen(field, size);
    check(n < size, "text field is terminated inside its size");
    std::string_view kept(field, n);
    check(std::string_view(sent).substr(0, n) == kept, "text field holds a prefix of the text");
    if (sent.size() < size) {
        check(kept == sent, "a text that fits is kept whole");
    } else if (validUtf8(sent)) {
        // At most the one character that would not fit is dropped.
        check(n + 4 > size - 1, "a long text is cut at the last whole character");
        check(validUtf8(kept), "cut text stays valid UTF-8");
    }
}

constexpr const char* kTable = "[QUIT_GAME] Leave this stage? \n[INVITED_FRIEND]\nPlay?\n";

void prepareOnce() {
    static bool done = [] {
        const tcfuzz::ScratchFolder& scratch = tcfuzz::ScratchFolder::instance();
        scratch.put("txt/en.txt",
                    {reinterpret_cast<const std::uint8_t*>(kTable), std::strlen(kTable)});
        eng::FileUtils::getInstance()->setSearchPaths({scratch.path()});
        eng::FileUtils::getInstance()->setWritablePath(scratch.path());
        // As the launch does: the texts the host sends are applied on this thread at once.
        tc::host_entry::attachEngineThread();
        return true;
    }();
    (void)done;
}

void sendText(int selector, const std::string& sent) {
    GameManager* game = GameManager::getInstance();
    // The host's texts are C strings: a zero byte ends them.
    const std::string text = sent.c_str();
    switch (selector) {
        case 0:
        case 1:
            tc::host_entry::receiveChar(selector == 0 ? 18 : 24, sent.c_str());
            checkField(game->getEnemyName(), GameManager::kEnemyNameSize, text);
            if (selector == 0) {
                checkField(game->getInviterName(), GameManager::kEnemyNameSize, text);
                // The dialog it asks for has no scene to open on here: dropped, not kept.
                eng::Director::getInstance()->getScheduler()->runFunctionsQueuedForMainThread();
            }
            break;
        case 2:
            tc::host_entry::receiveChar(25, sent.c_str());
            checkField(game->getEnemyNationalCode(), GameManager::kNationalCodeSize, text);
            break;
        case 3:
            tc::host_entry::receiveChar(52, sent.c_str());
            checkField(game->getMyNationalCode(), GameManager::kNationalCodeSize, text);
            break;
        case 4: {
            tc::host_entry::receiveChar(53, sent.c_str());
            const char* code = game->getMyLanguageCode();
            check(std::strcmp(code, GameManager::languageCodeFor(text.c_str())) == 0,
                  "language stored as mapped");
            const char* folder = game->getImageLanguageFolder();
            check(!std::strcmp(folder, "kr") || !std::strcmp(folder, "jp") ||
                      !std::strcmp(folder, "en"),
                  "image folder is one the game has");
            // Only the English table exists here, so every language reads it.
            check(tc::host_entry::getStr("QUIT_GAME") == "Leave this stage?", "table loaded");
            break;
        }
        case 5:
            tc::host_entry::receiveChar(56, sent.c_str());
            break;
        case 6:
            tc::host_entry::receiveChar(57, sent.c_str());
            checkField(game->getVersion(), GameManager::kVersionSize, text);
            break;
        case 7:
            tc::host_entry::getStr(sent.c_str());
            break;
        case 8: {
            unsigned char before[4];
            std::memcpy(before, game->getStatus(), 4);
            // Exactly the bytes sent, so a read past them is caught.
            std::string exact(sent);
            exact.shrink_to_fit();
            tc::host_entry::receiveDataByteArray(
                6, reinterpret_cast<const unsigned char*>(exact.data()), exact.size());
            const unsigned char* now = game->getStatus();
            if (sent.size() >= 4)
                check(std::memcmp(now, sent.data(), 4) == 0, "snapshot taken");
            else
                check(std::memcmp(now, before, 4) == 0, "short snapshot ignored");
            break;
        }
        default:
            // Codes the game does not take must change nothing and must not crash.
            tc::host_entry::receiveChar(selector * 7, sent.c_str());
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    prepareOnce();
    std::size_t at = 0;
    while (at + 2 <= size) {
        int selector = data[at] % 10;
        std::size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        sendText(selector, std::string(reinterpret_cast<const char*>(data + at), length));
        at += length;
    }
    return 0;
}
