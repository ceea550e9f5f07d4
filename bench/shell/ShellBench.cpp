#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "defs/App.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/UIPackage.h"
#include "rules/lang/LangProxy.h"
#include "shell/BaseWindow.h"
#include "shell/DialogUIMgr.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"

namespace {

struct Setup {
    std::unique_ptr<kb::ui::GRoot> root;
    Setup() {
        Kestro::LogUtil::SetQuiet(true);
        root = std::make_unique<kb::ui::GRoot>();
        kb::ui::UIPackage::AddPackage(KB_UI_COMMON_DIR);
        std::ifstream in(KB_LANG_FILE, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Kestro::app().Get<kb::LangProxy>().LoadTable(bytes);
        Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");
        kb::WindowFramework::Install();
        kb::WinTool::RegisterWindows();
    }
    ~Setup() {
        kb::WindowFramework::Uninstall();
        root.reset();
        kb::ui::UIPackage::RemoveAllPackages();
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            root->Tick(1.0f / 60);
    }
};

// One dialog from request to disposal: instance, content built from the package, child walk, texts,
// show, close; the 0.3 s show and hide animations run on UI time (18 + 18 frames of Tick).
void BM_DialogOpenClose(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        kb::WinTool::ShowDialog("func_txt_info", "keyBack_info", kb::DialogType::YesNo, "confirm", {},
                                "cancel", {});
        s.Run(0.31f);
        Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::DIALOG);
        s.Run(0.31f);
    }
    benchmark::DoNotOptimize(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::DIALOG));
}
BENCHMARK(BM_DialogOpenClose)->Unit(benchmark::kMicrosecond);

// The same without the animations' frames: the framework's own work of one open and close.
void BM_TipOpenClose(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        kb::WinTool::ShowTips("no_video_hints", 1);
        Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::TIPS);
        s.root->Tick(0); // disposal
    }
}
BENCHMARK(BM_TipOpenClose)->Unit(benchmark::kMicrosecond);

void BM_BuildTextKeyAndPlaceholder(benchmark::State& state) {
    Setup s;
    for (auto _ : state)
        benchmark::DoNotOptimize(kb::BaseWindowCore::BuildText("confirm|<orangead>", 44));
}
BENCHMARK(BM_BuildTextKeyAndPlaceholder);

// A language change with a dialog open: LANGUAGE_CHANGED reaches the window, its five texts are rebuilt.
void BM_LanguageChangeWithDialog(benchmark::State& state) {
    Setup s;
    kb::WinTool::ShowDialog("func_txt_info", "keyBack_info", kb::DialogType::YesNo, "confirm", {}, "cancel",
                            {});
    s.Run(0.31f);
    bool de = false;
    for (auto _ : state) {
        de = !de;
        Kestro::app().Get<kb::LangProxy>().ChangeLanguage(de ? "de" : "en");
    }
}
BENCHMARK(BM_LanguageChangeWithDialog)->Unit(benchmark::kMicrosecond);

} // namespace
