// The host on a desktop machine: answers the launch questions from the build and the user's
// locale, ends its consent step at once, opens the game's web and store links in the
// browser, and has no games service or advertising: the awards and ranking buttons open its
// own records card instead, Share copies a line to the clipboard, and a link the build gives
// no address for is not offered, so its button is not shown.
#pragma once

#include <functional>
#include <string>

#include "game/bridge/HostLink.h"

namespace host {

class MatchLink;
class ServiceLink;

class DesktopHost : public tc::HostLink {
public:
    struct Settings {
        std::string version;           // the build's version text
        std::string languageOverride;  // --lang; empty: the locale's language
        std::string socialPageUrl;     // code 29
        std::string videoChannelUrl;   // code 30
        // Code 35: the store page of a package; "%s" stands for the package name.
        std::string storeUrlFormat;
    };
    // Opens a URL for the user; false when it could not be started.
    using Opener = std::function<bool(const std::string& url)>;

    // The build's settings (version text, links) with the given language override.
    static Settings buildSettings(const std::string& languageOverride = {});

    explicit DesktopHost(Settings settings, Opener opener = {});
    ~DesktopHost() override;

    void install() { tc::HostLink::install(this); }
    // The network match the game's match messages go to (null: none, they are dropped).
    void setMatchLink(MatchLink* link) { matchLink_ = link; }
    // The same through the match service.
    void setServiceLink(ServiceLink* link) { serviceLink_ = link; }

    void sendData(int code) override;
    void sendData(int code, int first, int second) override;
    void sendData(int code, const char* text) override;
    void sendData(int code, const char* text, int value) override {}
    void sendData(int code, const char* category, const char* action, const char* label) override {}
    void sendData(int code, const unsigned char (&bytes)[4]) override;

    bool offers(int code) const override;
    // Through the match service its referee decides: the game waits for the verdict.
    bool decidesMatches() const override { return serviceLink_ != nullptr; }

    // The line Share copies: the game's invitation text (its name when empty), then the
    // mode and the stage being played when they are a real stage, in the words and order of
    // the player's language.
    static std::string shareText(const std::string& invitation, int mode, int stage);
    // Puts UTF-8 text on the desktop's clipboard; false when there is none to put it on.
    static bool copyToClipboard(const std::string& text);

    void ump_consentRequest() override { consentEnded_ = true; }
    void ump_showPrivacyOptions() override {}
    bool ump_getConsentOn() override { return false; }
    bool ump_getConsentProcessEnd() override { return consentEnded_; }

    // The user's locale from LC_ALL, LC_MESSAGES or LANG ("ko_KR.UTF-8" and the like).
    static std::string localeName();
    // "ko_KR.UTF-8" -> "ko_KR"; "C" and "POSIX" -> "en".
    static std::string languageOfLocale(const std::string& locale);
    // The device language to report for `--lang`: the game's own codes for Chinese ("zhs",
    // "zht") become the locales that pick them; anything else goes as given.
    static std::string deviceLanguageFor(const std::string& languageOverride);
    // Why the game will speak English for this device language (it has no table of its own,
    // or its table is missing from the assets), or empty when it speaks the language.
    static std::string fallbackNotice(const std::string& deviceLanguage);
    // "ko_KR.UTF-8" -> "KR"; "none" when the locale names no country.
    static std::string countryOfLocale(const std::string& locale);
    // Only http, https and market links are opened.
    static bool isOpenableUrl(const std::string& url);
    // Store package names: letters, digits, '_' and '.', as the stores allow.
    static bool isPackageName(const std::string& name);
    // Starts xdg-open with the URL as its one argument, no shell in between.
    static bool openWithXdgOpen(const std::string& url);

private:
    void open(const std::string& url);
    void share();

    Settings settings_;
    Opener opener_;
    MatchLink* matchLink_ = nullptr;
    ServiceLink* serviceLink_ = nullptr;
    bool consentEnded_ = false;
};

}  // namespace host
