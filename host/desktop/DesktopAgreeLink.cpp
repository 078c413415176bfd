/*
 * Answers the terms screen's questions with DesktopHost's locale and address rules, so both hosts
 * agree on what a language or an openable page is. A language override is returned unchanged.
 */
#include "host/desktop/DesktopAgreeLink.h"

#include <utility>

#include "game/bridge/StorePackage.h"

namespace host {

DesktopAgreeLink::DesktopAgreeLink(std::string languageOverride, DesktopHost::Opener opener)
    : languageOverride_(std::move(languageOverride)),
      opener_(opener ? std::move(opener) : DesktopHost::Opener(DesktopHost::openWithXdgOpen)) {}

DesktopAgreeLink::~DesktopAgreeLink() {
    // Another link may have been installed since; only this one's own registration is cleared.
    if (tc::AgreeLink::current() == this) tc::AgreeLink::install(nullptr);
}

std::string DesktopAgreeLink::agm_getDeviceLanguage() {
    if (!languageOverride_.empty()) return languageOverride_;
    return DesktopHost::languageOfLocale(DesktopHost::localeName());
}

std::string DesktopAgreeLink::agm_getPackageName() {
    return tc::appStorePackage();
}

void DesktopAgreeLink::agm_openUrl(const char* url) {
    // Only web pages: the address comes from the settings, but a browser is a program.
    if (url && canOpenUrl(url)) opener_(url);
}

bool DesktopAgreeLink::canOpenUrl(const std::string& url) const {
    return DesktopHost::isOpenableUrl(url);
}

}  // namespace host
