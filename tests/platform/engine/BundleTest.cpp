/*
 * Follows a bundle from the app package to a loaded asset: copied in the background to a private
 * folder, checked against the manifest's hash, recorded in the preferences and loaded after its
 * dependencies. The fixture publishes a small package into temporary folders, and tests change its
 * definitions or damage its files. Restart stands for a new process and Pump for the frames after
 * it, because background results arrive only when the main-thread queue is updated. The bundle
 * state is static, so it is reset around each test. Separate tests cover the archive format and
 * package file access.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "TempDir.h"
#include "platform/engine/ABTools.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/CrashStates.h"
#include "platform/engine/Jobs.h"
#include "platform/engine/Object.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/PackageFile.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/SafeStream.h"
#include "util/LogCapture.h"
#include "util/Loom.h"
#include "util/MD5Util.h"

using namespace kb::engine;
using Kestro::AssetBundleUtils;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A file that cannot be opened reads as an empty text.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class Bundles : public ::testing::Test {
protected:
    // The first folder plays the read-only app package, the second the player's private data with
    // the copies and the preferences.
    kbtest::TempDir streaming, data;

    // What Publish needs to write one bundle; deps names the bundles that must be loaded before
    // it.
    struct BundleDef {
        std::vector<BundleEntry> entries;
        std::vector<std::string> deps;
    };
    std::map<std::string, BundleDef> defs;

    void SetUp() override {
        Application::SetStreamingAssetsPath(streaming.str());
        Application::SetPersistentDataPath(data.str());
        // The Loom is shared by the whole process, so a quitting flag or queued completions from
        // an earlier test would reach into this one.
        Kestro::Loom::SetQuitting(false);
        Kestro::Loom::Current()->Clear();
        Restart();
        // The three cover the loading cases: alpha has an asset name with an extension and one
        // without, beta needs alpha, so a first load of beta opens two files, and gamma stands
        // alone.
        defs["alpha"] = {{{"one.txt", Bytes("first")}, {"GameConfig", Bytes("cfg")}}, {}};
        defs["beta"] = {{{"two.txt", Bytes("second")}}, {"alpha"}};
        defs["gamma"] = {{{"three.txt", Bytes("third")}}, {}};
        Publish();
    }
    void TearDown() override {
        // Background jobs end before the state is reset and the temporary folders are removed, so
        // none writes into them later.
        Pump();
        World::Reset();
        AssetBundleUtils::ResetForTests();
    }

    // A new process: nothing cached, prefs read from disk again.
    void Restart() {
        // The wait comes before the clear. A job still running could otherwise queue its
        // completion afterwards and leak it into the new process. Completions already queued are
        // dropped undelivered, as when a process ends.
        kb::engine::Jobs::WaitAll();
        Kestro::Loom::Current()->Clear();
        AssetBundleUtils::ResetForTests();
        PlayerPrefs::SetFilePath((data.path() / "PlayerPrefs.json").string());
    }

    // Writes the app package's bundles, their ".manifest" texts and the manifest bundle.
    void Publish() {
        fs::path dir = streaming.path() / "Android";
        fs::create_directories(dir);
        std::vector<AssetBundleManifest::Record> records;
        for (auto& [name, def] : defs) {
            auto bytes = EncodeBundle(def.entries);
            std::string content(bytes.begin(), bytes.end());
            // The bundler's hash: MD5 of the unscrambled archive.
            std::string hash = Kestro::MD5Util::MD5Hex(content);
            // Scrambling changes the buffer in place, so the hash has to be taken first. The
            // manifest therefore describes the plain archive, while the package and the private
            // folder hold the scrambled one.
            Kestro::SafeStream::Scramble(bytes.data(), bytes.size());
            std::ofstream(dir / name, std::ios::binary)
                .write(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            std::ofstream(dir / (name + ".manifest")) << "Hash: " << hash << "\n";
            records.push_back({name, hash, def.deps});
        }
        // The manifest is itself a bundle, named after its folder. Unlike the others it is written
        // unscrambled.
        auto manifest =
            EncodeBundle({{AssetBundleManifest::kAssetName, Bytes(AssetBundleManifest::Encode(records))}});
        std::ofstream(dir / "Android", std::ios::binary)
            .write(reinterpret_cast<char*>(manifest.data()), static_cast<std::streamsize>(manifest.size()));
    }

    // Lets background work finish and delivers its completions, as the next frames would.
    void Pump() {
        // One round is not enough, because a completion may start further work: loading beta first
        // brings in alpha and only then opens beta. Each round finishes the running jobs and then
        // delivers their results.
        for (int i = 0; i < 10; ++i) {
            kb::engine::Jobs::WaitAll();
            Kestro::Loom::Current()->Update(0);
        }
    }

    fs::path Private(const std::string& file) { return data.path() / "Android" / file; }
    fs::path Package(const std::string& file) { return streaming.path() / "Android" / file; }

    // Marks every private copy with an old write time, so a later copy shows as a newer one.
    void AgeAllPrivateCopies() {
        for (auto& e : fs::directory_iterator(data.path() / "Android"))
            fs::last_write_time(e.path(), kAged);
    }
    bool Aged(const std::string& file) { return fs::last_write_time(Private(file)) == kAged; }
    // Taken once per fixture, so Aged can compare for equality. About 400 days back is far from
    // any time that a copy made during the test could get.
    const fs::file_time_type kAged = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

    // Overwrites each private file with a text that matches no package file, so equal contents
    // afterwards prove a new copy.
    void StaleAllPrivateCopies() {
        for (auto& e : fs::directory_iterator(data.path() / "Android"))
            std::ofstream(e.path()) << "stale";
    }

    // Returns how often the callback ran, which the tests expect to be once, whether files were
    // copied, failed or were left alone.
    int CopyAndCount() {
        int calls = 0;
        AssetBundleUtils::CopyBundlesToLocal([&] { ++calls; });
        Pump();
        return calls;
    }
};

TEST_F(Bundles, FirstStartCopiesEveryBundleAndManifestThenCallsBackOnceAfterTheLast) {
    int calls = 0;
    bool allThereAtCallback = false;
    // The files are checked inside the callback, because a check after Pump could not tell whether
    // the callback had come too early.
    AssetBundleUtils::CopyBundlesToLocal([&] {
        ++calls;
        allThereAtCallback = true;
        for (auto& name : {"alpha", "beta", "gamma"})
            allThereAtCallback = allThereAtCallback && fs::exists(Private(name)) &&
                                 fs::exists(Private(std::string(name) + ".manifest"));
    });
    EXPECT_EQ(calls, 0); // copies run in the background
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(allThereAtCallback);
    for (auto& name : {"alpha", "beta", "gamma"}) {
        EXPECT_EQ(ReadText(Private(name)), ReadText(Package(name))) << "the copy stays scrambled";
        EXPECT_EQ(ReadText(Private(std::string(name) + ".manifest")),
                  ReadText(Package(std::string(name) + ".manifest")));
    }
    auto manifest = AssetBundleUtils::GetManifest();
    Restart();
    // After Restart the table can come only from the stored preferences, so the matches below show
    // that the copy run saved it.
    AssetBundleUtils::LoadHashDic();
    for (auto& name : {"alpha", "beta", "gamma"})
        EXPECT_TRUE(AssetBundleUtils::CheckFileHash(name, manifest->GetAssetBundleHash(name))) << name;
    EXPECT_FALSE(AssetBundleUtils::CheckFileHash("alpha", "0123"));
    // An unknown bundle must not match an empty hash; otherwise a missing entry would pass for an
    // up-to-date copy.
    EXPECT_FALSE(AssetBundleUtils::CheckFileHash("nobody", ""));
}

TEST_F(Bundles, AStartWithNothingChangedCallsBackBeforeReturningAndStillWritesTheTable) {
    ASSERT_EQ(CopyAndCount(), 1);
    Restart();
    // Any read brings the preferences into memory. With the file then deleted, one that exists
    // after the next call must have been written by it.
    PlayerPrefs::GetString("warm-up"); // prefs in memory; now lose the file
    fs::remove(data.path() / "PlayerPrefs.json");
    AgeAllPrivateCopies();
    int calls = 0;
    AssetBundleUtils::CopyBundlesToLocal([&] { ++calls; });
    // With nothing to copy there is no background work to wait for, so the callback has already
    // run before any Pump.
    EXPECT_EQ(calls, 1);
    EXPECT_NE(ReadText(data.path() / "PlayerPrefs.json").find(AssetBundleUtils::kHashKey), std::string::npos);
    Pump();
    for (auto& f : {"alpha", "alpha.manifest", "beta", "gamma"})
        EXPECT_TRUE(Aged(f)) << f << " was copied again";
}

TEST_F(Bundles, AnUpdateOfOneBundleCopiesExactlyThatBundleAndItsManifest) {
    ASSERT_EQ(CopyAndCount(), 1);
    AgeAllPrivateCopies();
    // New contents give gamma's archive a new hash, while alpha and beta encode to the same bytes
    // as before. Restart then makes the next run read the new manifest.
    defs["gamma"].entries[0].data = Bytes("third, revised");
    Publish();
    Restart();
    EXPECT_EQ(CopyAndCount(), 1);
    EXPECT_EQ(ReadText(Private("gamma")), ReadText(Package("gamma")));
    EXPECT_EQ(ReadText(Private("gamma.manifest")), ReadText(Package("gamma.manifest")));
    for (auto& f : {"alpha", "alpha.manifest", "beta", "beta.manifest"})
        EXPECT_TRUE(Aged(f)) << f << " was copied again";
}

TEST_F(Bundles, ACopyCutOffBeforeItFinishedIsRedoneAtTheNextStart) {
    AssetBundleUtils::CopyBundlesToLocal([] {});
    // The process ends before the completions reach the main thread.
    Restart();
    // The files may be complete on disk, but a hash enters the table only when its completion is
    // delivered. An unrecorded copy counts as unfinished.
    EXPECT_TRUE(AssetBundleUtils::hashTable().empty());
    StaleAllPrivateCopies();
    EXPECT_EQ(CopyAndCount(), 1);
    for (auto& f : {"alpha", "beta", "gamma", "gamma.manifest"})
        EXPECT_EQ(ReadText(Private(f)), ReadText(Package(f)));
}

TEST_F(Bundles, AFailedCopyStillFinishesAndIsTriedAgainNextTime) {
    fs::remove(Package("beta"));
    // The missing package file must not hold up the start: the callback still comes, once.
    EXPECT_EQ(CopyAndCount(), 1);
    Restart();
    AssetBundleUtils::LoadHashDic();
    EXPECT_EQ(AssetBundleUtils::hashTable().count("beta"), 0u);
    EXPECT_EQ(AssetBundleUtils::hashTable().count("alpha"), 1u);
    // A private copy that went missing is copied again too.
    fs::remove(Private("alpha"));
    // This also puts beta back into the package. The next run copies beta because it has no
    // recorded hash, and alpha because its file is gone although its hash is recorded.
    Publish();
    Restart();
    EXPECT_EQ(CopyAndCount(), 1);
    EXPECT_TRUE(fs::exists(Private("alpha")));
    EXPECT_TRUE(fs::exists(Private("beta")));
}

// A bundle copy replaced by an update, cut by a power cut at any point: the private copy is the old
// bundle or the new one, never a torn file, and a finished copy is never lost.
TEST_F(Bundles, EveryPowerCutDuringACopyLeavesTheOldOrTheNewBundle) {
    AssetBundleUtils::CopyBundlesToLocal([] {});
    Pump();
    const std::string before = ReadText(Private("alpha"));
    // The new bundle is far longer than the old one, so a partly written file can be mistaken for
    // neither.
    defs["alpha"].entries[0].data = Bytes(std::string(6000, 'u'));
    Publish();
    const std::string after = ReadText(Package("alpha"));
    ASSERT_NE(before, after);

    kbtest::CrashRecorder recorder(data.path() / "Android");
    Kestro::Durable::SetOps(&recorder);
    const bool copied = ABTools::Runtime::Utils::CopySteamToLocalNow("Android/alpha");
    // The file operations are replaced for the whole process, so they are put back before the
    // first assertion that could leave the test.
    Kestro::Durable::SetOps(nullptr);
    ASSERT_TRUE(copied);
    // On a power cut a new folder entry can be lost until the folder itself has been synced, so a
    // copy may not report success without it.
    ASSERT_TRUE(recorder.SyncedFolder());
    kbtest::TempDir crash;
    int states = 0;
    // Rebuilds the folder as it could stand after a cut at each point of the recorded calls. Old
    // or new contents are both fine on the way, but once all calls are done only the new bundle
    // will do.
    recorder.ForEachCrashState(crash.path(), [&](const fs::path& folder, size_t prefix, bool final) {
        SCOPED_TRACE("after " + std::to_string(prefix) + " calls");
        const std::string copy = ReadText(folder / "alpha");
        EXPECT_TRUE(copy == before || copy == after) << "a torn bundle of " << copy.size() << " bytes";
        if (final) {
            EXPECT_EQ(copy, after) << "a finished copy went back";
        }
        ++states;
    });
    // The checks above run only inside the callback, so a recording without states would pass
    // unnoticed.
    EXPECT_GT(states, 10);
}

TEST_F(Bundles, SynchronousLoadsBringDependenciesAndUnloadingMakesTheNextLoadReadTheFile) {
    ASSERT_EQ(CopyAndCount(), 1);
    // Counts are compared with this starting value, since the copy run may have opened files of
    // its own.
    int opens = AssetBundleUtils::fileOpenCount();
    auto text = AssetBundleUtils::Load<TextAsset>("two", "beta"); // by name without extension
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "second");
    EXPECT_EQ(AssetBundleUtils::fileOpenCount(), opens + 2); // alpha first, then beta
    AssetBundleUtils::Load<TextAsset>("two.txt", "beta");
    EXPECT_EQ(AssetBundleUtils::fileOpenCount(), opens + 2); // cached

    // The last argument unloads the bundle after the load. The asset comes from the cached alpha,
    // so no file is opened here, but the next load from alpha has to open it again and makes the
    // count opens + 3.
    auto cfg = AssetBundleUtils::Load<TextAsset>("GameConfig", "alpha", true);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(AssetBundleUtils::fileOpenCount(), opens + 2);
    EXPECT_EQ(cfg->text(), "cfg"); // the asset outlives the unloaded bundle
    AssetBundleUtils::Load<TextAsset>("GameConfig", "alpha");
    EXPECT_EQ(AssetBundleUtils::fileOpenCount(), opens + 3);

    // An asset missing from a sound bundle gives null, while a bundle that cannot be loaded
    // throws.
    EXPECT_EQ(AssetBundleUtils::Load<TextAsset>("absent", "gamma"), nullptr);
    EXPECT_THROW(AssetBundleUtils::GetBundle("nosuch"), Kestro::BundleLoadError);
}

TEST_F(Bundles, AsyncLoadsCallBackAtOnceWhenCachedAndShareALoadUnderWay) {
    ASSERT_EQ(CopyAndCount(), 1);
    int opens = AssetBundleUtils::fileOpenCount();
    std::vector<std::shared_ptr<AssetBundle>> got;
    AssetBundleUtils::GetBundleAsync("gamma", [&](auto b) { got.push_back(b); });
    EXPECT_EQ(AssetBundleUtils::fileOpenCount(), opens + 1); // no dependencies: straight to the file
    // Joins the load already running instead of opening the file twice; both callbacks then
    // receive the same bundle object.
    AssetBundleUtils::GetBundleAsync("gamma", [&](auto b) { got.push_back(b); });
    EXPECT_EQ(AssetBundleUtils::fileOpenCount(), opens + 1); // waits for the load under way
    EXPECT_TRUE(got.empty());
    Pump();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0], got[1]);
    bool called = false;
    AssetBundleUtils::GetBundleAsync("gamma", [&](auto b) { called = b != nullptr; });
    EXPECT_TRUE(called); // cached: before returning

    std::string cfg;
    AssetBundleUtils::LoadAsync<TextAsset>("two", "beta",
                                           [&](std::shared_ptr<TextAsset> t) { cfg = t ? t->text() : "-"; });
    Pump();
    EXPECT_EQ(cfg, "second");
    EXPECT_TRUE(AssetBundleUtils::GetBundle("alpha")); // the dependency came in first, cached
}

TEST_F(Bundles, AFailedAsyncLoadLogsAndCallsBackWithNothing) {
    ASSERT_EQ(CopyAndCount(), 1);
    fs::remove(Private("gamma"));
    fs::remove(Package("gamma")); // nothing to copy it again from
    int calls = 0;
    // Starts as a real object, so a null at the end shows that the callback delivered nothing, not
    // that it was never called.
    std::shared_ptr<TextAsset> asset = std::make_shared<TextAsset>();
    AssetBundleUtils::LoadAsync<TextAsset>("three", "gamma", [&](std::shared_ptr<TextAsset> t) {
        ++calls;
        asset = t;
    });
    Pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(asset, nullptr);
    // A damaged file too.
    std::ofstream(Private("alpha")) << "not a bundle";
    std::ofstream(Package("alpha")) << "not a bundle either";
    calls = 0;
    // A delivered bundle adds 10 and a null adds 1, so a total of 1 means exactly one call, with
    // nothing.
    AssetBundleUtils::GetBundleAsync("alpha", [&](auto b) { calls += b ? 10 : 1; });
    Pump();
    EXPECT_EQ(calls, 1);
}

// A private copy damaged between two starts is found by its length or digest and copied again.
TEST_F(Bundles, ADamagedPrivateCopyIsCopiedAgainAtTheNextStart) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"one byte altered",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Replacing the last byte keeps the length, so only the digest can reveal this
             // damage; the truncated and grown cases change the length as well.
             f.seekp(-1, std::ios::end);
             f.put('\x01');
         }},
        {"grown", [](const fs::path& p) { std::ofstream(p, std::ios::app | std::ios::binary) << "tail"; }},
        {"missing", [](const fs::path& p) { fs::remove(p); }},
    };
    ASSERT_EQ(CopyAndCount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the sound copies that the previous one left behind, with nothing
        // cached. Ageing comes before the damage, so an untouched alpha keeps its old time and
        // shows that only beta was copied.
        Restart();
        AgeAllPrivateCopies();
        c.damage(Private("beta"));
        EXPECT_EQ(CopyAndCount(), 1);
        EXPECT_EQ(ReadText(Private("beta")), ReadText(Package("beta")));
        EXPECT_TRUE(Aged("alpha")) << "a sound copy was copied again";
        EXPECT_TRUE(AssetBundleUtils::VerifyCopy("beta"));
        // A second new process makes the load read the repaired file and not something still in
        // memory.
        Restart();
        auto text = AssetBundleUtils::Load<TextAsset>("two", "beta");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), "second");
    }
}

TEST_F(Bundles, ACopyThatFailsToLoadIsCopiedAgainAndLoadedOnce) {
    ASSERT_EQ(CopyAndCount(), 1);
    // Damaged while the game runs, after the start-up check.
    std::ofstream(Private("gamma")) << "garbage";
    // The first attempt fails on the garbage, so the bundle is copied from the package and loaded
    // again within this same call. The caller sees only the result.
    auto text = AssetBundleUtils::Load<TextAsset>("three", "gamma");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "third");
    EXPECT_TRUE(AssetBundleUtils::VerifyCopy("gamma"));

    fs::resize_file(Private("alpha"), 5);
    std::shared_ptr<AssetBundle> got;
    int calls = 0;
    // The asynchronous path repairs the copy in the same way, and its callback runs once, after
    // the second attempt.
    AssetBundleUtils::GetBundleAsync("alpha", [&](auto b) {
        ++calls;
        got = b;
    });
    Pump();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->LoadAsset<TextAsset>("one"));
}

TEST_F(Bundles, ADamagedAppPackageBundleIsNotTrustedAndItsRepairIsPickedUpNextStart) {
    auto good = ReadText(Package("gamma"));
    std::ofstream(Package("gamma"), std::ios::binary) << good.substr(0, good.size() / 2);
    EXPECT_EQ(CopyAndCount(), 1);
    EXPECT_EQ(AssetBundleUtils::hashTable().count("gamma"), 0u) << "a copy that differs from its hash";
    // Copying again cannot help, because the package holds the same half file. The other bundles
    // stay usable.
    EXPECT_THROW(AssetBundleUtils::GetBundle("gamma"), Kestro::BundleLoadError);
    EXPECT_TRUE(AssetBundleUtils::GetBundle("alpha"));

    // An altered package bundle that still loads is not trusted either.
    Restart();
    std::string altered = good;
    // One changed byte leaves the length as it was, so the bundle is kept out of the table by its
    // hash alone.
    altered.back() = static_cast<char>(altered.back() + 1);
    std::ofstream(Package("gamma"), std::ios::binary) << altered;
    EXPECT_EQ(CopyAndCount(), 1);
    EXPECT_EQ(AssetBundleUtils::hashTable().count("gamma"), 0u);

    // The package is repaired (a reinstall): the next start copies it and it loads.
    std::ofstream(Package("gamma"), std::ios::binary) << good;
    Restart();
    // The manifest did not change through all this. The restored file matches its hash again, and
    // since no hash was recorded for gamma, this start copies it.
    EXPECT_EQ(CopyAndCount(), 1);
    EXPECT_EQ(ReadText(Private("gamma")), good);
    EXPECT_EQ(AssetBundleUtils::hashTable().count("gamma"), 1u);
    auto text = AssetBundleUtils::Load<TextAsset>("three", "gamma");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "third");
}

// A manifest is read from the app package, which an attacker may have repacked: a bundle name that
// leads out of the bundle folder is refused before anything is written, and the others are copied.
TEST_F(Bundles, AManifestNamingAPathOutsideTheBundleFolderIsRefusedBeforeAnythingIsWritten) {
    // Folders one level down, so every escape still lands inside the test's own folders.
    const fs::path app = streaming.path() / "app", home = data.path() / "home";
    Application::SetStreamingAssetsPath(app.string());
    Application::SetPersistentDataPath(home.string());
    // Needed after the paths change, so that no manifest cached from the fixture's package is
    // used.
    Restart();
    const std::string absolute = (data.path() / "absolute").string();
    struct Bad {
        std::string name;
        fs::path source; // where the copy would read it from
        fs::path escape; // where it would land outside the bundle folder
    };
    // Seen from home/Android, "../../x" climbs two levels to the data folder and "../y" one level
    // to home. "sub/../../z" begins like an inner path but also ends in home, and an absolute name
    // replaces the folder it is joined to.
    const std::vector<Bad> bad = {
        {"../../x", streaming.path() / "x", data.path() / "x"},
        {"../y", app / "y", home / "y"},
        {"sub/../../z", app / "z", home / "z"},
        {absolute, app.string() + absolute, absolute},
    };
    fs::create_directories(app / "Android");
    std::vector<AssetBundleManifest::Record> records;
    auto put = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    };
    // The source files exist and their hashes are right, so the name is the only thing left that
    // can cause a refusal.
    for (const auto& b : bad) {
        put(b.source, "payload");
        put(b.source.string() + ".manifest", "payload");
        records.push_back({b.name, Kestro::MD5Util::MD5Hex("payload"), {}});
    }
    auto good = EncodeBundle({{"one.txt", Bytes("first")}});
    std::string goodText(good.begin(), good.end());
    records.push_back({"alpha", Kestro::MD5Util::MD5Hex(goodText), {}});
    Kestro::SafeStream::Scramble(good.data(), good.size());
    put(app / "Android" / "alpha", std::string(good.begin(), good.end()));
    put(app / "Android" / "alpha.manifest", "Hash");
    auto manifest =
        EncodeBundle({{AssetBundleManifest::kAssetName, Bytes(AssetBundleManifest::Encode(records))}});
    put(app / "Android" / "Android", std::string(manifest.begin(), manifest.end()));

    kbtest::LogCapture log;
    // Refused names do not keep the callback from coming, once, and the sound alpha is still
    // copied.
    EXPECT_EQ(CopyAndCount(), 1);
    for (const auto& b : bad) {
        EXPECT_FALSE(fs::exists(b.escape)) << b.name << " was written outside the bundle folder";
        EXPECT_FALSE(fs::exists(b.escape.string() + ".manifest")) << b.name;
        EXPECT_TRUE(log.Contains("bundle '" + b.name + "' refused")) << b.name;
        EXPECT_EQ(AssetBundleUtils::hashTable().count(b.name), 0u) << b.name;
        // Loading by such a name is refused as well, not only copying.
        EXPECT_THROW(AssetBundleUtils::GetBundle(b.name), Kestro::BundleLoadError) << b.name;
    }
    EXPECT_TRUE(fs::exists(home / "Android" / "alpha"));
    EXPECT_TRUE(AssetBundleUtils::Load<TextAsset>("one", "alpha"));
    // A direct copy request is checked the same way.
    EXPECT_FALSE(ABTools::Runtime::Utils::CopySteamToLocalNow("Android/../../x"));
    EXPECT_FALSE(fs::exists(data.path() / "x"));
}

// A file where the private bundle folder belongs (left by a tool or an old build) is set aside, so the
// bundles are copied and load as on a first start.
TEST_F(Bundles, AFileInPlaceOfTheBundleFolderIsSetAsideAndTheBundlesCopied) {
    // A plain file with this name keeps the folder from being created, so without setting it aside
    // no bundle could be copied.
    std::ofstream(data.path() / "Android") << "not a folder";
    kbtest::LogCapture log;
    EXPECT_EQ(CopyAndCount(), 1);
    ASSERT_TRUE(fs::is_directory(data.path() / "Android"));
    EXPECT_TRUE(log.Contains("was not a folder; set aside as"));
    bool kept = false;
    // The name gets an ending that the test does not know, so it is found by its beginning. The
    // contents are compared too, to show that the file was moved and not rewritten.
    for (auto& e : fs::directory_iterator(data.path()))
        kept = kept || (e.path().filename().string().rfind("Android.not-a-folder-", 0) == 0 &&
                        ReadText(e.path()) == "not a folder");
    EXPECT_TRUE(kept) << "the file is kept beside, not deleted";
    EXPECT_EQ(ReadText(Private("alpha")), ReadText(Package("alpha")));
    auto text = AssetBundleUtils::Load<TextAsset>("one", "alpha");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "first");
}

// Has no behaviour; finding it on the placed object shows that the template's component list was
// carried out.
class Marker : public Component {};

TEST_F(Bundles, AssetLoaderPlacesTheTemplateUnderItsRoot) {
    // The template refers to the component by text, so the name must be registered before the
    // template is built.
    ObjectTemplate::RegisterComponent<Marker>("Marker");
    defs["appinit"] = {{{"Boot.json", Bytes(R"({"name":"x","components":["Marker"]})")}}, {}};
    Publish();
    Restart();
    ASSERT_EQ(CopyAndCount(), 1);
    auto* root = GameObject::Create("root");
    auto* holder = GameObject::Create("holder");
    // The loader places the object while it is being added, so the result can be checked without a
    // frame.
    auto* loader = holder->AddComponent<ABTools::Runtime::AssetLoader>("Boot", "appinit", root);
    ASSERT_NE(loader->placed(), nullptr);
    // The placed object goes by the asset's name, Boot, and not by the name x written in the
    // template.
    EXPECT_EQ(root->Find("Boot"), loader->placed());
    EXPECT_NE(loader->placed()->GetComponent<Marker>(), nullptr);
}

TEST(BundleFormat, RejectsTruncatedAndForeignData) {
    // The second entry is empty on purpose: it must still be listed among the names.
    auto good = EncodeBundle({{"a", Bytes("xyz")}, {"b", Bytes("")}});
    auto b = AssetBundle::LoadFromMemory(good, "good");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetAllAssetNames(), (std::vector<std::string>{"a", "b"}));
    // The cuts run from no data at all to a single missing last byte, and each must be refused,
    // not loaded in part.
    for (size_t cut : {size_t(0), size_t(3), size_t(11), good.size() - 1}) {
        std::vector<uint8_t> bad(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(AssetBundle::LoadFromMemory(bad, "bad"), nullptr) << cut;
    }
    auto scrambled = good;
    Kestro::SafeStream::Scramble(scrambled.data(), scrambled.size());
    // LoadFromMemory expects the plain archive, so scrambled bytes have to be unscrambled before
    // they get here.
    EXPECT_EQ(AssetBundle::LoadFromMemory(scrambled, "scrambled"), nullptr);
}

} // namespace

TEST(PackageFile, ServesLocalFilesOnlyAndReportsErrors) {
    kbtest::TempDir dir;
    std::ofstream(dir.path() / "f.bin", std::ios::binary) << "abc";
    auto viaUri = PackageFile::Read("file://" + (dir.path() / "f.bin").string());
    EXPECT_FALSE(viaUri.isError);
    EXPECT_EQ(std::string(viaUri.data.begin(), viaUri.data.end()), "abc");
    // Three slashes mean an empty host followed by an absolute path, the form for a local file.
    EXPECT_EQ(ABTools::Runtime::Utils::SourceUri("Android/x").rfind("file:///", 0), 0u);
    auto plain = PackageFile::Read((dir.path() / "f.bin").string());
    EXPECT_TRUE(plain.hasData);
    auto missing = PackageFile::Read("file://" + (dir.path() / "none").string());
    EXPECT_TRUE(missing.isError);
    EXPECT_FALSE(missing.hasData);
    EXPECT_TRUE(PackageFile::Read("http://127.0.0.1/x").isError); // never leaves the device
    // A file URI that names another host is refused too, not read as a local path.
    EXPECT_TRUE(PackageFile::Read("file://example.com/x").isError);
}

// A relative streaming-assets folder (--assets-dir assets) still names the files that are there.
TEST(PackageFile, ARelativeStreamingFolderGivesTheAbsoluteFileUri) {
    kbtest::TempDir dir;
    fs::create_directories(dir.path() / "sa" / "Android");
    std::ofstream(dir.path() / "sa" / "Android" / "x", std::ios::binary) << "xyz";
    // The working folder and the streaming path belong to the whole process, so both are saved
    // here and restored before the first check.
    const auto cwd = fs::current_path();
    const std::string before = Application::streamingAssetsPath();
    fs::current_path(dir.path());
    Application::SetStreamingAssetsPath("sa");
    const std::string uri = ABTools::Runtime::Utils::SourceUri("Android/x");
    // The working folder is back in place before the read below, which therefore succeeds only if
    // the URI was made absolute at the time it was built.
    fs::current_path(cwd);
    Application::SetStreamingAssetsPath(before);
    EXPECT_EQ(uri, "file:///" + (dir.path() / "sa" / "Android" / "x").string().substr(1));
    auto got = PackageFile::Read(uri);
    EXPECT_EQ(std::string(got.data.begin(), got.data.end()), "xyz");
}
