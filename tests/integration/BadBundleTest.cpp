// Damaged bundles, driven through the real app headless: a private copy damaged between two starts is
// copied again and the game starts as usual; a damaged bundle in the app package stops start-up with
// the configuration dialog and, once repaired, is picked up at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "AppRun.h"
#include "CaseName.h"
#include "Shot.h"
#include "platform/engine/AssetBundle.h"
#include "util/MD5Util.h"

namespace {

namespace fs = std::filesystem;
using kbtest::Rgb;
using kbtest::RunScript;
using kbtest::Shot;
using kbtest::TempDir;

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Truncate(const fs::path& p, uintmax_t size) {
    fs::resize_file(p, size);
}

void AlterMiddle(const fs::path& p) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(fs::file_size(p) / 2));
    char c = 0;
    f.get(c);
    f.seekp(static_cast<std::streamoff>(fs::file_size(p) / 2));
    f.put(static_cast<char>(c ^ 0x5A));
}

// The script of a start: past the preload into the first screen, then what is open and a picture.
std::string LandingScript(const fs::path& shot) {
    return "wait 5\nwindows\nshot " + shot.string() + "\nwait 0.1\nquit\n";
}

// The tutorial board is on screen: its empty cells fill much of the picture, the blue of the frame
// behind them the rest.
void ExpectTutorialBoard(const fs::path& png) {
    Shot shot(png.string());
    ASSERT_TRUE(shot.ok()) << png;
    const kbtest::GameLayout board;
    const Rgb cell = shot.At(board.CellX(0), board.CellY(1)); // an empty cell of the board's top rows
    EXPECT_GT(shot.Share(cell, 6, board.cellX, board.cellY, board.cellX + 10 * board.cell,
                         board.cellY + 10 * board.cell),
              0.5)
        << "board cell colour " << ToText(cell);
    EXPECT_LT(cell.r, 80) << ToText(cell);
    EXPECT_GT(cell.b, cell.r + 20) << "the board's cells are dark blue: " << ToText(cell);
}

struct Damage {
    const char* bundle;
    const char* how;
    std::function<void(const fs::path&)> damage;
};
const Damage kDamages[] = {
    {"data", "cut to 7000 bytes", [](const fs::path& p) { Truncate(p, 7000); }},
    {"data", "one byte altered", AlterMiddle},
    {"common", "cut in half", [](const fs::path& p) { Truncate(p, fs::file_size(p) / 2); }},
    {"fonts", "cut to 9000 bytes", [](const fs::path& p) { Truncate(p, 9000); }},
    {"fonts", "one byte altered", AlterMiddle},
    {"game", "removed", [](const fs::path& p) { fs::remove(p); }},
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.bundle << ", " << d.how;
}

// One case a damage, so they run side by side.
class DamagedCopy : public testing::TestWithParam<Damage> {};

TEST_P(DamagedCopy, ADamagedPrivateCopyIsCopiedAgainAndTheGameStartsAsUsual) {
    const Damage& c = GetParam();
    TempDir data;
    auto first = RunScript(data, "wait 5\nquit\n");
    ASSERT_EQ(first.exitCode, 0) << first.log;
    const fs::path copy = data.path() / "Android" / c.bundle;
    const fs::path package = fs::path(kbtest::BuildDir()) / "bin/StreamingAssets/Android" / c.bundle;
    ASSERT_EQ(Bytes(copy), Bytes(package));
    c.damage(copy);

    const fs::path png = data.path() / "landing.png";
    auto second = RunScript(data, LandingScript(png));
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_TRUE(second.Logged("private copy of bundle '" + std::string(c.bundle) + "' cannot be trusted"))
        << second.log;
    EXPECT_FALSE(second.Logged("start-up stopped")) << second.log;
    EXPECT_TRUE(second.Logged("start-up: a new player starts the tutorial")) << second.log;
    EXPECT_EQ(second.Windows(), "GAME");
    EXPECT_EQ(Bytes(copy), Bytes(package)) << "the private copy was not repaired";
    ExpectTutorialBoard(png);

    // The repaired copy is trusted again at the start after.
    auto third = RunScript(data, "wait 1\nquit\n");
    EXPECT_FALSE(third.Logged("cannot be trusted")) << third.log;
}

INSTANTIATE_TEST_SUITE_P(BadBundle, DamagedCopy, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) {
                             return kbtest::CaseName(
                                 (std::string(info.param.bundle) + " " + info.param.how).c_str());
                         });

TEST(BadBundle, ADamagedAppPackageBundleStopsStartUpAndItsRepairIsPickedUpAtTheNextStart) {
    TempDir data, assets;
    const fs::path streaming = kbtest::CopyOfStreamingAssets(assets);
    const fs::path bundle = streaming / "Android" / "data";
    const std::string good = Bytes(bundle);
    Truncate(bundle, 7000);
    const std::string args = "--assets-dir " + streaming.string();

    auto damaged = RunScript(data, "wait 5\nwindows\nquit\n", args);
    ASSERT_EQ(damaged.exitCode, 0) << damaged.log;
    EXPECT_TRUE(damaged.Logged("bundle 'data' of the app package does not match its manifest hash"))
        << damaged.log;
    EXPECT_TRUE(
        damaged.Logged("start-up stopped: The game's configuration \"GameConfig\" is missing or cannot be "
                       "read. Reinstalling the game restores it."))
        << damaged.log;
    EXPECT_EQ(damaged.Windows(), "DIALOG");

    std::ofstream(bundle, std::ios::binary | std::ios::trunc) << good; // the reinstall
    const fs::path png = data.path() / "repaired.png";
    auto repaired = RunScript(data, LandingScript(png), args);
    ASSERT_EQ(repaired.exitCode, 0) << repaired.log;
    EXPECT_FALSE(repaired.Logged("start-up stopped")) << repaired.log;
    EXPECT_EQ(repaired.Windows(), "GAME");
    EXPECT_EQ(Bytes(data.path() / "Android" / "data"), good);
    ExpectTutorialBoard(png);
}

// Without a readable "Common" package there is no dialog; the message is written on the screen itself.
TEST(BadBundle, ADamagedCommonPackageStillTellsThePlayerWhatIsWrong) {
    TempDir data, assets;
    const fs::path streaming = kbtest::CopyOfStreamingAssets(assets);
    Truncate(streaming / "Android" / "common", 5000);
    const fs::path png = data.path() / "common.png";
    auto run = RunScript(data, "wait 5\nwindows\nshot " + png.string() + "\nquit\n",
                         "--assets-dir " + streaming.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(
        run.Logged("start-up stopped: The UI package \"Common\" cannot be loaded. Reinstalling the game "
                   "restores it."))
        << run.log;
    Shot shot(png.string());
    ASSERT_TRUE(shot.ok());
    const Rgb back = shot.At(40, 200);
    EXPECT_GT(shot.Share(back, 4), 0.9) << "background " << ToText(back);
    EXPECT_GT(back.b, back.r + 20) << "not the game's dark blue: " << ToText(back);
    auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    EXPECT_GT(shot.ShareWhere(white, 100, 800, 980, 1120), 0.02) << "no message on the screen";
    EXPECT_EQ(shot.ShareWhere(white, 0, 0, 1080, 700), 0.0);
}

} // namespace

namespace {

// A file named like the private bundle folder: the start sets it aside, copies the bundles and lands
// on the tutorial board as any first start does.
TEST(BadBundle, AFileWhereTheBundleFolderBelongsIsSetAsideAndTheGameStarts) {
    TempDir data;
    std::ofstream(data.path() / "Android") << "junk";
    const fs::path shot = data.path() / "landing.png";
    auto run = RunScript(data, LandingScript(shot));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("was not a folder; set aside as")) << run.log;
    EXPECT_FALSE(run.Logged("start-up stopped")) << run.log;
    EXPECT_TRUE(fs::is_directory(data.path() / "Android"));
    ExpectTutorialBoard(shot);
}

} // namespace

namespace {

// An app package whose manifest names files outside the bundle folder ("../x", an absolute path): the
// start refuses those names before anything is written, copies the real bundles and starts as usual.
TEST(BadBundle, AManifestNamingFilesOutsideTheBundleFolderWritesNothingThereAndTheGameStarts) {
    TempDir data, assets;
    const fs::path streaming = kbtest::CopyOfStreamingAssets(assets);
    const fs::path manifestFile = streaming / "Android" / "Android";
    auto bundle = kb::engine::AssetBundle::LoadFromFile(manifestFile.string());
    ASSERT_TRUE(bundle);
    auto manifest =
        bundle->LoadAsset<kb::engine::AssetBundleManifest>(kb::engine::AssetBundleManifest::kAssetName);
    ASSERT_TRUE(manifest);
    auto records = manifest->records();
    const std::string absolute = (data.path() / "absolute.bin").string();
    const std::string hash = Kestro::MD5Util::MD5Hex("payload");
    records.push_back({"../escaped.bin", hash, {}});
    records.push_back({absolute, hash, {}});
    // Their sources exist, so a copy would have something to write.
    for (const fs::path& source : {streaming / "escaped.bin", fs::path(streaming.string() + absolute)}) {
        fs::create_directories(source.parent_path());
        std::ofstream(source, std::ios::binary) << "payload";
        std::ofstream(source.string() + ".manifest", std::ios::binary) << "payload";
    }
    std::string text = kb::engine::AssetBundleManifest::Encode(records);
    auto bytes = kb::engine::EncodeBundle(
        {{kb::engine::AssetBundleManifest::kAssetName, std::vector<uint8_t>(text.begin(), text.end())}});
    std::ofstream(manifestFile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const fs::path png = assets.path() / "landing.png";
    auto run = RunScript(data, LandingScript(png), "--assets-dir " + streaming.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("bundle '../escaped.bin' refused")) << run.log;
    EXPECT_TRUE(run.Logged("bundle '" + absolute + "' refused")) << run.log;
    EXPECT_FALSE(fs::exists(data.path() / "escaped.bin"));
    EXPECT_FALSE(fs::exists(data.path() / "escaped.bin.manifest"));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(run.Logged("start-up stopped")) << run.log;
    EXPECT_EQ(run.Windows(), "GAME");
    ExpectTutorialBoard(png);
}

} // namespace
