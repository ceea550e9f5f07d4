/*
 * Drives the preference store on a real folder: creating the file, storing typed values, and
 * recovering from damage, failed writes and a killed process. The file is loaded at the first use
 * of the store after a launch, so a test plants its file after Relaunch and before calling
 * store(). Relaunch drops what memory holds, which means a value read after it came from disk.
 * FileText waits for the store's writer; a direct ReadAll does not, so it needs a barrier or a
 * finished write before it. Hooks, notices and file operations are process-wide and are cleared
 * once a case is done with them.
 */
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BuildSettings.h"
#include "KillAfterProgress.h"
#include "defs/App.h"
#include "rules/player/PlayerTestEnv.h"
#include "util/Base64.h"
#include "util/MD5Util.h"

namespace {
using Kestro::Prefs::PrefsManager;
using nlohmann::ordered_json;

class PrefsManagerTest : public kbtest::PlayerEnv {
protected:
    // Looked up at each call because Relaunch forgets the instance; a reference kept across it
    // would refer to the old store.
    PrefsManager& store() { return Kestro::app().Get<PrefsManager>(); }
    ordered_json FileDoc() const { return ordered_json::parse(FileJson()); }
};

// The order in which a written file holds its lists, whatever order or subset the file had when it
// was read.
const std::vector<std::string> kLists = {"StringData", "IntData",  "UintData",
                                         "FloatData",  "BoolData", "LongData"};

// Gives the names in file order, which works because ordered_json keeps insertion order; the plain
// json type would sort them.
std::vector<std::string> MemberNames(const ordered_json& j) {
    std::vector<std::string> names;
    for (auto it = j.begin(); it != j.end(); ++it)
        names.push_back(it.key());
    return names;
}

TEST_F(PrefsManagerTest, FirstUseCreatesAnEncryptedEmptyStore) {
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    // A read is enough to create the file; the fallback 7 is returned and not stored, as the empty
    // lists below show.
    EXPECT_EQ(store().GetInt("missing", 7), 7);
    ASSERT_TRUE(std::filesystem::exists(SavePath()));
    const std::string text = FileText();
    // Encrypted text is base64 on a single line, so it neither starts like JSON nor contains a
    // line break.
    EXPECT_NE(text.front(), '{');
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(FileJson(),
              R"({"StringData":[],"IntData":[],"UintData":[],"FloatData":[],"BoolData":[],"LongData":[]})");
}

// The value layer picks a list by C++ type, and not the one its name suggests: a bool goes to
// IntData as 1, an int64_t to FloatData as 1234567.0, and a vector to StringData as JSON text.
// BoolData and LongData stay empty here; SetBool and SetLong fill them.
TEST_F(PrefsManagerTest, ValueLayerStoresByRunTimeType) {
    PrefsManager::SetValue("flag", true);
    PrefsManager::SetValue("name", std::string("Ann"));
    PrefsManager::SetValue("lit", "x");
    PrefsManager::SetValue("count", 3);
    PrefsManager::SetValue("ratio", 0.5f);
    PrefsManager::SetValue("big", int64_t{1234567});
    PrefsManager::SetValue("list", std::vector<int>{1, 2});

    auto doc = FileDoc();
    EXPECT_EQ(doc["IntData"], ordered_json::parse(R"([{"Key":"flag","Value":1},{"Key":"count","Value":3}])"));
    EXPECT_EQ(
        doc["StringData"],
        ordered_json::parse(
            R"([{"Key":"name","Value":"Ann"},{"Key":"lit","Value":"x"},{"Key":"list","Value":"[1,2]"}])"));
    EXPECT_EQ(doc["FloatData"],
              ordered_json::parse(R"([{"Key":"ratio","Value":0.5},{"Key":"big","Value":1234567.0}])"));
    EXPECT_TRUE(doc["BoolData"].empty());
    EXPECT_TRUE(doc["LongData"].empty());

    EXPECT_TRUE(PrefsManager::GetValue("flag", false));
    EXPECT_EQ(PrefsManager::GetValue("flag", 0), 1);
    EXPECT_EQ(PrefsManager::GetValue("name", std::string("?")), "Ann");
    // The round trip through FloatData is exact for this value: 1234567 lies below 2^24
    // (16777216), up to which even a float holds every whole number.
    EXPECT_EQ(PrefsManager::GetValue("big", int64_t{0}), 1234567);
    EXPECT_EQ(PrefsManager::GetValue("list", std::vector<int>{}), (std::vector<int>{1, 2}));
    // The key exists as text only: the integer read falls back to 0, not to the default.
    EXPECT_EQ(PrefsManager::GetValue("name", 5), 0);
    EXPECT_EQ(PrefsManager::GetValue("absent", 5), 5);
}

TEST_F(PrefsManagerTest, AbsentValueStoresNothingAndSaysWhich) {
    // An empty optional and a null pointer leave no entry behind, and the log names the key so the
    // caller can be found.
    PrefsManager::SetValue("k", std::optional<int>{});
    PrefsManager::SetValue("p", static_cast<const char*>(nullptr));
    EXPECT_FALSE(store().HasKey("k"));
    EXPECT_FALSE(store().HasKey("p"));
    EXPECT_TRUE(log.Contains("key:k type:std::optional<int>"));
    EXPECT_TRUE(log.Contains("key:p type:"));
}

TEST_F(PrefsManagerTest, ReplacingKeepsEntryOrderAndNewKeysAppend) {
    store().SetInt("a", 1);
    store().SetInt("b", 2);
    store().SetInt("a", 10);
    store().SetInt("c", 3);
    store().SetString("a", "text"); // another list, an independent entry
    // Setting "a" again changes its entry in place, so it stays ahead of "b"; a delete followed by
    // an append would move it to the end.
    EXPECT_EQ(FileDoc()["IntData"],
              ordered_json::parse(R"([{"Key":"a","Value":10},{"Key":"b","Value":2},{"Key":"c","Value":3}])"));
    EXPECT_EQ(store().GetInt("a", 0), 10);
    EXPECT_EQ(store().GetString("a", ""), "text");
}

TEST_F(PrefsManagerTest, TypedListsAndDeletes) {
    // Both values need their own list: 4000000000 is past the int limit of 2147483647, and 2^40
    // does not fit in 32 bits at all.
    store().SetUint("u", 4000000000u);
    store().SetLong("l", int64_t{1} << 40);
    store().SetBool("b", true);
    store().SetFloat("f", 1.25f);
    // "b" now exists in two lists. DeleteBool removes one of them, so HasKey still finds the
    // integer; DeleteKey then removes what is left.
    store().SetInt("b", 9);
    EXPECT_EQ(store().GetUint("u", 0u), 4000000000u);
    EXPECT_EQ(store().GetLong("l", 0), int64_t{1} << 40);
    EXPECT_TRUE(store().GetBool("b", false));
    EXPECT_FLOAT_EQ(store().GetFloat("f", 0), 1.25f);

    store().DeleteBool("b");
    EXPECT_TRUE(store().HasKey("b"));
    EXPECT_FALSE(store().HasKeyForBool("b"));
    store().DeleteKey("b");
    EXPECT_FALSE(store().HasKey("b"));
    // Reading from a new store proves that the deletes reached the file and not just the model.
    Relaunch();
    EXPECT_FALSE(store().HasKey("b"));
    EXPECT_EQ(store().GetUint("u", 0u), 4000000000u);
    store().DeleteAll();
    Relaunch();
    EXPECT_FALSE(store().HasKey("u"));
}

TEST_F(PrefsManagerTest, PlainJsonFileIsReadAndTheNextWriteIsEncrypted) {
    WriteAll(SavePath(), R"({"StringData":[{"Key":"s","Value":"v"}],"IntData":[{"Key":"n","Value":4}]})");
    EXPECT_EQ(store().GetString("s", ""), "v");
    EXPECT_EQ(store().GetInt("n", 0), 4);
    EXPECT_EQ(FileText().front(), '{'); // reading alone changes nothing
    store().SetInt("m", 5);
    EXPECT_NE(FileText().front(), '{');
    auto doc = FileDoc();
    // The planted file had two lists; the rewritten one has the full six in fixed order, with the
    // old integer kept beside the new one.
    EXPECT_EQ(MemberNames(doc), kLists);
    EXPECT_EQ(doc["IntData"].size(), 2u);
    EXPECT_TRUE(CorruptCopies().empty());
}

TEST_F(PrefsManagerTest, UnreadableFileIsSetAsideAndTheGameGoesOn) {
    // Damage at different depths: nothing to read, bytes that are no text format, JSON that breaks
    // off, JSON that parses but is no store, and well-formed cipher text made with a different
    // key.
    const std::map<std::string, std::string> cases = {
        {"zero bytes", ""},
        {"garbage", "\x01\x02 not a save file"},
        {"cut-off json", R"({"IntData":[{"Key":"n","Va)"},
        {"json null", "null"},
        {"cipher of another key",
         ThirdInnerSdk::AesUtil::encryptWithAES("{}", std::string("another key!!!"))},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        Relaunch();
        // Copies left by the previous case would spoil the count below and could serve as
        // something to restore from.
        for (const auto& old : CorruptCopies())
            std::filesystem::remove(old);
        std::filesystem::remove(SavePath() + ".good"); // nothing to fall back to
        WriteAll(SavePath(), content);
        log.Clear();
        EXPECT_EQ(store().GetInt("n", 3), 3);
        EXPECT_TRUE(log.Contains("SAVE FILE IN WRONG FORMAT, CREATING NEW SAVE FILE : "));
        auto copies = CorruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        // The copy must equal the planted bytes, so whatever was in the file can still be
        // recovered by hand.
        EXPECT_EQ(ReadAll(copies[0]), content);
        EXPECT_EQ(FileDoc()["IntData"], ordered_json::array());
        store().SetInt("n", 8);
        EXPECT_EQ(store().GetInt("n", 0), 8);
    }
}

// Fails every read-only open of one file with EACCES: a file the process may not read (as root a
// chmod does not do it).
class DeniedRead : public Kestro::Durable::FileOps {
public:
    explicit DeniedRead(std::string path) : path_(std::move(path)) {}
    int Open(const std::string& path, int flags, mode_t mode) override {
        // O_RDONLY is zero, so the access mode has to be masked and compared; testing for a set
        // bit would not work. Opens for writing pass through, which lets the test notice a store
        // that writes over a file it could not read. Other paths, such as the ".good" copy, stay
        // readable.
        if (path == path_ && (flags & O_ACCMODE) == O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return FileOps::Open(path, flags, mode);
    }

private:
    std::string path_;
};

TEST_F(PrefsManagerTest, ADamagedSaveFallsBackToItsLastGoodCopyAndThePlayerIsToldOnce) {
    // Where the value of "n" is expected to come from: 5 from the last good copy, 4 from the older
    // set-aside copy, -1 (the caller's fallback) from an empty store. Untouched also reads 5, but
    // leaves the file on disk alone.
    enum class Expect { LastGood, OlderCopy, Empty, Untouched };
    const struct {
        const char* name;
        std::function<void(const std::string& file)> damage;
        Expect expect;
        int starts = 1; // damaged starts in a row
    } cases[] = {
        {"zero-length", [](const std::string& f) { WriteAll(f, ""); }, Expect::LastGood},
        {"truncated",
         [](const std::string& f) {
             std::string t = ReadAll(f);
             WriteAll(f, t.substr(0, t.size() / 2));
         },
         Expect::LastGood},
        {"one flipped byte",
         [](const std::string& f) {
             std::string t = ReadAll(f);
             // The length stays the same, so a size check would not notice this damage; the
             // content has to give it away.
             t[t.size() - 30] ^= 0x01;
             WriteAll(f, t);
         },
         Expect::LastGood},
        {"garbage", [](const std::string& f) { WriteAll(f, "\x01\x02 not a save file"); }, Expect::LastGood},
        {"valid JSON that is not a store",
         [](const std::string& f) { WriteAll(f, R"({"score":10,"name":"Ann"})"); }, Expect::LastGood},
        {"missing, copies left", [](const std::string& f) { std::filesystem::remove(f); }, Expect::LastGood},
        {"four damaged starts in a row", [](const std::string& f) { WriteAll(f, "broken"); },
         Expect::LastGood, 4},
        {"last good copy damaged too: an older set-aside copy",
         [](const std::string& f) {
             // An older copy set aside with one unreadable entry: the rest of it still reads.
             WriteAll(std::filesystem::path(f).parent_path() / "prefsData.txt.corrupt-20200101-000000-000",
                      R"({"IntData":[{"Key":"n","Value":4},{"Key":"bad","Value":"x"}]})");
             WriteAll(f + ".good", "also broken");
             WriteAll(f, "broken");
         },
         Expect::OlderCopy},
        {"nothing readable left: an empty store",
         [](const std::string& f) {
             WriteAll(f + ".good", "also broken");
             WriteAll(f, "broken");
         },
         Expect::Empty},
        {"cannot be opened (EACCES)", [](const std::string&) {}, Expect::Untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Relaunch();
        // Clears the whole folder, since a ".good" file or a set-aside copy from an earlier case
        // would be a source to restore from.
        for (const auto& e : std::filesystem::directory_iterator(dir))
            std::filesystem::remove_all(e.path());
        store().SetInt("n", 5);
        Relaunch();
        EXPECT_EQ(store().GetInt("n", 0), 5); // a whole load: kept as the last good copy
        Kestro::app().Get<PrefsManager>().WaitForWriter();
        // The starting point for the damage: the last good copy is byte for byte the save file, so
        // restoring from it must give "n" as 5.
        ASSERT_EQ(ReadAll(SavePath() + ".good"), ReadAll(SavePath()));
        for (int start = 0; start < c.starts; ++start) {
            SCOPED_TRACE(start);
            // The old store is dropped before the file is damaged, so the next one finds exactly
            // the damage and nothing held in memory.
            Relaunch();
            c.damage(SavePath());
            // ReadAll gives an empty string for a missing file and for a zero-length one, so
            // existence is noted separately; a missing file has nothing to set aside.
            const bool existed = std::filesystem::exists(SavePath());
            const std::string damaged = ReadAll(SavePath());
            std::vector<std::string> damagedNotices, failureNotices;
            Kestro::app().damagedSaveNotice = [&](const std::string& from) {
                damagedNotices.push_back(from);
            };
            Kestro::app().saveFailureNotice = [&](const std::string& why) { failureNotices.push_back(why); };
            // Built for every case but installed only for Untouched. It has to outlive the barrier
            // below, because the store may use it until its writer is done.
            DeniedRead denied(SavePath());
            if (c.expect == Expect::Untouched)
                Kestro::Durable::SetOps(&denied);
            log.Clear();
            // The first use loads the file, so the notices must be in place by now. A fallback of
            // -1 cannot be mistaken for a stored 4 or 5.
            const int n = store().GetInt("n", -1);
            store().SetInt("m", 1); // play on
            store().DurabilityBarrier();
            // Cleared only after the barrier, while the objects behind them still exist: the
            // notices capture local vectors by reference and "denied" lives on the stack.
            Kestro::Durable::SetOps(nullptr);
            Kestro::app().damagedSaveNotice = nullptr;
            Kestro::app().saveFailureNotice = nullptr;
            switch (c.expect) {
            case Expect::LastGood:
            case Expect::OlderCopy:
            case Expect::Empty: {
                EXPECT_EQ(n, c.expect == Expect::LastGood ? 5 : c.expect == Expect::OlderCopy ? 4 : -1);
                // One notice for each damaged start, naming the file restored from; an empty name
                // means that nothing could be restored.
                ASSERT_EQ(damagedNotices.size(), 1u);
                EXPECT_EQ(damagedNotices[0], c.expect == Expect::LastGood ? "prefsData.txt.good"
                                             : c.expect == Expect::OlderCopy
                                                 ? "prefsData.txt.corrupt-20200101-000000-000"
                                                 : "");
                EXPECT_TRUE(failureNotices.empty());
                // The damaged file is kept aside, never lost, and the restored store is on disk.
                if (existed) {
                    // Copies are matched by content because their names carry a time.
                    bool kept = false;
                    for (const auto& copy : CorruptCopies())
                        kept = kept || ReadAll(copy) == damaged;
                    EXPECT_TRUE(kept);
                }
                // Both the restored value and the one set afterwards must come back from disk.
                // With four starts in a row, the next round damages this restored file.
                Relaunch();
                EXPECT_EQ(store().GetInt("n", -1), n);
                EXPECT_EQ(store().GetInt("m", 0), 1);
                break;
            }
            case Expect::Untouched:
                EXPECT_EQ(n, 5) << "plays on the last good copy";
                // A file that cannot be opened may still be whole, so the store stops saving
                // rather than replace it. The player gets a save-failure notice, not a damage
                // notice.
                EXPECT_TRUE(store().SavesDisabled());
                EXPECT_TRUE(damagedNotices.empty());
                EXPECT_EQ(failureNotices.size(), 1u);
                EXPECT_TRUE(log.Contains("exists but cannot be read (Permission denied)"));
                EXPECT_FALSE(log.Contains("SAVE FILE IN WRONG FORMAT"));
                EXPECT_EQ(ReadAll(SavePath()), damaged) << "the unreadable file was written over";
                EXPECT_TRUE(CorruptCopies().empty()) << "the unreadable file was set aside";
                break;
            }
            // The last good copy is never pruned, and set-aside copies stay few.
            EXPECT_LE(CorruptCopies().size(), static_cast<size_t>(PrefsManager::kKeepCorruptFiles) + 1);
            if (c.expect == Expect::LastGood) {
                EXPECT_TRUE(std::filesystem::exists(SavePath() + ".good"));
            }
        }
    }
}

TEST_F(PrefsManagerTest, OneBadEntryCostsOnlyThatEntry) {
    // BoolData is also a plain string in the planted file, so a bad entry and a bad list are
    // handled in the same load. The wide number is 2^32, past what an int holds, and 1e400 is past
    // the largest double, about 1.8e308.
    const struct {
        const char* name;
        const char* badEntry; // planted in IntData next to a good one
        const char* logged;
    } cases[] = {
        {"wrong value type", R"({"Key":"SoundSwitch","Value":"abc"})", "IntData key \"SoundSwitch\""},
        {"number no double holds", R"({"Key":"big","Value":1e400})", "IntData key \"big\""},
        {"integer past 32 bits", R"({"Key":"wide","Value":4294967296})", "IntData key \"wide\""},
        {"entry without a key", R"({"Value":3})", "IntData entry 0 has no text Key"},
        {"entry that is not an object", R"(17)", "IntData entry 0 is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Relaunch();
        for (const auto& old : CorruptCopies())
            std::filesystem::remove(old);
        // The bad entry comes first, which is why the log speaks of entry 0, and the good "n"
        // after it shows that reading goes on past it.
        const std::string original =
            std::string(R"({"StringData":[{"Key":"name","Value":"Ann"}],"IntData":[)") + c.badEntry +
            R"(,{"Key":"n","Value":4}],"BoolData":"oops"})";
        WriteAll(SavePath(), original);
        log.Clear();
        EXPECT_EQ(store().GetInt("n", 0), 4);
        EXPECT_EQ(store().GetString("name", ""), "Ann");
        EXPECT_TRUE(log.Contains(std::string("a save entry cannot be read and is left out: ") + c.logged));
        EXPECT_TRUE(log.Contains("BoolData is not a list"));
        EXPECT_FALSE(log.Contains("SAVE FILE IN WRONG FORMAT"));
        auto copies = CorruptCopies();
        // The load succeeded, yet the whole original is still set aside: the next write stores
        // only what was kept, and the left-out entry would otherwise be gone.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadAll(copies[0]), original);
        // The next write stores what was kept.
        store().SetInt("m", 1);
        EXPECT_EQ(FileDoc()["IntData"].size(), 2u);
    }
}

TEST_F(PrefsManagerTest, SaveContentsNeverReachTheLog) {
    const std::string secret = "SECRET-PAYLOAD-42";
    // Two kinds of unreadable content, JSON that breaks off and no JSON at all, are each tried
    // plain and encrypted. The encrypted pair decrypts well and fails later, at a point where the
    // plain text is already in memory and could slip into a message.
    for (const std::string& plain : {"{\"StringData\":[{\"Key\":\"" + secret + "\"", secret + " not json"}) {
        SCOPED_TRACE(plain);
        const std::string cipher = ThirdInnerSdk::AesUtil::encryptWithAES(plain);
        for (const std::string& file : {plain, cipher}) {
            Relaunch();
            WriteAll(SavePath(), file);
            log.Clear();
            store().GetInt("n", 0);
            EXPECT_TRUE(log.Contains("SAVE FILE IN WRONG FORMAT"));
            EXPECT_FALSE(log.Contains(secret));
            EXPECT_FALSE(log.Contains(cipher.substr(0, 24)));
        }
    }
}

TEST_F(PrefsManagerTest, AFailedWriteIsTriedAgainAtLaterFramesAndThePlayerIsToldOnce) {
    int notices = 0;
    Kestro::app().saveFailureNotice = [&notices](const std::string& reason) {
        ++notices;
        EXPECT_NE(reason.find("disk gone"), std::string::npos);
    };
    // Written before the hook is set, so the file exists and the failures that follow concern
    // later values.
    store().SetInt("n", 1);
    int tries = 0;
    // Throwing just before the rename makes the whole write fail while the store keeps running.
    PrefsManager::SetBeforeRenameHook([&tries](const std::string&) {
        ++tries;
        throw std::runtime_error("disk gone");
    });
    store().SetInt("n", 2);
    store().SetInt("n", 3);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(store().SavesFailing());
    // Counting restarts here, so that only the retries made by frames are measured and not the
    // attempts of the two sets above.
    tries = 0;
    log.Clear();
    // 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127 frames, exactly enough for seven tries with doubling
    // waits.
    for (int frame = 0; frame < 127; ++frame)
        NextFrame();
    // Waits of 1, 2, 4 ... 64 frames between tries: a stuck disk is not hammered every frame.
    EXPECT_EQ(tries, 7);
    EXPECT_FALSE(log.Contains("disk gone")) << "a repeated failure filled the log";
    store().DurabilityBarrier(); // pause and quit always try
    EXPECT_EQ(tries, 8);
    PrefsManager::SetBeforeRenameHook(nullptr);
    NextFrame();
    // The next try may still be some frames away after the long waits, so frames run until one
    // succeeds, with a bound that keeps a broken store from looping forever.
    for (int frame = 0; frame < 64 && store().SavesFailing(); ++frame)
        NextFrame();
    EXPECT_FALSE(store().SavesFailing());
    EXPECT_TRUE(log.Contains("the save file is written again"));
    EXPECT_EQ(notices, 1);
    Kestro::app().saveFailureNotice = nullptr;
    Relaunch();
    // The value is the last one set during the failure, so nothing done in the meantime was lost.
    EXPECT_EQ(store().GetInt("n", 0), 3);
}

TEST_F(PrefsManagerTest, HeldWritesReachTheFileTogether) {
    store().SetInt("a", 1);
    // Counts are compared with this starting value because creating the store and the first set
    // have already written.
    const auto writes = store().stats().writes;
    {
        PrefsManager::HoldWrites outer;
        store().SetInt("a", 2);
        {
            PrefsManager::HoldWrites inner;
            store().SetString("b", "x");
        }
        // The inner hold has ended, but the outer one still counts: only the outermost release
        // writes, and the three changes cost one write.
        store().DeleteKey("a");
        EXPECT_EQ(store().stats().writes, writes);
    }
    EXPECT_EQ(store().stats().writes, writes + 1);
    Relaunch();
    EXPECT_FALSE(store().HasKey("a"));
    EXPECT_EQ(store().GetString("b", ""), "x");
}

TEST_F(PrefsManagerTest, OnlyTheNewestUnreadableFilesAreKept) {
    // Names of set-aside files carry a time. With a fixed clock moved on by one second per round,
    // they are distinct and their age order is certain.
    Kestro::Clock::SetFixedUtcMillis(1'700'000'000'000);
    for (int i = 0; i < PrefsManager::kKeepCorruptFiles + 2; ++i) {
        Relaunch();
        WriteAll(SavePath(), "broken " + std::to_string(i));
        store().GetInt("x", 0);
        Kestro::Clock::AdvanceMillis(1000);
    }
    auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), static_cast<size_t>(PrefsManager::kKeepCorruptFiles));
    std::vector<std::string> kept;
    for (const auto& c : copies)
        kept.push_back(ReadAll(c));
    // A directory is listed in no particular order, so the contents are sorted first. Five files
    // went in, "broken 0" to "broken 4", and the three newest remain.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"broken 2", "broken 3", "broken 4"}));
}

TEST_F(PrefsManagerTest, WriteInterruptedBeforeTheRenameLeavesThePreviousFile) {
    store().SetInt("n", 1);
    const std::string before = FileText();
    PrefsManager::SetBeforeRenameHook([](const std::string& temp) {
        std::filesystem::resize_file(temp, 5); // the crash cut the temporary file short
        throw std::runtime_error("simulated crash before rename");
    });
    store().SetInt("n", 2);
    // New content goes to a temporary file, and only the rename replaces the save, so a failure
    // before it leaves the old bytes untouched.
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(store().stats().failedWrites, 1u);
    EXPECT_EQ(store().GetInt("n", 0), 2); // the model keeps the change
    EXPECT_TRUE(log.Contains("TryCatchAction Exception (callback)"));

    // Killed with the write still failing (the retry at quit fails the same way): the stale
    // temporary file is not read, and the next write clears it.
    Relaunch();
    // The result is 1 because ResetSingletons forgets the store while the hook is still set and
    // clears the hook afterwards; in the opposite order a last write could put 2 on disk.
    EXPECT_EQ(store().GetInt("n", 0), 1);
    store().SetInt("k", 5);
    Relaunch();
    EXPECT_EQ(store().GetInt("k", 0), 5);
    EXPECT_TRUE(CorruptCopies().empty());
}

TEST_F(PrefsManagerTest, KilledInTheMiddleOfAStreamOfSavesLeavesADecodableFile) {
    // Padding makes each save several kilobytes long, so a file written in place would have a real
    // chance of being caught half done.
    const std::string padding(4000, 'p');
    for (int progress : {1, 9, 40}) {
        SCOPED_TRACE(progress);
        std::filesystem::remove(SavePath());
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipefd[0]);
            Kestro::LogUtil::SetQuiet(true);
            // After a fork only the calling thread exists in the child, so a store taken over from
            // the parent could wait for a writer that is not running; the child builds its own.
            Kestro::app().Forget<PrefsManager>();
            PrefsManager& s = Kestro::app().Get<PrefsManager>();
            for (int i = 1;; ++i) {
                s.SetString("pad", padding + std::to_string(i));
                s.SetInt("n", i);
                char done = 1;
                // The byte is sent after SetInt has returned, so each byte the parent reads stands
                // for a round already saved. The loop has no other end than the kill or a failed
                // write to the pipe.
                if (write(pipefd[1], &done, 1) != 1)
                    _exit(2);
            }
        }
        // With its own copy of the write end closed, the parent sees end of file if the child dies
        // early instead of blocking on the read.
        close(pipefd[1]);
        kbtest::KillAfterProgress(child, pipefd[0], progress);
        // A fatal failure inside a helper returns from the helper only, so the test has to check
        // for it and stop by itself.
        if (HasFatalFailure())
            return;

        Relaunch();
        log.Clear();
        const int n = store().GetInt("n", -1);
        // The child runs on between the last byte read and the kill, so "n" may be higher than the
        // progress seen, but never lower.
        EXPECT_GE(n, progress);
        EXPECT_FALSE(log.Contains("SAVE FILE IN WRONG FORMAT"));
        EXPECT_TRUE(CorruptCopies().empty());
        // Only the padding is compared: "pad" and "n" are stored by separate calls, so the number
        // at the end of "pad" may be one round ahead.
        EXPECT_EQ(store().GetString("pad", "").rfind(padding, 0), 0u);
    }
}

TEST_F(PrefsManagerTest, TheOpensslToolDecryptsTheFileWithTheDefaultKeyAndIv) {
    store().SetString("s", "héllo");
    store().SetInt("i", -3);
    store().SetFloat("f", 2.5f);
    // The key is the MD5 of the configured text: 16 bytes, the 128 bits that aes-128 takes. The IV
    // below is the text's own bytes in hex, without hashing.
    const std::string keyHex = Kestro::MD5Util::MD5Hex(std::string(kb::build::kAesKey));
    std::string ivHex;
    // Read as unsigned char, since a negative char would be widened and print as more than two
    // digits. The buffer holds two digits and the terminator.
    for (unsigned char c : std::string(kb::build::kAesIv)) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        ivHex += b;
    }
    const std::string out = (dir / "decrypted.json").string();
    // The -A option makes openssl take the base64 as one long line, which is how the store writes
    // it. The test needs the openssl program on the path.
    const std::string cmd = "openssl enc -d -aes-128-cbc -base64 -A -K " + keyHex + " -iv " + ivHex +
                            " -in '" + SavePath() + "' -out '" + out + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto doc = ordered_json::parse(ReadAll(out));
    EXPECT_EQ(MemberNames(doc), kLists);
    EXPECT_EQ(doc["StringData"][0]["Value"], "héllo");
    EXPECT_EQ(doc["IntData"][0]["Value"], -3);
    EXPECT_EQ(doc["FloatData"][0]["Value"], 2.5);
}

TEST_F(PrefsManagerTest, EveryWriteFlushesItsFolderAndPauseAndQuitReturnWithNothingInFlight) {
    store().SetInt("a", 1); // before the first frame: written and flushed before the call returns
    EXPECT_FALSE(store().HasUnsyncedWrites());
    const auto barriers = store().stats().barriers;
    EXPECT_EQ(barriers, store().stats().writes);
    // Once a frame has run, sets are gathered and written at the end of the frame, which is why
    // the two sets below share one write.
    NextFrame();
    store().SetInt("a", 2);
    store().SetInt("b", 2);
    NextFrame(); // one write for the frame, one folder flush with it
    EXPECT_EQ(store().stats().barriers, barriers + 1);
    NextFrame(); // nothing written: nothing flushed
    EXPECT_EQ(store().stats().barriers, barriers + 1);

    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {{"pause", [] { Kestro::AppEvents::RaisePause(true); }},
                 {"quit", [] { Kestro::AppEvents::RaiseQuit(); }}};
    int n = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stores 4 for pause and 5 for quit, so a file left over from the earlier case cannot pass
        // for the new one.
        store().SetInt("a", ++n);
        c.act();
        EXPECT_FALSE(store().HasUnsyncedWrites());
        // Read directly and not through FileText, which would wait for the writer and hide a write
        // still under way when the event returned.
        EXPECT_EQ(ReadAll(SavePath()).empty(), false);
        Kestro::Prefs::PrefsHelper::Helper helper;
        auto model = PrefsManager::DecodeFile(ReadAll(SavePath()), &helper);
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetValueFromKey("a", 0), n);
    }
}

TEST_F(PrefsManagerTest, RewritingWhatTheFileHoldsIsSkipped) {
    store().SetInt("a", 1);
    const auto writes = store().stats().writes;
    store().ManualySave();
    store().SetInt("a", 1);
    EXPECT_EQ(store().stats().writes, writes);
    // Two skips: ManualySave with nothing changed, and the set of a value that "a" already has.
    EXPECT_EQ(store().stats().skippedWrites, 2u);
    std::filesystem::remove(SavePath()); // someone removed the file: it is written again
    // The content is the same as last time, so comparing it alone would skip this write too; the
    // store also has to notice that the file is gone.
    store().ManualySave();
    EXPECT_EQ(store().GetInt("a", 0), 1);
    Relaunch();
    EXPECT_EQ(store().GetInt("a", 0), 1);
}

TEST_F(PrefsManagerTest, SyncDataReplacesTheWholeStoreFromACopy) {
    store().SetInt("old", 1);
    const std::string before = FileText();
    // Empty text and text that does not decode are both refused before anything is replaced, so
    // the current store survives a bad copy.
    store().SyncData("");
    EXPECT_EQ(FileText(), before);
    store().SyncData("not a store");
    EXPECT_EQ(store().GetInt("old", 0), 1);

    const std::string copy =
        ThirdInnerSdk::AesUtil::encryptWithAES(R"({"IntData":[{"Key":"new","Value":2}]})");
    store().SyncData(copy);
    // The copy replaces the store and is not merged into it, so keys it lacks disappear. Lists it
    // lacks come out empty in the text below.
    EXPECT_FALSE(store().HasKey("old"));
    Relaunch();
    EXPECT_EQ(store().GetInt("new", 0), 2);
    EXPECT_EQ(
        store().GetDataAsString(),
        R"({"StringData":[],"IntData":[{"Key":"new","Value":2}],"UintData":[],"FloatData":[],"BoolData":[],"LongData":[]})");
}

TEST_F(PrefsManagerTest, BeforeTheHelperIsInstalledTheStoreWritesPlainJson) {
    // The store is forgotten before the helper is removed, so the next use builds one that has no
    // helper from the start and falls back to the built-in plain JSON.
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    Kestro::Prefs::PrefsManager::SetJsonHelper(nullptr);
    store().SetInt("n", 1);
    EXPECT_EQ(FileText().front(), '{');
    EXPECT_TRUE(log.Contains("BuiltInJsonHelper.ToJson object:PrefsModel"));
}

} // namespace
