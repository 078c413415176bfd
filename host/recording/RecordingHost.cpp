/*
 * Keeps a copy of each message the game sends and plays the host's side of the exchange. The
 * sendData forms store their arguments through record(); a code-only question may also get a text
 * answer, and the two text forms may queue an achievement confirmation. Held-back replies wait for
 * answerPending(), which hands them to the game's entry points. Consent calls add no message and
 * only move counters and flags. One non-recursive mutex guards the lists and the consent state, so
 * the entry points are called with it released.
 */
#include "host/recording/RecordingHost.h"

#include <cstring>

#include "game/bridge/HostEntryPoints.h"
#include "game/bridge/MessageCodes.h"

using namespace tc;

namespace host {

namespace {

// Achievements 59..74 wait for a confirmation; 75 and 76 only report progress.
constexpr int kLastConfirmedAchievement = 74;

bool isConfirmedAchievement(int code) {
    return code >= msg::out::kFirstAchievement && code <= kLastConfirmedAchievement;
}

}  // namespace

// Uninstalls only while this is still the current host, so one installed later stays in place.
RecordingHost::~RecordingHost() {
    if (HostLink::current() == this) tc::HostLink::install(nullptr);
}

void RecordingHost::record(Message message) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(message));
}

// Codes other than the three questions get no answer.
void RecordingHost::answer(int code) {
    std::string text;
    if (code == msg::out::kAskVersion)
        text = answers_.version;
    else if (code == msg::out::kAskCountry)
        text = answers_.country;
    else if (code == msg::out::kAskLanguage)
        text = answers_.language;
    else
        return;
    if (answers_.answerAtOnce) {
        // No lock is held here: a message the game sends from inside this call comes back to
        // record(), which takes mutex_.
        tc::host_entry::receiveChar(code, text.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pendingTexts_.emplace_back(code, std::move(text));
}

void RecordingHost::sendData(int code) {
    // Recorded before answering, so the question precedes whatever an immediate answer makes the
    // game send.
    record(Message{Form::Code, code, {}, {}, {}});
    answer(code);
}

void RecordingHost::sendData(int code, int first, int second) {
    record(Message{Form::Numbers, code, {first, second}, {}, {}});
}

void RecordingHost::sendData(int code, const char* text) {
    // The text becomes a std::string, so it must not be null.
    record(Message{Form::Text, code, {}, {text}, {}});
    if (answers_.confirmAchievements && isConfirmedAchievement(code)) {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingConfirmations_.push_back(code);
    }
}

void RecordingHost::sendData(int code, const char* text, int value) {
    record(Message{Form::TextNumber, code, {value}, {text}, {}});
    if (answers_.confirmAchievements && isConfirmedAchievement(code)) {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingConfirmations_.push_back(code);
    }
}

void RecordingHost::sendData(int code, const char* category, const char* action,
                             const char* label) {
    record(Message{Form::Event, code, {}, {category, action, label}, {}});
}

void RecordingHost::sendData(int code, const unsigned char (&bytes)[4]) {
    Message message{Form::Bytes, code, {}, {}, {}};
    std::memcpy(message.bytes.data(), bytes, 4);
    record(std::move(message));
}

void RecordingHost::ump_consentRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++consentRequests_;
    consentRequested_ = true;
    // A new request restarts the countdown to the end of the consent step.
    queriesSinceRequest_ = 0;
}

void RecordingHost::ump_showPrivacyOptions() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++privacyShows_;
}

bool RecordingHost::ump_getConsentOn() {
    return answers_.consentOn;
}

bool RecordingHost::ump_getConsentProcessEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++consentQueries_;
    // A forced value wins, and such queries leave the countdown alone.
    if (consentForced_) return consentForcedValue_;
    if (!consentRequested_ || answers_.consentEndsAfterQueries < 0) return false;
    ++queriesSinceRequest_;
    // With consentEndsAfterQueries = 2, the first two queries after a request give false and the
    // third true; with 0 the first already gives true.
    return queriesSinceRequest_ > answers_.consentEndsAfterQueries;
}

void RecordingHost::setConsentEnded(bool ended) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing resets this flag, so a later consent request does not bring the countdown back.
    consentForced_ = true;
    consentForcedValue_ = ended;
}

void RecordingHost::answerPending() {
    std::vector<std::pair<int, std::string>> texts;
    std::vector<int> confirmations;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped out under the lock and delivered after it; replies queued during delivery wait
        // for the next call.
        texts.swap(pendingTexts_);
        confirmations.swap(pendingConfirmations_);
    }
    for (const auto& [code, text] : texts) tc::host_entry::receiveChar(code, text.c_str());
    for (int code : confirmations) tc::host_entry::callbackAchievement(code);
}

std::vector<RecordingHost::Message> RecordingHost::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

std::vector<int> RecordingHost::codes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> out;
    for (const Message& m : messages_) out.push_back(m.code);
    return out;
}

// Undelivered replies are dropped too, while consent counters and state stay.
void RecordingHost::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
    pendingTexts_.clear();
    pendingConfirmations_.clear();
}

int RecordingHost::consentRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return consentRequests_;
}

int RecordingHost::privacyOptionShows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return privacyShows_;
}

int RecordingHost::consentEndQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return consentQueries_;
}

}  // namespace host
