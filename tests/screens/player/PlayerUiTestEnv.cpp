/*
 * Builds and dismantles the UI world that the player screen tests run in. SetUp works in layers:
 * base profile, clock and random seed, root, packages, text table, then window framework and
 * module wiring. An ASSERT that fails there leaves SetUp at once, and gtest skips the test body
 * but still calls TearDown. Run and Tap drive the root through shared helpers.
 */
#include "PlayerUiTestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "defs/App.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "screens/player/FlyObjMgr.h"
#include "screens/player/PlayerUI.h"
#include "shell/DialogUIMgr.h"
#include "shell/UITool.h"
#include "shell/WindowExtend.h"
#include "shell/WindowFramework.h"
#include "util/Random.h"

#include "UiDrive.h"
#include "UiWorldReset.h"

namespace kbtest {
namespace {
// An unset variable gives ".", so paths then resolve against the working directory.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : ".";
}
// A file that can't be opened yields an empty vector rather than an error; SetUp asserts on that.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

void PlayerUiTest::SetUp() {
    PlayerEnv::SetUp();
    kb::WinTool::SetBackend(nullptr); // the real framework instead of the recorder
    kb::ui::UITime::Reset();
    // A fixed seed makes random choices repeat from run to run.
    Kestro::Random::Seed(7);
    root = std::make_unique<kb::ui::GRoot>();
    const std::string build = Env("KB_BUILD_DIR");
    ASSERT_NE(kb::ui::UIPackage::AddPackage(build + "/ui/Common"), nullptr);
    ASSERT_NE(kb::ui::UIPackage::AddPackage(build + "/ui/Anim"), nullptr);
    // The Game package is built by the game screen's module once it is there; until then its authored
    // components are read as they stand (they use Common's pictures only).
    const std::string builtGame = build + "/ui/Game";
    ASSERT_NE(kb::ui::UIPackage::AddPackage(std::filesystem::exists(builtGame + "/Game.uipkg")
                                                ? builtGame
                                                : Env("KB_SOURCE_DIR") + "/assets/ui/Game"),
              nullptr);
    // Dropped before the load so the table goes into a new instance, not one used by an earlier
    // test.
    Kestro::app().Forget<kb::LangProxy>();
    auto bytes = ReadBytes(build + "/generated/assets/Lang");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(Kestro::app().Get<kb::LangProxy>().LoadTable(bytes));
    Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");
    kb::WindowFramework::Install();
    kb::WinTool::RegisterWindows();
    kb::PlayerUI::Init();
    sounds.clear();
    // The lambda captures nothing because sounds is static, so it holds no pointer to a fixture
    // that has gone.
    kb::WindowExtend::SetSoundPlayer([](const std::string& clip) { sounds.push_back(clip); });
    // Cleared last, so tests see only the messages logged after set-up.
    log.Clear();
}

void PlayerUiTest::TearDown() {
    // The UI goes first, while the base environment beneath it still exists.
    kbtest::ResetUiWorld(root);
    PlayerEnv::TearDown();
}

void PlayerUiTest::ResetSingletons() {
    Kestro::app().Forget<kb::ScoreMgr>();
    Kestro::app().Forget<kb::BlockFactory>();
    Kestro::app().Forget<kb::FlyObjMgr>();
    PlayerEnv::ResetSingletons();
}

void PlayerUiTest::Run(float seconds) {
    kbtest::RunUi(root.get(), seconds);
}

void PlayerUiTest::Tap(kb::ui::GObject* obj) {
    kbtest::TapCentre(root.get(), obj);
}

void PlayerUiTest::LoadStarBoxes(float rwBit, std::vector<std::pair<int, int>> boxes) {
    kestro::GameConfigAll cfg;
    cfg.mutable_constants()->set_starboxrwbit(rwBit);
    AddLevel(cfg, 100);
    for (auto [need, val] : boxes) {
        auto* b = cfg.add_starboxs();
        // The row is already added when the size is read, so ids start at 1: {{10, 10}} gives id
        // 1, need 10, reward 10.
        b->set_id(cfg.starboxs_size());
        b->set_starneed(need);
        b->set_rwval(val);
    }
    LoadConfig(cfg);
}

} // namespace kbtest
