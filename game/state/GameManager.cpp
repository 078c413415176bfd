/*
 * Keeps the texts, opponent figures, language and status word that other code sets and reads
 * through one shared instance. Texts go through copyField into fixed-size fields, and the
 * opponent's numbers are clamped on entry. The device language is first reduced to one of the
 * game's own codes, which is stored and then used to load the matching texts.
 */
#include "game/state/GameManager.h"

#include <algorithm>
#include <cstring>

#include "core/ProcessSingleton.h"
#include "core/Utf8.h"
#include "game/persist/PlayerInfo.h"
#include "game/text/StringUtil.h"

namespace tc {

namespace {

template <std::size_t N>
void copyField(char (&field)[N], const char* text) {
    std::size_t n = utf8::fitLength(text, N - 1);
    // The whole field is wiped, so a shorter text leaves no bytes of a longer one behind and the
    // last byte stays zero. `text` must therefore not point into `field`. The copy is skipped for
    // n == 0 because memcpy may not be given a null pointer even for no bytes.
    std::memset(field, 0, N);
    if (n) std::memcpy(field, text, n);
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

GameManager* GameManager::getInstance() {
    return singleton::Slot<GameManager>::get([] { return new GameManager(); });
}

GameManager::GameManager() {
    copyField(myNationalCode_, "none");
    copyField(languageCode_, "en");
    copyField(enemyNationalCode_, "none");
    copyField(enemyName_, "Player");
    copyField(inviterName_, "");
    copyField(version_, "1.0.0");
}

void GameManager::setMyNationalCode(const char* code) {
    copyField(myNationalCode_, code);
}

void GameManager::setEnemyNationalCode(const char* code) {
    copyField(enemyNationalCode_, code);
}

void GameManager::setEnemyName(const char* name) {
    copyField(enemyName_, name);
}

void GameManager::setInviterName(const char* name) {
    copyField(inviterName_, name);
}

void GameManager::setEnemyWinCount(int count) {
    // Out-of-range counts are pulled to the nearest limit and not refused: -3 is stored as 0.
    enemyWinCount_ = std::clamp(count, 0, PlayerInfo::kMaxRecord);
}

void GameManager::setEnemyLoseCount(int count) {
    enemyLoseCount_ = std::clamp(count, 0, PlayerInfo::kMaxRecord);
}

void GameManager::setEnemyStep(int rounds) {
    enemyStep_ = std::clamp(rounds, 0, kMatchRounds);
}

void GameManager::setVersion(const char* version) {
    copyField(version_, version);
}

const char* GameManager::languageCodeFor(const char* text) {
    // The order matters: text[1] is read only once text[0] is known not to be the end.
    if (!text || !text[0] || !text[1]) return "en";
    static const char* const kTwoLetter[] = {"ko", "ja", "de", "es", "fr", "hi",
                                             "it", "pt", "ru", "th", "tr", "vi"};
    // Only the first two characters count, so "pt_BR" and "pt_PT" both give "pt". The result
    // points to a constant and needs no freeing.
    for (const char* code : kTwoLetter)
        if (text[0] == code[0] && text[1] == code[1]) return code;
    // Indonesian has two codes, the current "id" and the older "in"; both give "in".
    if (startsWith(text, "id") || startsWith(text, "in")) return "in";
    if (startsWith(text, "zh"))
        return startsWith(text, "zh_CN") || startsWith(text, "zh-hans") ? "zhs" : "zht";
    return "en";
}

const char* GameManager::imageFolderFor(const char* code) {
    if (code && std::strcmp(code, "ko") == 0) return "kr";
    if (code && std::strcmp(code, "ja") == 0) return "jp";
    return "en";
}

void GameManager::setMyLanguage(const char* deviceLanguage) {
    copyField(languageCode_, languageCodeFor(deviceLanguage));
    // Runs after the copy, because it is handed the stored code and not the device's text.
    StringUtil::Instance()->loadTxt(languageCode_);
}

void GameManager::setStatus(const unsigned char* bytes) {
    if (!bytes) return;
    std::uint32_t word;
    // Reads four bytes, so the caller must supply that many. memcpy allows any alignment, and
    // getStatus copies back in the same byte order.
    std::memcpy(&word, bytes, sizeof word);
    status_ = word;
}

const unsigned char* GameManager::getStatus() {
    std::uint32_t word = status_;
    // The view is one shared buffer that the next call overwrites; copy the bytes to keep them.
    std::memcpy(statusView_, &word, sizeof word);
    return statusView_;
}

}  // namespace tc
