// GoogleTest glue for scene tests: a fixture that gives each test a fresh harness (and so a
// clean Director and writable folder), and an assertion that prints why an image comparison
// failed.
//
//     class MenuTest : public eng::test::HarnessTest {};
//     TEST_F(MenuTest, Opens) {
//         ASSERT_TRUE(harness().bootScene(tc::MainLayer::createScene()));
//         EXPECT_TRUE(eng::test::goldenMatch(harness(), "menu.png"));
//     }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/harness/Harness.h"

namespace eng::test {

class HarnessTest : public ::testing::Test {
protected:
    // Override to change the surface size or keep the writable folder.
    virtual plat::HeadlessOptions harnessOptions() const { return {}; }

    void SetUp() override {
        harness_ = std::make_unique<Harness>(harnessOptions());
        ASSERT_TRUE(harness_->isReady()) << harness_->platform().error();
    }
    void TearDown() override { harness_.reset(); }

    Harness& harness() { return *harness_; }

private:
    std::unique_ptr<Harness> harness_;
};

// Takes a screenshot named after the golden and compares it; the failure message carries
// the differing pixel count and where the diff image went.
inline ::testing::AssertionResult goldenMatch(Harness& harness, const std::string& name,
                                              const ImageTolerance& tolerance = {}) {
    ImageComparison result = harness.matchesGolden(name, tolerance);
    if (result.match) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << result.message;
}

}  // namespace eng::test
