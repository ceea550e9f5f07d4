/*
 * Checks that stored preferences survive restarts, broken files and power cuts. The store is
 * static, so each test first points it at a file in its own temporary folder. Naming the same path
 * again stands for a restart: it drops the values in memory and reads the file anew. The last test
 * also puts a recorder in place of the file operations and loads every state a cut could leave.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "platform/engine/CrashStates.h"
#include "platform/engine/PlayerPrefs.h"

using kb::engine::PlayerPrefs;
namespace fs = std::filesystem;

TEST(PlayerPrefs, ValuesSurviveARestartAndTheFileIsReplacedWhole) {
    kbtest::TempDir dir;
    std::string file = (dir.path() / "PlayerPrefs.json").string();
    PlayerPrefs::SetFilePath(file);
    // Stored as 0 and read back with a default of 1, so a lost key can't pass for the saved value.
    PlayerPrefs::SetInt("KEY_SHAKE_SWITCH", 0);
    PlayerPrefs::SetFloat("play", 12.5f);
    PlayerPrefs::SetString("KEY_BUNDLE_HASH", "{\"audio\":\"00\"}");
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_FALSE(fs::exists(file + ".tmp"));

    PlayerPrefs::SetFilePath(file); // a new start reads the file again
    EXPECT_EQ(PlayerPrefs::GetInt("KEY_SHAKE_SWITCH", 1), 0);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("play"), 12.5f);
    EXPECT_EQ(PlayerPrefs::GetString("KEY_BUNDLE_HASH"), "{\"audio\":\"00\"}");
    // A value of another type reads as the default, as does a missing key.
    EXPECT_EQ(PlayerPrefs::GetInt("play", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetString("nothing", "d"), "d");
    PlayerPrefs::DeleteKey("play");
    EXPECT_FALSE(PlayerPrefs::HasKey("play"));
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetFilePath(file);
    EXPECT_FALSE(PlayerPrefs::HasKey("play"));
    EXPECT_TRUE(PlayerPrefs::HasKey("KEY_SHAKE_SWITCH"));
}

TEST(PlayerPrefs, UnsavedChangesAreNotOnDisk) {
    kbtest::TempDir dir;
    std::string file = (dir.path() / "PlayerPrefs.json").string();
    PlayerPrefs::SetFilePath(file);
    PlayerPrefs::SetInt("a", 1);
    // Setting the path doesn't save first, so the pending value is lost.
    PlayerPrefs::SetFilePath(file);
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
}

TEST(PlayerPrefs, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    kbtest::TempDir dir;
    std::string file = (dir.path() / "PlayerPrefs.json").string();
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // store reads it.
    std::ofstream(file) << "{\"a\": 1, broken";
    PlayerPrefs::SetFilePath(file);
    EXPECT_EQ(PlayerPrefs::GetInt("a", 5), 5);
    EXPECT_TRUE(fs::exists(file + ".corrupt"));
    PlayerPrefs::SetInt("b", 2);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::SetFilePath(file);
    EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
    // The copy is read after a later save, to show that saving leaves it alone byte for byte.
    std::ifstream kept(file + ".corrupt");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"a\": 1, broken");
}

// Every folder a power cut during a save could leave reads as the old values or the new ones; a save
// that returned is never lost.
TEST(PlayerPrefs, EveryPowerCutDuringASaveLeavesTheOldOrTheNewFile) {
    kbtest::TempDir dir, crash;
    const std::string file = (dir.path() / "PlayerPrefs.json").string();
    PlayerPrefs::SetFilePath(file);
    PlayerPrefs::SetInt("a", 1);
    // The filler goes with the number, 'o' with 1 and 'n' with 2, so a file mixed from both saves
    // would show.
    PlayerPrefs::SetString("pad", std::string(5000, 'o'));
    ASSERT_TRUE(PlayerPrefs::Save());

    // Installed only after the first save, which makes the old values the state each replay starts
    // from.
    kbtest::CrashRecorder recorder(dir.path());
    Kestro::Durable::SetOps(&recorder);
    PlayerPrefs::SetInt("a", 2);
    PlayerPrefs::SetString("pad", std::string(5000, 'n'));
    // The result is kept and checked only after the recorder is taken out. A failing ASSERT leaves
    // the test at once and would leave the store with a pointer to a destroyed local.
    const bool saved = PlayerPrefs::Save();
    Kestro::Durable::SetOps(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(recorder.SyncedFolder());

    int states = 0;
    recorder.ForEachCrashState(crash.path(), [&](const fs::path& folder, size_t prefix, bool final) {
        SCOPED_TRACE("after " + std::to_string(prefix) + " calls");
        PlayerPrefs::SetFilePath((folder / "PlayerPrefs.json").string());
        // A missing or unreadable file gives -1, which fails the check below.
        const int a = PlayerPrefs::GetInt("a", -1);
        EXPECT_TRUE(a == 1 || a == 2) << a;
        EXPECT_EQ(PlayerPrefs::GetString("pad"), std::string(5000, a == 2 ? 'n' : 'o')) << "a mix";
        if (final) {
            EXPECT_EQ(a, 2) << "a finished save went back";
        }
        // Checked after the load, so the store may clear away the leftover itself on starting.
        EXPECT_FALSE(fs::exists(folder / "PlayerPrefs.json.tmp")) << "the cut-off write was left behind";
        ++states;
    });
    // Guards against a replay that visits hardly any states and so passes without testing much.
    EXPECT_GT(states, 10);
    PlayerPrefs::SetFilePath(file);
}
