// Flows of the real app, headless, checked on what is open and on screen: a window that cannot be made
// keeps the current one with a tip; a UI package that cannot load stops start-up with the
// configuration dialog, as do tables that cannot make a game; early failures are logged; a data folder
// that is a file is named as such.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "AppRun.h"
#include "DamagedAssets.h"
#include "Players.h"
#include "Shot.h"
#include "rules/config/GameConfig.h"

namespace {

namespace fs = std::filesystem;
using kbtest::ReadAll;
using kbtest::ReplaceEntry;
using kbtest::Rgb;
using kbtest::RunScript;
using kbtest::Shot;
using kbtest::TempDir;
using kbtest::WithBrokenShop;

// The shipped configuration with `change` applied, compressed as the game ships it.
std::vector<uint8_t> ChangedConfig(const std::function<void(kestro::GameConfigAll&)>& change) {
    auto raw = ReadAll(fs::path(kbtest::BuildDir()) / "generated/assets/GameConfig");
    kb::GameConfig::Reset();
    EXPECT_TRUE(
        kb::GameConfig::LoadData(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size())));
    kestro::GameConfigAll config = kb::GameConfig::getConfig();
    kb::GameConfig::Reset();
    change(config);
    std::string plain = config.SerializeAsString();
    uLongf size = compressBound(plain.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// Keeps a run's picture for review in <build>/shots/.
void Keep(const fs::path& png, const std::string& name) {
    fs::create_directories(fs::path(kbtest::BuildDir()) / "shots");
    std::error_code ec;
    fs::copy_file(png, fs::path(kbtest::BuildDir()) / "shots" / name, fs::copy_options::overwrite_existing,
                  ec);
}

// The home screen's shop button, above the banner.
const std::string kHomeShop =
    "tap 540 " + std::to_string(1685 - static_cast<int>(kbtest::kBannerReserve)) + "\n";

TEST(WindowFlow, AShopThatCannotLoadKeepsTheHomeScreenAndShowsATip) {
    TempDir data, assets;
    kbtest::WriteReturningPlayer(data);
    const fs::path home = data.path() / "home.png", tip = data.path() / "tip.png";
    auto run = RunScript(data,
                         "wait 4.5\nshot " + home.string() + "\n" + kHomeShop + "wait 1.2\nwindows\nshot " +
                             tip.string() + "\nwait 3\nwindows\nquit\n",
                         WithBrokenShop(assets));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("@WindowManager cannot open ShopMain: its package Shop could not be loaded; HOME "
                           "stays open"))
        << run.log;
    // The tip is gone after its time; home is still the screen.
    EXPECT_EQ(run.Windows(), "HOME");
    auto at = run.log.find("script: windows: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(run.log.substr(at, run.log.find('\n', at) - at), "script: windows: HOME TIPS");

    Keep(home, "flow-home.png");
    Keep(tip, "flow-home-shop-tip.png");
    Shot before(home.string()), after(tip.string());
    ASSERT_TRUE(before.ok());
    ASSERT_TRUE(after.ok());
    // The home screen's blue background fills most of both pictures.
    auto homeBlue = [](Rgb c) { return c.b > c.r + 60 && c.b > c.g + 40; };
    EXPECT_GT(before.ShareWhere(homeBlue), 0.6);
    EXPECT_GT(after.ShareWhere(homeBlue), 0.5) << "the home screen is gone behind the tip";
    // The yellow shop button is still there.
    auto yellow = [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 90; };
    for (const Shot* s : {&before, &after})
        EXPECT_GT(
            s->ShareWhere(yellow, 470, 1580 - kbtest::kBannerReserve, 610, 1710 - kbtest::kBannerReserve),
            0.3)
            << "no yellow shop button";
    // The tip's dark panel lies across the middle of the screen, where home shows its blue.
    auto tipPanel = [](Rgb c) { return c.r < 50 && c.g < 50 && c.b < 90; };
    EXPECT_LT(before.ShareWhere(tipPanel, 100, 1190, 980, 1340), 0.1);
    EXPECT_GT(after.ShareWhere(tipPanel, 100, 1190, 980, 1340), 0.5) << "no tip on screen";
}

TEST(WindowFlow, AShopThatCannotLoadKeepsTheGameAndShowsATip) {
    TempDir data, assets;
    kbtest::WriteReturningPlayer(data);
    const fs::path game = data.path() / "game.png";
    // Home's Play opens an endless game; its magnet "+" asks for the shop.
    auto run = RunScript(data,
                         "wait 4.5\ntap 540 1220\nwait 1.5\nshot " + game.string() +
                             "\ntap 402 1746\nwait 1.2\nwindows\nquit\n",
                         WithBrokenShop(assets));
    Keep(game, "flow-game.png");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("@WindowManager cannot open ShopMain: its package Shop could not be loaded; GAME "
                           "stays open"))
        << run.log;
    EXPECT_EQ(run.Windows(), "GAME TIPS");
}

// A returning player's store, written as plain JSON (the store reads it and encrypts it at its next
// write), with a saved Normal game where one bar clears the bottom row and then nothing fits.
void WriteEndgamePlayer(const TempDir& data) {
    auto cell = [](bool filled) {
        return std::string(R"({"life":)") + (filled ? "1" : "0") + R"(,"icon":"","type":)" +
               (filled ? "0" : "4") + "}";
    };
    std::string rows = "[";
    for (int y = 0; y < 10; ++y) {
        rows += (y ? ",[" : "[");
        for (int x = 0; x < 10; ++x)
            rows += (x ? "," : "") + cell(y < 9 ? (x + y) % 2 == 1 : x >= 2);
        rows += "]";
    }
    rows += "]";
    std::string prefs =
        R"({"appOpenCnt":5,"HasFinishGuide":true,"HasInitCheck":true,"EnableSelectMode":false,)"
        R"("UserItemDic":{"1":3.0,"2":2.0,"3":7.0},"mGameData":{"gameType":0,"gameDataDic":{"0":)"
        R"({"puzzlePanelLst":)" +
        rows + R"(,"puzzlePrepareList":[1,9,10,-1],"score":150}}}})";
    std::string escaped;
    for (char c : prefs)
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    std::ofstream(data.path() / "prefsData.txt")
        << R"({"StringData":[{"Key":"user_GamePrefs","Value":")" << escaped
        << R"("},{"Key":"user_KEY_USER_LANG","Value":"en"}],"IntData":[],"UintData":[],"FloatData":[],)"
        << R"("BoolData":[],"LongData":[]})";
}

TEST(WindowFlow, AShopThatCannotLoadKeepsTheGameOverWindowAndShowsATip) {
    TempDir data, assets;
    WriteEndgamePlayer(data);
    const fs::path over = data.path() / "over.png";
    // Play, drop the bar of two (slot 0) that clears the bottom row; nothing fits afterwards but the
    // magnet, whose last chance is declined, and the game is over.
    const kbtest::GameLayout game;
    auto run = RunScript(data,
                         "wait 5\ntap 540 1230\nwait 1.5\ndrag " + game.Slot(0) + " " + game.Finger(0.5, 9) +
                             " 0.5\nwait 1\ntap 752 1729\nwait 7\nwindows\nshot " + over.string() +
                             "\ntap 830 1156\nwait 1.2\nwindows\nquit\n",
                         WithBrokenShop(assets));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    Keep(over, "flow-game-over.png");
    auto first = run.log.find("script: windows: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(run.log.substr(first, run.log.find('\n', first) - first),
              "script: windows: GAME InputMask GAME_FAILED");
    EXPECT_TRUE(run.Logged("@WindowManager cannot open ShopMain: its package Shop could not be loaded; GAME "
                           "stays open"))
        << run.log;
    EXPECT_EQ(run.Windows(), "GAME InputMask GAME_FAILED TIPS");
    // The cart is the blue round button of the game-over window.
    Shot shot(over.string());
    ASSERT_TRUE(shot.ok());
    const Rgb cart = shot.At(800, 1140);
    EXPECT_TRUE(cart.b > 200 && cart.r < 120) << "cart button " << ToText(cart);
}

TEST(WindowFlow, AHomePackageThatCannotLoadStopsStartUpWithTheConfigurationDialog) {
    TempDir data, assets;
    kbtest::WriteReturningPlayer(data);
    const fs::path streaming = kbtest::CopyOfStreamingAssets(assets);
    ReplaceEntry(streaming, "home", "Home.uipkg", {'n', 'o'});
    fs::path shot = data.path() / "stopped.png";
    auto run = RunScript(data, "wait 5\nwindows\nshot " + shot.string() + "\nquit\n",
                         "--assets-dir " + streaming.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(
        run.Logged("start-up stopped: The UI package \"Home\" cannot be loaded. Reinstalling the game "
                   "restores it."))
        << run.log;
    Keep(shot, "flow-home-package-stopped.png");
    EXPECT_FALSE(run.Logged("lands on the home screen"));
    EXPECT_EQ(run.Windows(), "PRELOAD DIALOG");
}

TEST(WindowFlow, TablesThatCannotMakeAGameStopStartUpWithTheConfigurationDialog) {
    struct Case {
        const char* what;
        std::function<void(kestro::GameConfigAll&)> change;
        const char* logged;
    };
    const Case cases[] = {
        {"no shapes", [](kestro::GameConfigAll& c) { c.clear_blockinfos(); }, "no shapes for any mode"},
        {"only Hell shapes",
         [](kestro::GameConfigAll& c) {
             for (auto& row : *c.mutable_blockinfos())
                 row.set_onlyhell(true);
         },
         "no shapes for Normal"},
        {"no score bands", [](kestro::GameConfigAll& c) { c.clear_blockcreaterates(); },
         "no score bands for Normal, no score bands for Hell"},
        {"no Hell bands",
         [](kestro::GameConfigAll& c) {
             for (auto& row : *c.mutable_blockcreaterates())
                 row.clear_hellrates();
         },
         "no score bands for Hell"},
        {"no levels", [](kestro::GameConfigAll& c) { c.clear_levelexps(); }, "no levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data, assets;
        const fs::path streaming = kbtest::CopyOfStreamingAssets(assets);
        ReplaceEntry(streaming, "data", "GameConfig", ChangedConfig(c.change));
        auto run = RunScript(data, "wait 5\nwindows\nquit\n", "--assets-dir " + streaming.string());
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_TRUE(
            run.Logged(std::string("start-up stopped: The game's configuration \"GameConfig\" cannot make a "
                                   "game (") +
                       c.logged + "). Reinstalling the game restores it."))
            << run.log;
        EXPECT_EQ(run.Windows(), "DIALOG");
        EXPECT_FALSE(run.Logged("starts the tutorial"));
    }
}

TEST(WindowFlow, ADataFolderThatIsAFileIsNamedAsSuch) {
    TempDir dir;
    const fs::path file = dir.path() / "not-a-folder";
    std::ofstream(file) << "x";
    std::string cmd = kbtest::BuildDir() + "/bin/kestro-blocks --headless --frames 5 --data-dir " +
                      file.string() + " >" + (dir.path() / "log").string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream in(dir.path() / "log");
    std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(WEXITSTATUS(rc), 0);
    EXPECT_NE(log.find("the data folder " + file.string() + " is a file, not a folder"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
}

} // namespace
