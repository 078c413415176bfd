// The desktop's answers for the terms screen: the language of the user's locale (or --lang),
// the app's package name, and policy pages opened in the browser like the game's other
// links. Headless runs pass an opener that opens nothing.
#pragma once

#include <string>

#include "game/bridge/AgreeLink.h"
#include "host/desktop/DesktopHost.h"

namespace host {

class DesktopAgreeLink : public tc::AgreeLink {
public:
    DesktopAgreeLink(std::string languageOverride, DesktopHost::Opener opener);
    ~DesktopAgreeLink() override;
    void install() { tc::AgreeLink::install(this); }

    std::string agm_getDeviceLanguage() override;
    // The store package of the build (TC_STORE_PACKAGE), as the phone's host reports its own.
    std::string agm_getPackageName() override;
    void agm_openUrl(const char* url) override;
    // Only web pages open here; a build without the policy site's address has none.
    bool canOpenUrl(const std::string& url) const override;

private:
    std::string languageOverride_;
    DesktopHost::Opener opener_;
};

}  // namespace host
