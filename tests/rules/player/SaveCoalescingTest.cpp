// Once frames run, the changes of a frame reach the save file in one write at the frame's barrier;
// pause, quit, an explicit save and the store going away write at once; a profile's text is made once
// per write; a process killed between frames leaves a whole file holding every frame before the kill.
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KillAfterProgress.h"
#include "defs/App.h"
#include "rules/player/PlayerTestEnv.h"

namespace {
using Kestro::Prefs::PrefsManager;
using nlohmann::ordered_json;

class SaveCoalescingTest : public kbtest::PlayerEnv {
protected:
    PrefsManager& store() { return Kestro::app().Get<PrefsManager>(); }
    // The value of an entry as the file holds it (null when absent).
    ordered_json FileValue(const std::string& list, const std::string& key) const {
        const auto doc = ordered_json::parse(FileJson());
        for (const auto& e : doc[list])
            if (e["Key"] == key)
                return e["Value"];
        return nullptr;
    }
};

TEST_F(SaveCoalescingTest, AfterTheFirstFrameAFramesChangesReachTheFileInOneWriteAtItsBarrier) {
    store().SetInt("a", 1); // no frame has ended yet: written at once
    EXPECT_FALSE(store().WritesAtBarrier());
    EXPECT_EQ(FileValue("IntData", "a"), 1);
    NextFrame();
    EXPECT_TRUE(store().WritesAtBarrier());

    const auto writes = store().stats().writes;
    const auto barriers = store().stats().barriers;
    const std::string before = FileText();
    store().SetInt("a", 2);
    store().SetString("b", "x");
    store().DeleteKey("a");
    store().SetInt("c", 3);
    {
        PrefsManager::HoldWrites hold;
        store().SetInt("d", 4);
    }
    EXPECT_EQ(store().stats().writes, writes);
    EXPECT_EQ(FileText(), before);
    EXPECT_TRUE(store().HasPendingWrite());
    // Reads within the frame see the new values.
    EXPECT_FALSE(store().HasKey("a"));
    EXPECT_EQ(store().GetInt("c", 0), 3);
    EXPECT_EQ(store().GetInt("d", 0), 4);

    NextFrame();
    EXPECT_EQ(store().stats().writes, writes + 1);
    EXPECT_EQ(store().stats().barriers, barriers + 1);
    EXPECT_FALSE(store().HasPendingWrite());
    EXPECT_EQ(FileValue("IntData", "a"), nullptr);
    EXPECT_EQ(FileValue("StringData", "b"), "x");
    EXPECT_EQ(FileValue("IntData", "c"), 3);
    EXPECT_EQ(FileValue("IntData", "d"), 4);

    NextFrame(); // nothing changed: nothing written, nothing flushed
    EXPECT_EQ(store().stats().writes, writes + 1);
    EXPECT_EQ(store().stats().barriers, barriers + 1);
}

TEST_F(SaveCoalescingTest, PauseQuitAnExplicitSaveAndTheStoreGoingAwayWriteAtOnce) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"pause", [] { Kestro::AppEvents::RaisePause(true); }},
        {"quit", [] { Kestro::AppEvents::RaiseQuit(); }},
        {"explicit save", [] { Kestro::app().Get<PrefsManager>().ManualySave(); }},
        {"store goes away", [] { Kestro::app().Forget<PrefsManager>(); }},
    };
    int n = 0;
    for (const auto& [name, act] : cases) {
        SCOPED_TRACE(name);
        NextFrame();
        ++n;
        store().SetInt("n", n);
        Kestro::app().Get<kb::UserDataMgr>().Prefs().appOpenCnt = n;
        Kestro::app().Get<kb::UserDataMgr>().Save(false);
        ASSERT_TRUE(store().HasPendingWrite());
        act();
        EXPECT_EQ(FileValue("IntData", "n"), n);
        const auto profile = FileValue("StringData", "user_GamePrefs");
        ASSERT_TRUE(profile.is_string());
        EXPECT_EQ(ordered_json::parse(profile.get<std::string>())["appOpenCnt"], n);
    }
}

TEST_F(SaveCoalescingTest, ATextSetForLaterIsMadeOncePerWriteOrRead) {
    NextFrame();
    int made = 0;
    std::string value = "v1";
    auto maker = [&]() -> std::optional<std::string> {
        ++made;
        return value;
    };
    store().SetStringLater("doc", maker);
    value = "v2";
    store().SetStringLater("doc", maker);
    EXPECT_EQ(made, 0);
    NextFrame();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(FileValue("StringData", "doc"), "v2");

    // A read makes it; the write that follows uses what the read made.
    value = "v3";
    store().SetStringLater("doc", maker);
    EXPECT_EQ(store().GetString("doc", ""), "v3");
    EXPECT_EQ(made, 2);
    NextFrame();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(FileValue("StringData", "doc"), "v3");

    // A typed set of the key drops the maker; so does a delete.
    store().SetStringLater("doc", maker);
    store().SetString("doc", "typed");
    store().SetStringLater("gone", maker);
    store().DeleteKey("gone");
    NextFrame();
    EXPECT_EQ(made, 2);
    EXPECT_EQ(FileValue("StringData", "doc"), "typed");
    EXPECT_EQ(FileValue("StringData", "gone"), nullptr);

    // A maker with nothing to give leaves the entry as it was.
    store().SetStringLater("doc", [] { return std::optional<std::string>(); });
    NextFrame();
    EXPECT_EQ(FileValue("StringData", "doc"), "typed");
}

// A save file removed while the game runs is not replaced by an empty store at the next read (a kill
// would leave only that); the next write puts the whole store back.
TEST_F(SaveCoalescingTest, AFileRemovedWhileRunningIsWrittenAgainWholeByTheNextWrite) {
    store().SetInt("kept", 7);
    NextFrame();
    std::filesystem::remove(SavePath());
    EXPECT_EQ(store().GetInt("kept", 0), 7);
    NextFrame();
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    store().SetInt("new", 1);
    NextFrame();
    EXPECT_EQ(FileValue("IntData", "kept"), 7);
    EXPECT_EQ(FileValue("IntData", "new"), 1);
}

// A real child process plays frames (a large entry, a counter and the profile changed every frame,
// more changes after each barrier) and is killed at once after a number of barriers.
TEST_F(SaveCoalescingTest, KilledAfterABarrierTheFileDecodesAndHoldsEveryFrameBeforeIt) {
    const std::string padding(4000, 'p');
    for (int progress : {1, 7, 30}) {
        SCOPED_TRACE(progress);
        Relaunch();
        std::filesystem::remove(SavePath());
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipefd[0]);
            Kestro::LogUtil::SetQuiet(true);
            PrefsManager& s = Kestro::app().Get<PrefsManager>();
            auto& user = Kestro::app().Get<kb::UserDataMgr>();
            user.Prefs();
            Kestro::AppEvents::RaiseEndOfFrame(); // frames run from here on
            for (int i = 1;; ++i) {
                s.SetString("pad", padding + std::to_string(i));
                s.SetInt("n", i);
                user.Prefs().appOpenCnt = i;
                user.Save(false);
                Kestro::AppEvents::RaiseEndOfFrame();
                // The frame's write is the writer's now: reported once it is on disk.
                while (s.HasUnsyncedWrites())
                    usleep(100);
                // The next frame's changes are under way when the kill comes.
                s.SetInt("n", -i);
                s.SetString("pad", "");
                char done = 1;
                if (write(pipefd[1], &done, 1) != 1)
                    _exit(2);
            }
        }
        close(pipefd[1]);
        kbtest::KillAfterProgress(child, pipefd[0], progress);
        if (HasFatalFailure())
            return;

        std::string error;
        Kestro::Prefs::PrefsHelper::Helper helper;
        ASSERT_TRUE(PrefsManager::DecodeFile(FileText(), &helper, &error)) << error;
        Relaunch();
        log.Clear();
        const int n = store().GetInt("n", -1);
        EXPECT_GE(n, progress);
        // Whole frames only: the entry and the profile of the same frame as the counter.
        EXPECT_EQ(store().GetString("pad", ""), padding + std::to_string(n));
        EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().Prefs().appOpenCnt, n);
        EXPECT_FALSE(log.Contains("SAVE FILE IN WRONG FORMAT"));
        EXPECT_TRUE(CorruptCopies().empty());
    }
}

} // namespace
