// On the headless engine: the animation package loads from its bundle "anim", as the game loads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "PlayerUiTestEnv.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/UiHost.h"
#include "platform/ui/Effects.h"
#include "platform/ui/UIPackage.h"
#include "screens/player/PlayerUI.h"

namespace kbtest {
namespace {

class AnimBundleTest : public PlayerUiTest {
protected:
    // The base fixture goes first because dir and root come from it. The engine writes below the
    // test's own directory but reads the bundles from the build folder; without KB_BUILD_DIR that
    // is ./bin/StreamingAssets.
    void SetUp() override {
        PlayerUiTest::SetUp();
        kb::engine::EngineConfig c;
        c.headless = true;
        c.audio = false;
        c.dataDir = (dir / "engine").string();
        std::filesystem::create_directories(c.dataDir);
        const char* build = std::getenv("KB_BUILD_DIR");
        c.streamingAssetsDir = std::string(build ? build : ".") + "/bin/StreamingAssets";
        ASSERT_TRUE(engine.Init(c));
        root->AttachToHost();
    }
    // The engine shuts down before the base fixture takes its part down, the reverse of the order
    // in SetUp.
    void TearDown() override {
        engine.Shutdown();
        kb::engine::UiHost::Clear();
        PlayerUiTest::TearDown();
        Kestro::AssetBundleUtils::ResetForTests();
    }
    kb::engine::Engine engine;
};

TEST_F(AnimBundleTest, TheAnimationPackageLoadsFromTheSpineBundle) {
    bool copied = false;
    // The copy reports back while the engine steps. The loop gives it at most 600 frames of 1/60
    // s, ten seconds of engine time, so a stuck copy fails the test and does not hang it.
    Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { copied = true; });
    for (int i = 0; i < 600 && !copied; ++i)
        engine.Step(1.0f / 60);
    ASSERT_TRUE(copied);

    // The fixture's copy from the build folder goes; the game's way in is the bundle.
    kb::ui::UIPackage::RemovePackage(kb::PlayerUI::kAnimPackage);
    int done = 0;
    // The second request arrives before any frame has run, while the first is still waiting. Both
    // callbacks must be called.
    kb::PlayerUI::LoadAnimPackage([&] { ++done; });
    kb::PlayerUI::LoadAnimPackage([&] { ++done; });
    for (int i = 0; i < 600 && done < 2; ++i)
        engine.Step(1.0f / 60);
    ASSERT_EQ(done, 2);
    ASSERT_NE(kb::ui::UIPackage::GetByName(kb::PlayerUI::kAnimPackage), nullptr);
    kb::ui::GObject* box = kb::ui::UIPackage::CreateObject(kb::PlayerUI::kAnimPackage, "comStarBox");
    ASSERT_NE(box, nullptr);
    auto* anim = box->As<kb::ui::UISkeletalAnim>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->defaultAnimation(), "open");
    EXPECT_NE(kb::ui::UIPackage::GetItemByURL("ui://Anim/giftBox_body")->image(), nullptr);
    // The box was never added to a parent, so the test has to dispose of it.
    box->Dispose();
    // Once there, later requests answer at once.
    kb::PlayerUI::LoadAnimPackage([&] { ++done; });
    // No engine step lies in between, so the callback ran inside the call.
    EXPECT_EQ(done, 3);
}

} // namespace
} // namespace kbtest
