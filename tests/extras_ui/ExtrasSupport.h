// Shared set-up of the extras scene tests: the built atlas in the frame cache, a plain scene
// with a layer to open popups on, and the recording host installed for the messages sent.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/asset/SpriteFrameCache.h"
#include "host/recording/RecordingHost.h"
#include "tests/harness/HarnessTest.h"

namespace extras_test {

inline bool contentBuilt() {
    return std::filesystem::exists(std::string(TC_TEST_ASSET_DIR) + "/pack.plist");
}

class ContentTest : public eng::test::HarnessTest {
protected:
    void SetUp() override {
        if (!contentBuilt()) GTEST_SKIP() << "content not built (build the tc_content target)";
        HarnessTest::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("pack.plist"));
    }
};

}  // namespace extras_test
