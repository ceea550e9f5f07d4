// Every folder a power cut during a save could leave, restarted: the store reads the old state or the
// new one, never a mix, never a loss, and never mistakes the cut for damage.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "defs/App.h"
#include "platform/engine/CrashStates.h"
#include "rules/player/PlayerTestEnv.h"

namespace {
using Kestro::Prefs::PrefsManager;
namespace fs = std::filesystem;

class SaveCrashStateTest : public kbtest::PlayerEnv {
protected:
    PrefsManager& store() { return Kestro::app().Get<PrefsManager>(); }
    void Session(int n) {
        store().SetInt("n", n);
        store().SetString("pad", std::string(3000, 'p') + std::to_string(n));
    }
};

TEST_F(SaveCrashStateTest, EveryPowerCutDuringAFramesSaveLeavesTheOldOrTheNewStore) {
    PrefsManager::KeepBesideStore("granted");
    Session(1);
    Relaunch();
    ASSERT_EQ(store().GetInt("n", 0), 1); // a whole load: the last good copy is written
    NextFrame();                          // frames run: writes go to the writer at the barrier

    kbtest::CrashRecorder recorder(dir);
    Kestro::Durable::SetOps(&recorder);
    Session(2);
    store().SetInt("granted", 1); // an install-level entry changes in the same frame
    NextFrame();
    Kestro::Durable::SetOps(nullptr);
    ASSERT_TRUE(recorder.SyncedFolder());

    const fs::path crash = dir.parent_path() / (dir.filename().string() + "-crash");
    int states = 0;
    recorder.ForEachCrashState(crash, [&](const fs::path& folder, size_t prefix, bool final) {
        SCOPED_TRACE("after " + std::to_string(prefix) + " calls");
        ResetSingletons();
        PrefsManager::SetDataFolder(folder.string());
        Kestro::Prefs::PrefsHelper::Init();
        int damaged = 0;
        Kestro::app().damagedSaveNotice = [&damaged](const std::string&) { ++damaged; };
        log.Clear();
        const int n = store().GetInt("n", -1);
        EXPECT_TRUE(n == 1 || n == 2) << n;
        EXPECT_EQ(store().GetString("pad", ""), std::string(3000, 'p') + std::to_string(n)) << "a mix";
        if (final) {
            EXPECT_EQ(n, 2) << "a finished save went back";
        }
        if (n == 2) {
            EXPECT_EQ(store().GetInt("granted", 0), 1);
        }
        EXPECT_EQ(damaged, 0) << "a power cut was taken for damage";
        EXPECT_FALSE(log.Contains("SAVE FILE IN WRONG FORMAT"));
        store().WaitForWriter();
        EXPECT_FALSE(fs::exists(folder / "prefsData.txt.tmp")) << "the cut-off write was left behind";
        Kestro::app().damagedSaveNotice = nullptr;
        ++states;
    });
    EXPECT_GT(states, 20);
    ResetSingletons();
    std::error_code ec;
    fs::remove_all(crash, ec);
}

} // namespace
