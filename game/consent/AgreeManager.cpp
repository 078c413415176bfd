/*
 * Decides at launch whether the agreement screen is needed and keeps the agreement in the user
 * settings as a save time, a policy version and a check interval in days. is_AgreeSceneView reads
 * the three and, when one is missing or the interval has passed, lets cdn_connect ask for the
 * policy file, whose answer goes to json_proc. OK on the screen leads to cdn_data_save, which
 * stores the server's values or the fall-back ones. responseState_ links the two: 0 for no usable
 * answer yet, 1 once json_proc has taken one, 2 after the fall-back values were stored.
 */
#include "game/consent/AgreeManager.h"

#include <json/json.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/ProcessSingleton.h"
#include "engine/asset/UserDefault.h"
#include "engine/net/HttpClient.h"
#include "game/bridge/AgreeLink.h"

namespace tc {

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr const char* kPlatformCode = "aos";

// Kept apart from the instance, so sites can be set before getInstance and survive closeInstance.
AgreeManager::Sites& siteSettings() {
    static AgreeManager::Sites sites;
    return sites;
}

std::function<std::time_t()>& clockSetting() {
    static std::function<std::time_t()> clock;
    return clock;
}

AgreeManager*& instanceSlot() {
    static AgreeManager* instance = nullptr;
    return instance;
}

// A package name goes into a query string: anything but the unreserved characters is
// percent-encoded, so no host answer can add parameters or change the address.
std::string escapeForQuery(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // The byte is unsigned, so both halves index within 0 to 15: a slash, 0x2F, becomes
            // %2F.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A base address from the settings, without the slash a path adds.
std::string trimmedBase(const std::string& base) {
    std::string out = base;
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

// The saved time as the C library's strtoll reads it: digits after optional blanks and sign,
// 0 for anything else, clamped to the 64-bit range.
long long savedTimeValue(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// A JSON number that is a whole 32-bit value; anything else does not count.
bool wholeInt(const Json::Value& value, int& out) {
    if (!value.isNumeric() || !value.isConvertibleTo(Json::intValue)) return false;
    double d = value.asDouble();
    // A fraction does not survive the cast and back: 3.0 counts as 3, while 3.5 turns into 3 and
    // is refused.
    if (d != static_cast<double>(static_cast<long long>(d))) return false;
    out = value.asInt();
    return true;
}

}  // namespace

void AgreeManager::setSites(Sites sites) {
    siteSettings() = std::move(sites);
}

const AgreeManager::Sites& AgreeManager::sites() {
    return siteSettings();
}

void AgreeManager::setClock(std::function<std::time_t()> clock) {
    clockSetting() = std::move(clock);
}

AgreeManager* AgreeManager::getInstance() {
    AgreeManager*& instance = instanceSlot();
    if (!instance) {
        instance = new AgreeManager();
        singleton::onReset(&AgreeManager::closeInstance);
    }
    return instance;
}

void AgreeManager::closeInstance() {
    AgreeManager*& instance = instanceSlot();
    if (!instance) return;
    *instance->self_ = nullptr;
    instance->release();
    instance = nullptr;
}

// Requests hold a weak reference to this shared cell, not to the manager; closeInstance nulls it,
// so a late answer finds no one to call.
AgreeManager::AgreeManager() : self_(std::make_shared<AgreeManager*>(this)) {}

// Compares the first two letters in either case: "ko" and "KO-kr" match, a lone "k" does not.
bool AgreeManager::isKoreanLanguage(const std::string& language) {
    return language.size() >= 2 && std::tolower(static_cast<unsigned char>(language[0])) == 'k' &&
           std::tolower(static_cast<unsigned char>(language[1])) == 'o';
}

std::string AgreeManager::agm_getDeviceLanguage() {
    return AgreeLink::deviceLanguage();
}

std::string AgreeManager::agm_getPackageName() {
    return AgreeLink::packageName();
}

void AgreeManager::agm_openUrl(const std::string& url) {
    AgreeLink::openUrl(url.c_str());
}

// For other languages it returns before it sets anything. The result rests on the saved values
// alone: no answer from the server changes showScreen_, so a new policy version brings the screen
// up at the next launch.
bool AgreeManager::is_AgreeSceneView() {
    if (!isKoreanLanguage(agm_getDeviceLanguage())) return false;

    packageName_ = agm_getPackageName();
    platformCode_ = kPlatformCode;
    showScreen_ = false;
    savedVersion_ = 0;
    savedCheckDays_ = 0;
    responseState_ = 0;
    const auto& clock = clockSetting();
    launchTime_ = static_cast<long long>(clock ? clock() : std::time(nullptr));

    eng::UserDefault* settings = eng::UserDefault::getInstance();
    std::string savedTime = settings->getStringForKey(kSaveTimeKey, "");
    savedVersion_ = settings->getIntegerForKey(kPolicyVersionKey, 0);
    savedCheckDays_ = settings->getIntegerForKey(kCheckDaysKey, 0);

    if (savedTime.empty() || savedCheckDays_ == 0 || savedVersion_ == 0) {
        // Set before the request, because json_proc reads it to decide whether it may touch the
        // saved version and interval.
        showScreen_ = true;
        cdn_connect();
        return showScreen_;
    }
    long long saved = savedTimeValue(savedTime);
    if (saved == 0) {
        showScreen_ = true;
        cdn_connect();
        return showScreen_;
    }
    // Whole days, rounded down: with an interval of 7, 604,799 seconds since the save give 6 and
    // no request, 604,800 give 7 and one.
    long long elapsedDays = (launchTime_ - saved) / kSecondsPerDay;
    // A clock set back before the saved time cannot say how long it has been: check now
    // rather than never again.
    if (elapsedDays >= savedCheckDays_ || launchTime_ < saved) cdn_connect();
    return showScreen_;
}

void AgreeManager::cdn_connect() {
    const Sites& site = sites();
    // Without a content host there is nothing to ask; OK then stores the fall-back values.
    if (site.contentHost.empty()) return;
    eng::HttpRequest request;
    request.url = trimmedBase(site.contentHost) + kPolicyPath;
    request.caFile = site.caFile;
    request.timeoutSeconds = site.timeoutSeconds;
    std::weak_ptr<AgreeManager*> owner = self_;
    request.completion = [owner](const eng::HttpResponse& response) {
        std::shared_ptr<AgreeManager*> alive = owner.lock();
        if (!alive || !*alive) return;  // the manager was closed meanwhile
        // A failed request changes nothing, so the saved time stays old and an overdue check is
        // tried again at the next launch.
        if (!response.succeeded || response.responseCode != 200) return;
        (*alive)->json_proc(std::string(response.body.begin(), response.body.end()));
    };
    eng::HttpClient::getInstance()->send(std::move(request));
}

bool AgreeManager::json_proc(const std::string& body) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors)) return false;
    // Only an object with a usable version is a policy file: a version of 0 would be stored
    // as "no valid agreement" and bring the screen back at every launch.
    if (!root.isObject()) return false;
    int version = 0;
    if (!wholeInt(root.get("version", Json::Value()), version) || version <= 0) return false;
    int checkDays = kFallbackCheckDays;
    // A missing or non-positive interval falls back, but one that is not a whole number refuses
    // the file before any member changes.
    if (root.isMember("chkday")) {
        if (!wholeInt(root["chkday"], checkDays)) return false;
        if (checkDays <= 0) checkDays = kFallbackCheckDays;
    }
    serverVersion_ = version;
    serverCheckDays_ = checkDays;

    eng::UserDefault* settings = eng::UserDefault::getInstance();
    // After an earlier answer, or once OK has stored the fall-back values, only the save time
    // below is renewed in the settings.
    if (responseState_ == 0) {
        responseState_ = 1;
        // With the screen due, the new values wait for the user's OK in cdn_data_save.
        if (!showScreen_) {
            // Saved 3, server 4: the stored version becomes 0, which the next launch reads as no
            // agreement. A new interval alone is stored directly.
            if (serverVersion_ != savedVersion_) {
                settings->setIntegerForKey(kPolicyVersionKey, 0);
                settings->flush();
            } else if (serverCheckDays_ != savedCheckDays_) {
                settings->setIntegerForKey(kCheckDaysKey, serverCheckDays_);
                settings->flush();
            }
        }
    }
    settings->setStringForKey(kSaveTimeKey, get_nowTimeString());
    settings->flush();
    return true;
}

void AgreeManager::cdn_data_save() {
    eng::UserDefault* settings = eng::UserDefault::getInstance();
    // The save time is already there, since json_proc stored it with the answer.
    if (responseState_ == 1) {
        settings->setIntegerForKey(kPolicyVersionKey, serverVersion_);
        settings->setIntegerForKey(kCheckDaysKey, serverCheckDays_);
        settings->flush();
        return;
    }
    settings->setStringForKey(kSaveTimeKey, get_nowTimeString());
    settings->setIntegerForKey(kPolicyVersionKey, kFallbackVersion);
    settings->setIntegerForKey(kCheckDaysKey, kFallbackCheckDays);
    settings->flush();
    responseState_ = 2;
}

// Gives the launch time, not the moment of the call. The longest 64-bit value takes 20 characters
// with its sign, so 24 bytes are enough.
std::string AgreeManager::get_nowTimeString() const {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", launchTime_);
    return text;
}

// Relies on is_AgreeSceneView having filled in the package name and platform code.
std::string AgreeManager::servicePolicyUrl() const {
    return trimmedBase(sites().policySite) + "/terms?game=" + escapeForQuery(packageName_) +
           "&lang=ko&os=" + platformCode_;
}

std::string AgreeManager::personalPolicyUrl() const {
    return trimmedBase(sites().policySite) + "/personal?game=" + escapeForQuery(packageName_) +
           "&lang=ko&os=" + platformCode_;
}

void AgreeManager::click_service_policy() {
    agm_openUrl(servicePolicyUrl());
}

void AgreeManager::click_personal_policy() {
    agm_openUrl(personalPolicyUrl());
}

}  // namespace tc
