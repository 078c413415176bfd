// The one seam every message of the game to its host goes through: the six forms of
// "sendData" and the four consent calls. The game's Adapter forwards to whichever host is
// installed here (JNI bridge on the phone, the desktop host, the recording host in tests).
#pragma once

#include <atomic>

namespace tc {

class HostLink {
public:
    virtual ~HostLink() = default;

    // The six message forms; the first argument is always the code. Texts are UTF-8 and
    // valid only during the call.
    virtual void sendData(int code) = 0;
    virtual void sendData(int code, int first, int second) = 0;
    virtual void sendData(int code, const char* text) = 0;
    virtual void sendData(int code, const char* text, int value) = 0;
    virtual void sendData(int code, const char* category, const char* action,
                          const char* label) = 0;
    // Exactly four bytes.
    virtual void sendData(int code, const unsigned char (&bytes)[4]) = 0;

    // Whether a message with this code does something here, asked before a button that only
    // sends it is shown; not a message itself. A host that cannot tell keeps the default:
    // every button is shown, as on the phone.
    virtual bool offers(int code) const { return true; }

    // Whether the host's word decides a match (a referee between the two sides): the game's
    // own last round then waits for the host's code 2 or 4 before the result popup reads the
    // win flag, so that both sides show the one decision. Not a message; false unless a host
    // says otherwise, as on the phone, where the first to clear three rounds shows a win.
    virtual bool decidesMatches() const { return false; }

    virtual void ump_consentRequest() = 0;
    virtual void ump_showPrivacyOptions() = 0;
    virtual bool ump_getConsentOn() = 0;
    virtual bool ump_getConsentProcessEnd() = 0;

    // The installed host, or null when there is none (then every message is dropped and both
    // consent queries answer false, as when the phone's host class cannot be found). The
    // caller keeps the host alive while it is installed.
    static void install(HostLink* link) { slot().store(link); }
    static HostLink* current() { return slot().load(); }

private:
    static std::atomic<HostLink*>& slot() {
        static std::atomic<HostLink*> link{nullptr};
        return link;
    }
};

}  // namespace tc
