// libFuzzer target for the policy-version file the terms agreement reads from the content
// host: any body must be handled without a crash; a body that is taken must give a positive
// version and an interval of at least one day and write the check's time; a body that is not
// taken must leave the stored settings as they were.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cstdint>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/asset/UserDefault.h"
#include "fuzz/common/FuzzSupport.h"
#include "game/consent/AgreeManager.h"

using tc::AgreeManager;
using tcfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        eng::FileUtils::getInstance()->setWritablePath(tcfuzz::ScratchFolder::instance().path());
        return true;
    }();
    (void)ready;
    eng::UserDefault::destroyInstance();
    tcfuzz::ScratchFolder::instance().remove(eng::UserDefault::kFileName);

    std::string body(reinterpret_cast<const char*>(data), size);
    AgreeManager* manager = AgreeManager::getInstance();
    bool taken = manager->json_proc(body);
    eng::UserDefault* settings = eng::UserDefault::getInstance();
    std::string savedTime = settings->getStringForKey(AgreeManager::kSaveTimeKey, "<none>");
    if (taken) {
        check(manager->getServerVersion() > 0, "a taken file has a positive version");
        check(manager->getServerCheckDays() >= 1, "a taken file has an interval of a day or more");
        check(savedTime == manager->get_nowTimeString(), "a taken file records the check's time");
        check(manager->getResponseState() == 1, "a taken file is the one handled");
    } else {
        check(savedTime == "<none>", "a refused file writes nothing");
        check(settings->getIntegerForKey(AgreeManager::kPolicyVersionKey, -1) == -1,
              "a refused file leaves the version alone");
        check(settings->getIntegerForKey(AgreeManager::kCheckDaysKey, -1) == -1,
              "a refused file leaves the interval alone");
        check(manager->getResponseState() == 0, "a refused file is not handled");
    }
    AgreeManager::closeInstance();
    return 0;
}
