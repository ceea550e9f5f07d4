// The shipped context: building it makes no manager, and a manager comes out set up the same whether it
// was first used before the build or after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestApp.h"
#include "defs/App.h"
#include "managers/analytics/ThirdSDK.h"
#include "platform/engine/Application.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "startup/ContextBuild.h"
#include "util/LogUtil.h"

namespace {

namespace fs = std::filesystem;
using namespace kb;

class ContextBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kb-context-test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        previousData = engine::Application::persistentDataPath();
        engine::Application::SetPersistentDataPath(folder.string());
        Kestro::LogUtil::SetQuiet(true);
    }
    void TearDown() override {
        Kestro::LogUtil::SetQuiet(false);
        engine::Application::SetPersistentDataPath(previousData);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::string previousData;
};

TEST_F(ContextBuildTest, BuildingMakesNothingAndEveryServiceIsInstalled) {
    kbtest::TestApp app;
    BuildContext(*app, StartupOptions{});
    EXPECT_FALSE(app->Has<Kestro::Prefs::PrefsManager>()) << "the save store is read at its first use";
    EXPECT_FALSE(app->Has<UserDataMgr>());
    EXPECT_FALSE(app->Has<LangProxy>());
    EXPECT_FALSE(app->Has<LocalCfgManager>());
    EXPECT_FALSE(app->Has<ThirdSDK>());
    for (bool installed : {app->keyConfig.IsSet(), app->productConfig.IsSet(), app->sdkHub.IsSet(),
                           app->deviceBridge.IsSet(), app->remoteConfig.IsSet(), app->analyticsSdk.IsSet(),
                           app->attributionSdk.IsSet(), app->storeReview.IsSet(), app->ratingPrompt.IsSet(),
                           app->gamesPlatform.IsSet(), app->leaderboard.IsSet(), app->analyticsHub.IsSet()})
        EXPECT_TRUE(installed);
    EXPECT_EQ(Kestro::Prefs::PrefsManager::DataFolder(), folder.string());
    // The SDK hub the slot makes is the context's own analytics hub.
    EXPECT_EQ(static_cast<void*>(&app->sdkHub.Get()), static_cast<void*>(&app->Get<ThirdSDK>()));
}

TEST_F(ContextBuildTest, AManagerUsedBeforeTheBuildIsSetUpLikeOneMadeAfterIt) {
    for (bool usedBefore : {false, true}) {
        SCOPED_TRACE(usedBefore ? "used before the build" : "made after it");
        kbtest::TestApp app;
        // A save folder each, so the first pass's choice is not read back by the second.
        engine::Application::SetPersistentDataPath((folder / (usedBefore ? "before" : "after")).string());
        if (usedBefore)
            app->Get<LangProxy>();
        BuildContext(*app, StartupOptions{});
        // The language choice goes into the player's profile (which adds its "user_" prefix).
        app->Get<LangProxy>().ChangeLanguage("de");
        EXPECT_EQ(app->Get<UserDataMgr>().GetValue<std::string>(std::string(LangProxy::KEY_USER_LANG), ""), "de");
    }
}

} // namespace
