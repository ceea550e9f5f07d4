#pragma once
// A fresh save folder, a fresh store and profile for each test, and helpers to run frames, read the
// file back and load configuration tables. Shared by the player and game-core tests.
#include <any>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "rules/analytics/AnalyticsTool.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/config/GameConfig.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "util/AesUtil.h"
#include "util/AppEvents.h"
#include "util/Clock.h"
#include "util/LogCapture.h"
#include "util/Loom.h"
#include "util/Message.h"

namespace kbtest {

struct SentEvent {
    std::string name;
    kb::EventParams params;
};

// Records every message M while alive, with its payload (true for a message that carries nothing).
template <kb::MsgType M> class MsgRecorder {
    using Payload = Kestro::MsgPayloadT<M>;

public:
    using Stored = std::conditional_t<std::is_void_v<Payload>, bool, Payload>;
    MsgRecorder() {
        if constexpr (std::is_void_v<Payload>)
            Kestro::Message::AddListener<M>(this, "rec", [this] { payloads.push_back(true); });
        else
            Kestro::Message::AddListener<M>(this, "rec", [this](const Payload& p) { payloads.push_back(p); });
    }
    ~MsgRecorder() { Kestro::Message::RemoveListener<M>(this, "rec"); }
    MsgRecorder(const MsgRecorder&) = delete;
    MsgRecorder& operator=(const MsgRecorder&) = delete;
    size_t count() const { return payloads.size(); }
    std::vector<Stored> payloads;
};

// Records what the rules ask of the window framework.
class RecordingWinTool : public kb::WinToolBackend {
public:
    struct Switch {
        std::string package;
        kb::WindowId id;
    };
    std::vector<Switch> switches;
    std::vector<kb::DialogInfo> dialogs;
    void RegisterWindows() override {}
    void OpenWindow(kb::WindowId, const kb::WinArgs&, const std::vector<std::string>&) override {}
    void SwitchWindow(const std::string& packageName, kb::WindowId windowId, const kb::WinArgs&) override {
        switches.push_back({packageName, windowId});
    }
    void CloseWindow(kb::WindowId) override {}
    bool IsShowing(kb::WindowId) const override { return false; }
    void ShowTips(const std::string&, float) override {}
    void ShowDialog(const kb::DialogInfo& info) override { dialogs.push_back(info); }
    void ShowLoadingTips(bool) override {}
    void CloseLoadingTips(bool) override {}
    void ShowInputMask() override {}
    void HideInputMask() override {}
};

class PlayerEnv : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kb_player_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        ResetSingletons();
        Kestro::Prefs::PrefsManager::SetDataFolder(dir.string());
        Kestro::Prefs::PrefsHelper::Init();
        windows = std::make_shared<RecordingWinTool>();
        kb::WinTool::SetBackend(windows);
        Kestro::app().Get<kb::AnalyticsTool>().SetHub([this](const std::string& name,
                                                             const std::optional<std::string>&,
                                                             const kb::EventParams& params) {
            events.push_back({name, params});
        });
    }
    void TearDown() override {
        ResetSingletons();
        Kestro::app().Get<kb::AnalyticsTool>().SetHub(nullptr);
        kb::WinTool::SetBackend(nullptr);
        kb::GameConfig::Reset();
        Kestro::Clock::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Drops everything held in memory; the save folder stays. Subclasses add their own managers.
    virtual void ResetSingletons() {
        Kestro::app().Get<kb::UserDataMgr>().ResetForTests();
        Kestro::app().Forget<kb::UserDataMgr>();
        Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
        Kestro::Prefs::PrefsManager::SetJsonHelper(nullptr);
        Kestro::Prefs::PrefsManager::SetBeforeRenameHook(nullptr);
        if (auto* loom = Kestro::Loom::Current())
            loom->Clear();
        frameTime = 0;
    }

    // A new launch of the app on the same folder.
    void Relaunch() {
        ResetSingletons();
        Kestro::Prefs::PrefsManager::SetDataFolder(dir.string());
        Kestro::Prefs::PrefsHelper::Init();
    }

    // One frame of the loop as far as the store sees it: the main-thread queue, then end of frame. A
    // real frame lasts long enough for the writer to finish the frame's write; here it is waited for.
    void NextFrame() {
        frameTime += 1.0 / 60.0;
        Kestro::Loom::Current()->Update(frameTime);
        Kestro::AppEvents::RaiseEndOfFrame();
        if (Kestro::app().Has<Kestro::Prefs::PrefsManager>())
            Kestro::app().Get<Kestro::Prefs::PrefsManager>().WaitForWriter();
    }

    std::string SavePath() const { return (dir / "prefsData.txt").string(); }
    static std::string ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteAll(const std::filesystem::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // The file once the store's writer has finished what it was handed.
    std::string FileText() const {
        if (Kestro::app().Has<Kestro::Prefs::PrefsManager>())
            Kestro::app().Get<Kestro::Prefs::PrefsManager>().WaitForWriter();
        return ReadAll(SavePath());
    }
    std::string FileJson() const { return ThirdInnerSdk::AesUtil::decryptWithAES(FileText()); }
    std::vector<std::filesystem::path> CorruptCopies() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefsData.txt.corrupt-", 0) == 0)
                out.push_back(e.path());
        return out;
    }

    static void LoadConfig(const kestro::GameConfigAll& root) {
        std::string raw = root.SerializeAsString();
        uLongf size = compressBound(raw.size());
        std::string packed(size, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                            reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6),
                  Z_OK);
        packed.resize(size);
        ASSERT_TRUE(kb::GameConfig::LoadData(packed));
    }
    // Level rows with the given experience spans and star rewards.
    static void AddLevel(kestro::GameConfigAll& root, int exp, std::vector<int> stars = {}) {
        auto* row = root.add_levelexps();
        row->set_id(root.levelexps_size());
        row->set_exp(exp);
        for (int s : stars)
            row->add_rwstars(s);
    }

    std::vector<const SentEvent*> EventsNamed(const std::string& name) const {
        std::vector<const SentEvent*> out;
        for (const auto& e : events)
            if (e.name == name)
                out.push_back(&e);
        return out;
    }

    std::filesystem::path dir;
    std::shared_ptr<RecordingWinTool> windows;
    double frameTime = 0;
    std::vector<SentEvent> events;
    LogCapture log;
};

} // namespace kbtest
