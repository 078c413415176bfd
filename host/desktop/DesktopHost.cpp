/*
 * Receives the game's numbered messages and either answers them at once through host_entry, acts
 * on the desktop, or passes them to the match links. The sendData overloads are the way in, and
 * codes they do not handle are dropped. Web addresses pass through open, which checks them before
 * the opener runs. The two match links are borrowed pointers that may be null, and each is tested
 * separately, so a message can go to one, both or neither.
 */
#include "host/desktop/DesktopHost.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <SDL.h>

#include "engine/asset/FileUtils.h"
#include "game/bridge/HostEntryPoints.h"
#include "game/bridge/MessageCodes.h"
#include "game/format/GameMode.h"
#include "game/match/GameManager.h"
#include "host/desktop/MatchLink.h"
#include "host/desktop/RecordsCard.h"
#include "host/desktop/ServiceLink.h"
#include "host/desktop/SnapshotTrace.h"
#ifdef __EMSCRIPTEN__
#include "host/web/WebLinks.h"
#endif

using namespace tc;

#ifndef TC_VERSION_TEXT
#define TC_VERSION_TEXT "1.0.0"
#endif
#ifndef TC_SOCIAL_PAGE_URL
#define TC_SOCIAL_PAGE_URL ""
#endif
#ifndef TC_VIDEO_CHANNEL_URL
#define TC_VIDEO_CHANNEL_URL ""
#endif
#ifndef TC_STORE_URL_FORMAT
#define TC_STORE_URL_FORMAT "https://play.google.com/store/apps/details?id=%s"
#endif

namespace host {

namespace {

namespace out = tc::msg::out;
namespace in = tc::msg::in;

bool startsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 compares the start only, without scanning the rest of
    // the text.
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

DesktopHost::Settings DesktopHost::buildSettings(const std::string& languageOverride) {
    return Settings{TC_VERSION_TEXT, languageOverride, TC_SOCIAL_PAGE_URL, TC_VIDEO_CHANNEL_URL,
                    TC_STORE_URL_FORMAT};
}

// An empty opener is replaced by openWithXdgOpen, so open can call opener_ without testing it.
DesktopHost::DesktopHost(Settings settings, Opener opener)
    : settings_(std::move(settings)),
      opener_(opener ? std::move(opener) : Opener(openWithXdgOpen)) {}

DesktopHost::~DesktopHost() {
    // Clears the registration only if it is still this host's, so destroying an old host leaves a
    // newer one installed.
    if (HostLink::current() == this) tc::HostLink::install(nullptr);
}

std::string DesktopHost::localeName() {
    // The order is the precedence. A variable that is set but empty is passed over, so the next
    // one decides.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0]) return value;
    }
    return {};
}

std::string DesktopHost::languageOfLocale(const std::string& locale) {
    // Cuts the encoding or the modifier, whichever comes first: "sr_RS@latin" becomes "sr_RS".
    // With neither present, find_first_of gives npos and the whole name is kept.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en";
    return name;
}

std::string DesktopHost::deviceLanguageFor(const std::string& languageOverride) {
    if (languageOverride == "zhs") return "zh_CN";
    if (languageOverride == "zht") return "zh_TW";
    return languageOverride;
}

std::string DesktopHost::fallbackNotice(const std::string& deviceLanguage) {
    const std::string code = tc::GameManager::languageCodeFor(deviceLanguage.c_str());
    // The code "en" can mean an English device or a language without a table. The device language
    // tells them apart: "en_GB" needs no notice.
    if (code == "en") {
        if (startsWith(deviceLanguage, "en")) return {};
        return "text: no text table for the language \"" + deviceLanguage + "\"; using English";
    }
    if (eng::FileUtils::getInstance()->isFileExist("txt/" + code + ".txt")) return {};
    return "text: the text table txt/" + code + ".txt is missing from the assets; using English";
}

std::string DesktopHost::countryOfLocale(const std::string& locale) {
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    // Everything after the first separator counts as the country: "en_us" gives "US", while
    // "zh_Hant_TW" leaves "Hant_TW", which at seven characters is too long and gives "none".
    std::size_t sep = name.find_first_of("_-");
    if (sep == std::string::npos) return "none";
    std::string country = name.substr(sep + 1);
    if (country.empty() || country.size() > 4) return "none";
    for (char& c : country) {
        // The cast matters because isalnum and toupper are undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) return "none";
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return country;
}

bool DesktopHost::isOpenableUrl(const std::string& url) {
    if (!(startsWith(url, "https://") || startsWith(url, "http://") ||
          startsWith(url, "market://")))
        return false;
    // No spaces or control bytes: the browser gets exactly one well-formed argument.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

bool DesktopHost::isPackageName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c == '.')) return false;
    return true;
}

bool DesktopHost::openWithXdgOpen(const std::string& url) {
    if (!isOpenableUrl(url)) return false;
    // Two forks: the browser launcher is adopted by init, so no zombie is left behind and the
    // game never waits on the browser.
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        pid_t grandchild = ::fork();
        // execvp returns only on failure. _exit then ends the copied process without running the
        // game's exit handlers or flushing its inherited output buffers a second time.
        if (grandchild == 0) {
            char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()),
                                  nullptr};
            ::execvp("xdg-open", argv);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; EINTR therefore means try again,
    // and other errors give up.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // Success means the second fork worked. If xdg-open is not installed, the grandchild ends with
    // 127, which is not seen here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DesktopHost::open(const std::string& url) {
    if (isOpenableUrl(url)) opener_(url);
}

// Codes without a case of their own count as offered, including those sendData ignores.
bool DesktopHost::offers(int code) const {
    switch (code) {
        case out::kOpenSocialPage:
            return isOpenableUrl(settings_.socialPageUrl);
        case out::kOpenVideoChannel:
            return isOpenableUrl(settings_.videoChannelUrl);
        case out::kOpenStorePage:
        case out::kStorePageToHost:
            return settings_.storeUrlFormat.find("%s") != std::string::npos;
        // The store's list of the maker's games has no address here.
        case out::kOpenMoreGames:
            return false;
        default:
            return true;
    }
}

std::string DesktopHost::shareText(const std::string& invitation, int mode, int stage) {
    // Mode titles for a sentence, not the capitals of the mode buttons.
    static const char* const kTitleKeys[tc::kModeCount] = {
        "SHARE_MODE_CLASSIC", "SHARE_MODE_DOUBLE", "SHARE_MODE_SHAPE",
        "SHARE_MODE_SPIN",    "SHARE_MODE_TRICK",  "SHARE_MODE_FUSION"};
    std::string text = invitation.empty() ? std::string("Tilecrafter") : invitation;
    // The mode is tested first because stageCount and the kTitleKeys index below both use it. A
    // stage outside 1 to stageCount leaves the invitation alone, without the stage line.
    if (!tc::isGameMode(mode) || stage < 1 || stage > tc::stageCount(mode)) return text;
    return fillIn(
        tableText("SHARE_STAGE"),
        {{"text", text}, {"mode", tableText(kTitleKeys[mode])}, {"stage", std::to_string(stage)}});
}

bool DesktopHost::copyToClipboard(const std::string& text) {
#ifdef __EMSCRIPTEN__
    // A negative result means the page did not take the request, and SDL is tried instead. 0 or 1
    // is final: failure or success.
    if (int handed = copyToPageClipboard(text); handed >= 0) return handed == 1;
#endif
    // SDL's clipboard belongs to its video subsystem, so a run without video reports false here.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

void DesktopHost::share() {
    // The game's own invitation in the player's language, with where the player is.
    std::string text = shareText(tc::host_entry::getStr("SHARE_TEXT"), tc::host_entry::getMode(),
                                 tc::host_entry::getMapLevel());
    // Copying comes first because its result chooses the notice.
    const bool copied = copyToClipboard(text);
    showNotice(shareNotice(copied, text), copied ? "SHARE_COPIED" : "SHARE_NO_CLIPBOARD");
}

void DesktopHost::sendData(int code) {
    switch (code) {
        case out::kAskVersion:
            tc::host_entry::receiveChar(in::kVersion, settings_.version.c_str());
            break;
        case out::kAskCountry:
            // The country follows the locale even under a language override: LANG=ko_KR.UTF-8 with
            // --lang en still reports "KR".
            tc::host_entry::receiveChar(in::kMyCountry, countryOfLocale(localeName()).c_str());
            break;
        case out::kAskLanguage: {
            // With --lang zht the game is told "zh_TW"; with no override, LANG=ko_KR.UTF-8 makes
            // it "ko_KR".
            std::string language = settings_.languageOverride.empty()
                                       ? languageOfLocale(localeName())
                                       : deviceLanguageFor(settings_.languageOverride);
            // Said once per run: the game itself falls back without a word.
            static bool told = false;
            // The flag is static, so it is shared by all hosts in the process. It is set only when
            // a notice is printed.
            if (std::string notice = fallbackNotice(language); !notice.empty() && !told) {
                told = true;
                std::fprintf(stderr, "%s\n", notice.c_str());
            }
            tc::host_entry::receiveChar(in::kLanguage, language.c_str());
            break;
        }
        // There is no games service here: every sign-in attempt ends signed out, and the
        // buttons that would show the service's awards and rankings show the player's own.
        case out::kSignIn:
            tc::host_entry::receive(in::kSignedOut);
            showRecordsCard();
            break;
        case out::kSignOut:
            tc::host_entry::receive(in::kSignedOut);
            break;
        case out::kShowAchievements:
        case out::kShowLeaderboards:
            showRecordsCard();
            break;
        case out::kShare:
            share();
            break;
        case out::kOpenSocialPage:
            open(settings_.socialPageUrl);
            break;
        case out::kOpenVideoChannel:
            open(settings_.videoChannelUrl);
            break;
        case out::kShowBanner:
            // The main menu shows the banner when it opens: from then on the game can ask
            // the player about an invitation.
            if (matchLink_) matchLink_->gameCanAsk();
            if (serviceLink_) serviceLink_->gameCanAsk();
            break;
        case out::kRematch:
        case out::kAllRoundsCleared:
        case out::kReady:
        case out::kAcceptInvitation:
        case out::kLeaveMatch:
            // One body serves all five codes; the link gets the code itself to tell them apart.
            if (matchLink_) matchLink_->fromGame(code);
            if (serviceLink_) serviceLink_->fromGame(code);
            break;
        default:
            break;
    }
}

void DesktopHost::sendData(int code, int first, int second) {
    // Only the first value is forwarded; the second is not used.
    if (code != out::kRoundsCleared) return;
    if (matchLink_) matchLink_->fromGameRounds(first);
    if (serviceLink_) serviceLink_->fromGameRounds(first);
}

void DesktopHost::sendData(int code, const unsigned char (&bytes)[4]) {
    if (code != out::kSnapshot) return;
    // Traced once even when both links receive the snapshot, and not at all when neither is set.
    if (matchLink_ || serviceLink_) traceSnapshot("sent", bytes);
    if (matchLink_) matchLink_->fromGameSnapshot({bytes[0], bytes[1], bytes[2], bytes[3]});
    if (serviceLink_) serviceLink_->fromGameSnapshot({bytes[0], bytes[1], bytes[2], bytes[3]});
}

void DesktopHost::sendData(int code, const char* text) {
    // The name test also keeps characters such as '&', '/' and '%' out of the address built below.
    if (code != out::kStorePageToHost || !text || !isPackageName(text)) return;
    const std::string& format = settings_.storeUrlFormat;
    std::size_t slot = format.find("%s");
    if (slot == std::string::npos) return;
    // Skipping two characters removes "%s": the format "a%sb" with "x.y" gives "ax.yb". The text
    // is joined, not formatted, so other percent signs in the address stay as they are.
    open(format.substr(0, slot) + text + format.substr(slot + 2));
}

}  // namespace host
