// The terms screen's seam to the host: the device language, the app's package name and
// opening a policy page in the browser. The phone's JNI bridge implements it; with none
// installed the texts are empty and nothing opens, as when the host class is missing.
#pragma once

#include <atomic>
#include <string>

namespace tc {

class AgreeLink {
public:
    virtual ~AgreeLink() = default;

    virtual std::string agm_getDeviceLanguage() = 0;
    virtual std::string agm_getPackageName() = 0;
    virtual void agm_openUrl(const char* url) = 0;
    // Whether this host can open the page at all. Not one of the host's calls: the terms
    // screen asks it so as to leave out a button that would lead nowhere (a desktop build
    // given no address for the pages). True unless a host says otherwise, as on the phone.
    virtual bool canOpenUrl(const std::string& url) const { return true; }

    // The installed link, or null; the caller keeps it alive while it is installed.
    static void install(AgreeLink* link) { slot().store(link); }
    static AgreeLink* current() { return slot().load(); }

    // What the terms screen calls: the installed link's answers, or empty ones.
    static std::string deviceLanguage() {
        AgreeLink* link = current();
        return link ? link->agm_getDeviceLanguage() : std::string();
    }
    static std::string packageName() {
        AgreeLink* link = current();
        return link ? link->agm_getPackageName() : std::string();
    }
    static bool opens(const std::string& url) {
        AgreeLink* link = current();
        return !link || link->canOpenUrl(url);
    }
    static void openUrl(const char* url) {
        if (AgreeLink* link = current(); link && url) link->agm_openUrl(url);
    }

private:
    static std::atomic<AgreeLink*>& slot() {
        static std::atomic<AgreeLink*> link{nullptr};
        return link;
    }
};

}  // namespace tc
