// A host for tests: keeps every message the game sends, with its form and arguments, and
// every consent call, and can answer as a real host would (the launch questions, the
// consent step, achievement confirmations) through the game's entry points.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "game/bridge/HostLink.h"

namespace host {

class RecordingHost : public tc::HostLink {
public:
    enum class Form { Code, Numbers, Text, TextNumber, Event, Bytes };

    struct Message {
        Form form = Form::Code;
        int code = 0;
        std::vector<int> numbers;        // Numbers: two; TextNumber: one
        std::vector<std::string> texts;  // Text, TextNumber: one; Event: three
        std::array<unsigned char, 4> bytes{};
        bool operator==(const Message&) const = default;
    };

    // What the recorder says when asked.
    struct Answers {
        std::string version = "1.0.0";
        std::string country = "US";
        std::string language = "en_US";
        // Answer 57, 52 and 53 inside the call (as the desktop does) or only on answerPending().
        bool answerAtOnce = false;
        // Confirm achievements 59..74 as they are reported (queued until answerPending()).
        bool confirmAchievements = false;
        bool consentOn = false;
        // The consent step ends this many consent-end queries after it was requested; -1:
        // never (a host still showing its dialog).
        int consentEndsAfterQueries = 0;
        // A refereeing host: the game's own last round waits for its code 2 or 4.
        bool decidesMatches = false;
    };

    RecordingHost() = default;
    explicit RecordingHost(const Answers& answers) : answers_(answers) {}
    ~RecordingHost() override;

    // Makes this the host the game sends to (and undoes it on destruction).
    void install() { tc::HostLink::install(this); }

    void sendData(int code) override;
    void sendData(int code, int first, int second) override;
    void sendData(int code, const char* text) override;
    void sendData(int code, const char* text, int value) override;
    void sendData(int code, const char* category, const char* action, const char* label) override;
    void sendData(int code, const unsigned char (&bytes)[4]) override;

    void ump_consentRequest() override;
    void ump_showPrivacyOptions() override;
    bool ump_getConsentOn() override;
    bool ump_getConsentProcessEnd() override;
    bool decidesMatches() const override { return answers_.decidesMatches; }

    // Delivers the answers held back so far, in the order they were asked for.
    void answerPending();
    // Ends (or reopens) the consent step from the test.
    void setConsentEnded(bool ended);

    std::vector<Message> messages() const;
    // The codes of every message, in order.
    std::vector<int> codes() const;
    void clear();

    int consentRequests() const;
    int privacyOptionShows() const;
    int consentEndQueries() const;

    Answers& answers() { return answers_; }

    // Expected messages, for comparisons in tests.
    static Message codeMessage(int code) { return {Form::Code, code, {}, {}, {}}; }
    static Message textMessage(int code, std::string text) {
        return {Form::Text, code, {}, {std::move(text)}, {}};
    }

private:
    void record(Message message);
    void answer(int code);

    mutable std::mutex mutex_;
    Answers answers_;
    std::vector<Message> messages_;
    std::vector<std::pair<int, std::string>> pendingTexts_;  // text-code answers
    std::vector<int> pendingConfirmations_;
    int consentRequests_ = 0;
    int privacyShows_ = 0;
    int consentQueries_ = 0;
    int queriesSinceRequest_ = 0;
    bool consentRequested_ = false;
    bool consentForced_ = false;
    bool consentForcedValue_ = false;
};

}  // namespace host
