#include "game/bridge/Adapter.h"

#include <cstring>

#include "core/ProcessSingleton.h"
#include "game/bridge/HostLink.h"
#include "game/bridge/MessageCodes.h"
#include "game/state/GameManager.h"

namespace tc {

namespace {

constexpr int kStorePageAsked = msg::out::kOpenStorePage;
constexpr int kStorePageSent = msg::out::kStorePageToHost;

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

void Adapter::send(int code) {
    // Whichever screen leaves a match (or asks for the next one), a ready the host sent for
    // it is void from now on.
    if (code == msg::out::kLeaveMatch || code == msg::out::kRematch)
        GameManager::getInstance()->leaveMatch();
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
