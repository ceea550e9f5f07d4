// The test executables' entry point. Tests find the source and build folders through KB_SOURCE_DIR
// and KB_BUILD_DIR; they are set here from the build so that a test binary run by hand finds them too.
// Each test runs inside an app context of its own, so no test sees what another left behind.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "TestApp.h"

namespace {

class FreshAppPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { app_ = std::make_unique<kbtest::TestApp>(); }
    void OnTestEnd(const testing::TestInfo&) override { app_.reset(); }
    std::unique_ptr<kbtest::TestApp> app_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("KB_SOURCE_DIR", KB_SOURCE_DIR, 0);
    setenv("KB_BUILD_DIR", KB_BUILD_DIR, 0);
    // The headless games the tests start draw their pixels only for the screenshots they check.
    setenv("KB_HEADLESS_DRAW", "shots", 0);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshAppPerTest);
    return RUN_ALL_TESTS();
}
