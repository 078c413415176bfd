#include "game/bridge/Adapter.h"

#include <atomic>
#include <cstring>

#include "core/ProcessSingleton.h"
#include "game/bridge/HostLink.h"
#include "game/bridge/MessageCodes.h"

namespace tc {

namespace {

constexpr int kStorePageAsked = msg::out::kOpenStorePage;
constexpr int kStorePageSent = msg::out::kStorePageToHost;

Adapter::HostWork& hostWork() {
    static Adapter::HostWork work;
    return work;
}

// Written at launch on the engine's thread; a host may send from its own.
std::atomic<void (*)(int)> sentWatch{nullptr};

// Hosts receive texts as C strings; a missing text travels as an empty one rather than a
// null the host would have to guard against.
const char* orEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

Adapter* Adapter::getInstance() {
    return singleton::Slot<Adapter>::get([] { return new Adapter(); });
}

bool Adapter::offers(int code) const {
    HostLink* link = HostLink::current();
    return !link || link->offers(code);
}

bool Adapter::hostDecidesMatches() const {
    HostLink* link = HostLink::current();
    return link && link->decidesMatches();
}

void Adapter::setHostWork(const HostWork& work) {
    hostWork() = work;
}

void Adapter::setSentWatch(void (*watch)(int code)) {
    sentWatch.store(watch);
}

void Adapter::gameStart(float) {
    if (hostWork().gameStart) hostWork().gameStart();
}

void Adapter::showInvitePopup(float) {
    if (hostWork().showInvitePopup) hostWork().showInvitePopup();
}

void Adapter::send(int code) {
    // Before the host: a host may answer inside the call, and that answer belongs to the
    // state the code leads to.
    if (void (*watch)(int) = sentWatch.load()) watch(code);
    if (HostLink* link = HostLink::current()) link->sendData(code);
}

void Adapter::send(int code, int first, int second) {
    if (HostLink* link = HostLink::current()) link->sendData(code, first, second);
}

void Adapter::send(int code, const char* text) {
    if (code == kStorePageAsked) code = kStorePageSent;
    if (HostLink* link = HostLink::current()) link->sendData(code, orEmpty(text));
}

void Adapter::send(int code, const char* text, int value) {
    if (HostLink* link = HostLink::current()) link->sendData(code, orEmpty(text), value);
}

void Adapter::send(int code, const char* category, const char* action, const char* label) {
    if (HostLink* link = HostLink::current())
        link->sendData(code, orEmpty(category), orEmpty(action), orEmpty(label));
}

void Adapter::send(int code, const unsigned char* bytes) {
    if (!bytes) return;
    unsigned char copy[4];
    std::memcpy(copy, bytes, sizeof copy);
    if (HostLink* link = HostLink::current()) link->sendData(code, copy);
}

void Adapter::ump_consentRequest() {
    if (HostLink* link = HostLink::current()) link->ump_consentRequest();
}

void Adapter::ump_showPrivacyOptions() {
    if (HostLink* link = HostLink::current()) link->ump_showPrivacyOptions();
}

bool Adapter::ump_getConsentOn() {
    HostLink* link = HostLink::current();
    return link && link->ump_getConsentOn();
}

bool Adapter::ump_getConsentProcessEnd() {
    HostLink* link = HostLink::current();
    return link && link->ump_getConsentProcessEnd();
}

}  // namespace tc
