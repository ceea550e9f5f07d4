/*
 * Builds and takes down the world that the home-screen tests run in, and gives them time, taps,
 * log counts and pictures. SetUp works in layers: log sink and temporary folder, engine,
 * preferences and game tables, UI root and packages, texts, window framework, and last the test
 * doubles. TearDown clears the global hooks again, because much of this state lives in the
 * application object and in statics that outlast a single test. Run and Tap pass the fixture's
 * root to shared helpers, while Shot draws that same root into memory.
 */
#include "HomeTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <SDL.h>
#include <SDL_image.h>

#include "defs/App.h"
#include "defs/platform/AdTracking.h"
#include "defs/platform/GamesServices.h"
#include "managers/audio/AudioManager.h"
#include "managers/audio/ShakeUtils.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Render.h"
#include "platform/ui/UIPackage.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "screens/home/HomeScreens.h"
#include "shell/DialogUIMgr.h"
#include "shell/ExtendGObject.h"
#include "shell/UITool.h"
#include "util/Loom.h"

#include "UiDrive.h"
#include "ManagersReset.h"
#include "UiWorldReset.h"

namespace kbtest {

// Without KB_BUILD_DIR, paths are taken from the current directory, so the tests must then be
// started in the build folder.
std::string BuildDir() {
    const char* build = std::getenv("KB_BUILD_DIR");
    return build ? build : ".";
}

namespace {
// A file that cannot be opened gives an empty string and no error, which is why SetUp checks the
// language table for emptiness.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The user pointer is the fixture's log vector handed to SetSink; the level is dropped, so tests
// can match on text only.
void Capture(Kestro::LogUtil::Level, const std::string& text, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(text);
}

} // namespace

void HomeTest::SetUp() {
    Kestro::LogUtil::SetSink(&Capture, &log);
    Kestro::LogUtil::SetQuiet(true);
    std::string tmpl = (std::filesystem::temp_directory_path() / "kb_home_XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer itself, so dir may be taken from tmpl
    // only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;

    kb::engine::EngineConfig c;
    c.headless = true;
    c.dataDir = dir.string();
    c.streamingAssetsDir = BuildDir() + "/bin/StreamingAssets";
    ASSERT_TRUE(engine.Init(c));
    // The scene components start-up makes.
    kb::AudioManager::Create();
    kb::ShakeUtils::Create();

    ReleaseGameManagers();
    // The folder is set before PrefsHelper and UserDataMgr are initialised, so they start on this
    // test's own folder.
    Kestro::Prefs::PrefsManager::SetDataFolder(dir.string());
    Kestro::Prefs::PrefsHelper::Init();
    kb::AudioManager::SetSwitchStore(std::make_shared<kb::SaveStoreSwitches>());
    kb::GameConfig::Reset();
    ASSERT_TRUE(kb::GameConfig::LoadData(ReadFile(BuildDir() + "/generated/assets/GameConfig")));

    kb::ui::UITime::Reset();
    root = std::make_unique<kb::ui::GRoot>();
    ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/Common"), nullptr);
    ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/Home"), nullptr);

    Kestro::app().Forget<kb::LangProxy>();
    Kestro::app().Get<kb::LangProxy>().SetStore(std::make_shared<kb::FileTextStore>());
    std::string lang = ReadFile(BuildDir() + "/generated/assets/Lang");
    ASSERT_FALSE(lang.empty());
    ASSERT_TRUE(Kestro::app().Get<kb::LangProxy>().LoadTable(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(lang.data()), lang.size())));
    Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");

    kb::WindowFramework::Install();
    // The fixture keeps the recorder by its own type, so tests can read its calls and dialogs
    // while WinTool uses it as the backend.
    backend = std::make_shared<RecordingBackend>(std::make_shared<kb::WindowFramework>());
    kb::WinTool::SetBackend(backend);
    kb::WinTool::RegisterWindows();
    kb::HomeScreens::Install();

    puzzle = std::make_shared<FakePuzzle>();
    Kestro::app().puzzleEntry.Set(puzzle);
    // Captures this, so TearDown has to clear the opener before the fixture object goes away.
    Kestro::app().rankOpener = [this](int score) { rankScores.push_back(score); };
    Kestro::app().Get<kb::UserDataMgr>().Init();
    // Drops what set-up logged, so CountLog starts from the test body.
    log.clear();
}

void HomeTest::TearDown() {
    kbtest::ResetUiWorld(root);
    Kestro::app().puzzleEntry.Set(nullptr);
    Kestro::app().rankOpener = {};
    Kestro::app().advertisingIdSource = {};
    Kestro::app().adTrackingSettingsOpener = {};
    kb::ExtendGObject::SetAfterRewardHook({});
    kb::AudioManager::SetSwitchStore(nullptr);
    ReleaseGameManagers();
    kb::GameConfig::Reset();
    engine.Shutdown();
    // The sink points at a member of this fixture, so it is detached before the object dies, yet
    // after Shutdown, whose messages can still be received.
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    Kestro::LogUtil::SetQuiet(false);
    std::error_code ec;
    // With the error code, a folder that cannot be removed does not throw.
    std::filesystem::remove_all(dir, ec);
}

void HomeTest::Run(float seconds) {
    kbtest::RunUi(root.get(), seconds);
}

void HomeTest::Tap(kb::ui::GObject* obj) {
    kbtest::TapCentre(root.get(), obj);
}

// Counts lines, not occurrences: a line that holds the text twice adds 1.
size_t HomeTest::CountLog(const std::string& part) const {
    size_t n = 0;
    for (auto& l : log)
        n += l.find(part) != std::string::npos;
    return n;
}

void HomeTest::Shot(const std::string& name, int width, int height) {
    std::filesystem::create_directories(BuildDir() + "/screenshots");
    const std::string path = BuildDir() + "/screenshots/" + name;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 20, 26, 64, 255);
    SDL_RenderClear(renderer);
    root->Render(renderer, kb::ui::GRoot::ComputeView(width, height));
    SDL_RenderPresent(renderer);
    // EXPECT rather than ASSERT, so a failed save still reaches the clean-up below.
    EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    // Destroying an SDL renderer also frees its textures, so the cache must let go of them first.
    // The surface goes last because the renderer draws into it.
    kb::ui::TextureCache::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

} // namespace kbtest
