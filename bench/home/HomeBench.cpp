/*
 * Times the opening of the home window, one frame of it while open, and the settings window's
 * opening and closing, using the UI packages, config and text table from a build folder. Each
 * benchmark first builds a Setup, which loads these, creates the root and installs the windows
 * into the services held by app(). Setup's destructor takes the same things down, so the next
 * benchmark starts over. In between, windows are opened through WinTool and closed through
 * WindowManager, and time moves only when the benchmark ticks by hand.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "defs/App.h"
#include "defs/WindowArgs.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/UIPackage.h"
#include "rules/config/GameConfig.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "screens/home/HomeScreens.h"
#include "screens/home/HomeWindow.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Setup {
    std::filesystem::path dir;
    std::unique_ptr<kb::ui::GRoot> root;
    Setup() {
        Kestro::LogUtil::SetQuiet(true);
        const std::string build = KB_BENCH_BUILD_DIR;
        std::string tmpl = (std::filesystem::temp_directory_path() / "kb_home_bench_XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs a writable buffer; dir is set only
        // once the folder exists.
        if (mkdtemp(tmpl.data()))
            dir = tmpl;
        // The folder is chosen before Init and before UserDataMgr is first used, so the profile is
        // kept apart from a real one.
        Kestro::Prefs::PrefsManager::SetDataFolder(dir.string());
        Kestro::Prefs::PrefsHelper::Init();
        kb::GameConfig::LoadData(ReadFile(build + "/generated/assets/GameConfig"));
        Kestro::app().Get<kb::UserDataMgr>().Init();
        root = std::make_unique<kb::ui::GRoot>();
        kb::ui::UIPackage::AddPackage(build + "/ui/Common");
        kb::ui::UIPackage::AddPackage(build + "/ui/Home");
        std::string lang = ReadFile(build + "/generated/assets/Lang");
        // The span only views the bytes of lang, which must stay alive until LoadTable returns.
        Kestro::app().Get<kb::LangProxy>().LoadTable(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(lang.data()), lang.size()));
        Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");
        kb::WindowFramework::Install();
        kb::WinTool::RegisterWindows();
        kb::HomeScreens::Install();
        Kestro::app().Get<kb::UserDataMgr>().Prefs().EnableSelectMode = true;
    }
    ~Setup() {
        kb::WindowFramework::Uninstall();
        // The object tree goes before the packages that its content was made from.
        root.reset();
        kb::ui::UIPackage::RemoveAllPackages();
        Kestro::app().Get<kb::UserDataMgr>().ResetForTests();
        Kestro::app().Forget<kb::UserDataMgr>();
        Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
        // With an error code, remove_all reports a failure instead of throwing, which must not
        // happen in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The home screen from request to its first frame, then closed and disposed: content from the package,
// child walk and texts, star-box label, mode switch, first red-dot frame.
void BM_HomeOpenFirstFrameClose(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        kb::WinTool::OpenWindow(kb::WindowId::HOME);
        s.root->Tick(1.0f / 60);
        Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::HOME);
        // A frame of zero length inside the loop, so that work the close leaves for the next tick
        // is counted in this iteration.
        s.root->Tick(0);
    }
}
BENCHMARK(BM_HomeOpenFirstFrameClose)->Unit(benchmark::kMicrosecond);

// One frame with the home screen open: the puzzle time and the two red dots.
void BM_HomeFrame(benchmark::State& state) {
    Setup s;
    kb::WinTool::OpenWindow(kb::WindowId::HOME);
    s.root->Tick(1.0f / 60);
    auto ids = Kestro::app().Get<kb::WindowManager>().GetWindows(kb::WindowId::HOME);
    // The cast gives null for a window of another type, so the check below covers both that and no
    // window at all.
    auto* home =
        ids.empty() ? nullptr
                    : dynamic_cast<kb::HomeWindow*>(Kestro::app().Get<kb::WindowManager>().GetWindow(ids[0]));
    if (!home) {
        state.SkipWithError("no home window");
        return;
    }
    // Only the window's own Tick is timed; the root is not ticked here, so the rest of the tree
    // adds nothing.
    for (auto _ : state)
        home->Tick();
}
BENCHMARK(BM_HomeFrame);

// The settings window opened above the home screen and closed, with its 0.3 s scale-in (18 frames).
void BM_SettingsOpenClose(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        kb::WinTool::OpenWindow(kb::SettingArgs{false});
        // 19 steps of 1/60 s make about 0.317 s, one step past the 0.3 s animation, so float
        // rounding cannot leave it unfinished.
        for (int i = 0; i < 19; ++i)
            s.root->Tick(1.0f / 60);
        Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::SETTING);
        s.root->Tick(0);
    }
}
BENCHMARK(BM_SettingsOpenClose)->Unit(benchmark::kMicrosecond);

} // namespace
