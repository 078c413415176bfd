// The terms agreement of Korean-language devices: decides at launch whether the agreement
// screen comes first, keeps the agreement record in the stored settings, and checks the
// maker's policy-version file in the background when its interval has passed.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Ref.h"

namespace tc {

class AgreeManager : public eng::Ref {
public:
    // Where the pages and the policy file live; deployment settings the program passes in
    // (no address is written into the game).
    struct Sites {
        std::string policySite;   // base of the terms and privacy pages
        std::string contentHost;  // base of "/policy_ver_check/policy.json"
        std::string caFile;       // certificates to trust instead of the system's (tests)
        double timeoutSeconds = 10.0;
    };
    static void setSites(Sites sites);
    static const Sites& sites();
    // The wall clock the launch time is taken from (tests move it); null: the real one.
    static void setClock(std::function<std::time_t()> clock);

    static AgreeManager* getInstance();
    // Drops the manager; a policy answer still on its way is then ignored.
    static void closeInstance();

    // Asked once at launch: true when the agreement screen must come first.
    bool is_AgreeSceneView();
    void cdn_connect();
    // Applies the policy file's body; false (and nothing written) when it is not a JSON
    // object with a positive whole "version" and, if present, a whole "chkday".
    bool json_proc(const std::string& body);
    // The player pressed OK.
    void cdn_data_save();
    std::string get_nowTimeString() const;
    void click_service_policy();
    void click_personal_policy();
    // The addresses the two link buttons open.
    std::string servicePolicyUrl() const;
    std::string personalPolicyUrl() const;

    static std::string agm_getDeviceLanguage();
    static std::string agm_getPackageName();
    static void agm_openUrl(const std::string& url);
    // "ko", "KO", "ko_KR", "Ko-kr" ... : the first two characters are k and o in any case.
    static bool isKoreanLanguage(const std::string& language);

    static constexpr const char* kSaveTimeKey = "AGREE_SAVETIME";
    static constexpr const char* kPolicyVersionKey = "POLICY_VER";
    static constexpr const char* kCheckDaysKey = "CDN_CHKDAY";
    static constexpr const char* kPolicyPath = "/policy_ver_check/policy.json";
    static constexpr int kFallbackVersion = 20220101;
    static constexpr int kFallbackCheckDays = 7;

    int getResponseState() const { return responseState_; }
    int getServerVersion() const { return serverVersion_; }
    int getServerCheckDays() const { return serverCheckDays_; }
    const std::string& getPackageName() const { return packageName_; }

private:
    AgreeManager();

    std::string packageName_;
    std::string platformCode_;
    bool showScreen_ = false;
    int savedVersion_ = 0;
    int savedCheckDays_ = 0;
    int serverVersion_ = 0;
    int serverCheckDays_ = 0;
    long long launchTime_ = 0;
    int responseState_ = 0;
    // Shared with a request in flight: the answer is dropped once this manager is gone.
    std::shared_ptr<AgreeManager*> self_;
};

}  // namespace tc
