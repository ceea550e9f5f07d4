// The endless game screen played through pointer events: drags onto the board, line clears, the score,
// the saved game and the slots; refused drops; parking; the stuck board ending in the failure window and
// a restart; rotate mode and its item; going home and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "GameUiFixture.h"
#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "shell/WindowManager.h"
#include "util/Message.h"

namespace kbtest {
namespace {

using kb::BlockGameMgr;
using kb::BlockType;
using kb::UserDataMgr;
using kb::WindowId;

const std::vector<std::string> kEmpty(10, "..........");

class GameScreenTest : public GameUiTest {
protected:
    void StartNormal(const std::vector<std::string>& rows, const std::vector<int>& prepare, int score = 0,
                     float settle = 1.0f) {
        Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
        Kestro::app().Get<BlockGameMgr>().SetgameType(kb::GameType::Normal);
        Kestro::app().Get<BlockGameMgr>().StartGame();
        Run(0.5f);
        // The game is set up from the home screen's side: leave, change the saved game, come back.
        kb::WinTool::CloseWindow(WindowId::GAME);
        Run(0.5f);
        SetGame(rows, prepare, score);
        Kestro::app().Get<BlockGameMgr>().StartGame();
        Run(settle);
        ASSERT_NE(game(), nullptr);
    }
    std::vector<int> Saved() const {
        auto l = Kestro::app().Get<BlockGameMgr>().puzzlePrepareList();
        return l ? std::vector<int>(l->begin(), l->end()) : std::vector<int>{};
    }
    // Failure windows and tips are multi-instance windows, tracked by instance only.
    bool Opened(WindowId id) const {
        auto& wm = Kestro::app().Get<kb::WindowManager>();
        return wm.IsOpened(id) || wm.GetWindowsCount(id) > 0;
    }
    kb::GameFaildWindow* FailedWindow() const {
        auto& wm = Kestro::app().Get<kb::WindowManager>();
        for (const auto& uuid : wm.GetWindows(WindowId::GAME_FAILED))
            if (auto* w = dynamic_cast<kb::GameFaildWindow*>(wm.GetWindow(uuid)))
                return w;
        return nullptr;
    }
};

TEST_F(GameScreenTest, DraggedShapesFillTheBoardClearLinesAndSaveTheGame) {
    std::vector<std::string> rows = kEmpty;
    rows[9] = "..########";
    StartNormal(rows, {1, 9, 101, -1});
    auto* g = game();
    ASSERT_EQ(SlotShape(0)->oriInfo().id, 1);
    EXPECT_EQ(g->creater(0).view()->GetChild("1"), SlotShape(0)->view());

    // A drop above the board is refused and the shape goes back to its slot at slot scale.
    auto square = SlotShape(1);
    DragFingerTo(*square, {540, 250});
    ASSERT_EQ(SlotShape(1), square);
    EXPECT_NEAR(square->view()->scaleX(), square->blockScaleDt(), 1e-3);
    EXPECT_FALSE(square->isDraging());

    // The bar of two completes the bottom row: the row clears, points arrive, the slot empties.
    DragToCell(*SlotShape(0), 0, 9);
    Run(1.0f);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(g->panel().Cell(x, 9).curType(), BlockType::empty) << "column " << x;
    const int score = Kestro::app().Get<BlockGameMgr>().score();
    EXPECT_GT(score, 0);
    EXPECT_EQ(g->uiPanel->GetChildByPath("topGroup.txtScore")->text(), std::to_string(score));
    EXPECT_EQ(Saved(), (std::vector<int>{-1, 9, 101, -1}));
    EXPECT_TRUE(g->creater(0).IsEmpty());

    // Parking the single in the holder saves it there.
    DragToHolder(*SlotShape(2));
    EXPECT_EQ(Saved(), (std::vector<int>{-1, 9, -1, 101}));
    ASSERT_NE(g->holder().GetBlockShape(), nullptr);
    EXPECT_EQ(g->holder().GetBlockShape()->oriInfo().id, 101);

    // The last waiting slot shape placed: three new shapes are drawn and saved.
    DragToCell(*SlotShape(1), 4, 4);
    EXPECT_EQ(g->panel().Cell(5, 5).curType(), BlockType::normal);
    auto saved = Saved();
    ASSERT_EQ(saved.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(saved[static_cast<size_t>(i)], 0);
        ASSERT_NE(SlotShape(i), nullptr);
        EXPECT_EQ(SlotShape(i)->oriInfo().id, saved[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(saved[3], 101);

    // Going home saves and closes; starting again shows the same board and the same shapes.
    const std::string board = BoardText();
    Kestro::Message::Send<kb::MsgType::Back2Home>(false);
    Run(0.5f);
    EXPECT_FALSE(Opened(WindowId::GAME));
    ASSERT_NE(OpenGame(), nullptr);
    EXPECT_EQ(BoardText(), board);
    EXPECT_EQ(game()->panel().Cell(5, 5).curType(), BlockType::normal);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SlotShape(i)->oriInfo().id, saved[static_cast<size_t>(i)]);
    EXPECT_EQ(game()->holder().GetBlockShape()->oriInfo().id, 101);
}

TEST_F(GameScreenTest, HolderHintPointsAtTheHolderWhileOnlyAStuckShapeIsLeft) {
    // Every second cell filled: nothing bigger than one cell fits.
    std::vector<std::string> rows(10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            rows[static_cast<size_t>(y)] += ((x + y) % 2) ? '#' : '.';
    StartNormal(rows, {-1, 9, -1, -1});
    auto* g = game();
    ASSERT_FALSE(SlotShape(1)->IsEnable());
    EXPECT_TRUE(g->holderHintShown());
    EXPECT_FALSE(g->isFailed());
    DragToHolder(*SlotShape(1));
    EXPECT_FALSE(g->holderHintShown());
    EXPECT_EQ(g->holder().GetBlockShape()->oriInfo().id, 9);
}

TEST_F(GameScreenTest, AStuckBoardGreysEndsInTheFailureWindowAndRestarts) {
    // The diagonal is free: single holes only, so the squares fit nowhere.
    std::vector<std::string> rows(10, "##########");
    for (int i = 0; i < 10; ++i)
        rows[static_cast<size_t>(i)][static_cast<size_t>(i)] = '.';
    StartNormal(rows, {9, 9, 9, -1}, 250, 0.3f);
    auto* g = game();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isFailed());
    EXPECT_TRUE(Opened(WindowId::InputMask));
    // Greying runs row by row from the top; the tip follows it, the failure window follows the tip.
    ASSERT_TRUE(RunUntil([&] { return g->board()->CellView(1, 0).shownType() == BlockType::disable; }, 0.5f));
    EXPECT_EQ(g->board()->CellView(1, 9).shownType(), BlockType::normal);
    ASSERT_TRUE(RunUntil([&] { return g->board()->CellView(1, 9).shownType() == BlockType::disable; }, 2.5f));
    EXPECT_EQ(g->board()->CellView(0, 0).shownType(), BlockType::empty);
    auto tips = [] { return Kestro::app().Get<kb::WindowManager>().GetWindowsCount(WindowId::TIPS); };
    EXPECT_EQ(tips(), 0);
    ASSERT_TRUE(RunUntil([&] { return tips() > 0; }, 1.0f));
    EXPECT_FALSE(Opened(WindowId::GAME_FAILED));
    ASSERT_TRUE(RunUntil([&] { return Opened(WindowId::GAME_FAILED); }, 3.5f));
    auto* failed = FailedWindow();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->score(), 250);
    EXPECT_EQ(failed->uiPanel->GetChild("txtScore")->text(), "250");
    // 250 was already the record when this game began: no new record.
    EXPECT_FALSE(failed->newRecord());
    EXPECT_EQ(failed->uiPanel->GetController("NewRecord")->selectedIndex(), 0);
    EXPECT_FALSE(failed->uiPanel->GetChild("caidaiEff")->visible());
    EXPECT_EQ(failed->titleAnimPlaying(), "victory1_1");
    Run(1.0f);
    EXPECT_EQ(failed->titleAnimPlaying(), "victory1_2");
    // The saved game is already fresh while the screen still shows the grey board.
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), 0);
    EXPECT_EQ(g->board()->CellView(1, 0).shownType(), BlockType::disable);

    // Holding the look button shows the board: the window's content and the dimming go while held.
    auto* look = failed->uiPanel->GetChild("btnLook");
    kb::ui::Vec2 lp = look->LocalToGlobal({look->width() / 2, look->height() / 2});
    Pointer(kb::engine::PointerEvent::Kind::Down, lp);
    EXPECT_FLOAT_EQ(failed->uiPanel->GetChild("txtScore")->alpha(), 0);
    EXPECT_FALSE(root->modalLayer()->visible());
    Pointer(kb::engine::PointerEvent::Kind::Up, lp);
    EXPECT_FLOAT_EQ(failed->uiPanel->GetChild("txtScore")->alpha(), 1);
    EXPECT_TRUE(root->modalLayer()->visible());
    Tap(failed->uiPanel->GetChild("btnRestart"));
    Run(1.0f);
    EXPECT_FALSE(Opened(WindowId::GAME_FAILED));
    EXPECT_FALSE(Opened(WindowId::InputMask));
    EXPECT_FALSE(g->isFailed());
    std::string fresh;
    for (int y = 0; y < 10; ++y)
        fresh += "..........\n";
    EXPECT_EQ(BoardText(), fresh);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(g->board()->CellView(x, y).shownType(), BlockType::empty);
    EXPECT_EQ(g->uiPanel->GetChildByPath("topGroup.txtScore")->text(), "0");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(SlotShape(i), nullptr);
}

TEST_F(GameScreenTest, AGameThatEndsOnANewRecordShowsTheRecordPage) {
    // One single fits: it clears row 0 and column 0; then the big squares fit nowhere.
    std::vector<std::string> rows(10, "##########");
    for (int i = 0; i < 10; ++i)
        rows[static_cast<size_t>(i)][static_cast<size_t>(i)] = '.';
    StartNormal(rows, {101, 10, 10, -1});
    ASSERT_FALSE(game()->isFailed());
    DragToCell(*SlotShape(0), 0, 0);
    const int score = Kestro::app().Get<BlockGameMgr>().score();
    EXPECT_GT(score, 0);
    ASSERT_TRUE(game()->isFailed());
    ASSERT_TRUE(RunUntil([&] { return FailedWindow() != nullptr; }, 6.0f));
    auto* failed = FailedWindow();
    EXPECT_EQ(failed->score(), score);
    EXPECT_TRUE(failed->newRecord());
    EXPECT_EQ(failed->uiPanel->GetController("NewRecord")->selectedIndex(), 1);
    EXPECT_TRUE(failed->uiPanel->GetChild("caidaiEff")->visible());
    EXPECT_EQ(failed->titleAnimPlaying(), "victory2_1");
    Run(1.0f);
    EXPECT_EQ(failed->titleAnimPlaying(), "victory2_2");
    EXPECT_EQ(game()->uiPanel->GetChildByPath("topGroup.txtHighScore")->text(), std::to_string(score));
    Shot("game-failed-record");
}

TEST_F(GameScreenTest, RotateModeTurnsOnATapAndSpendsOneItemOnlyForAPlacedTurnedShape) {
    StartNormal(kEmpty, {11, 11, 101, -1});
    Kestro::app().Get<UserDataMgr>().SetBlockRotate(3);
    Run(0.1f);
    auto* g = game();
    EXPECT_EQ(g->rotateButton()->btnUse()->text(), "3");
    Tap(g->rotateButton()->btnUse());
    Run(0.1f);
    ASSERT_TRUE(g->panel().IsRotateMode());
    auto corner = SlotShape(0);
    ASSERT_TRUE(corner->IsRotateModeShown());
    EXPECT_FALSE(SlotShape(2)->IsRotateModeShown()); // a single never turns

    // A quick tap turns it a quarter and swaps its record.
    Tap(corner->view());
    Run(0.4f);
    EXPECT_EQ(corner->info().id, 12);
    EXPECT_NEAR(corner->shapeRoot()->rotation(), 90, 1e-3);
    // The turned cells sit where the new record says: the anchor cell lands on the target.
    DragToCell(*corner, 3, 3);
    EXPECT_TRUE(g->creater(0).IsEmpty());
    int filled = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            filled += g->panel().Cell(x, y).curType() == BlockType::normal;
    EXPECT_EQ(filled, 3);
    EXPECT_EQ(Kestro::app().Get<UserDataMgr>().BlockRotate(), 2);

    // Four taps bring the other corner back to its own record: placing it is free.
    auto second = SlotShape(1);
    for (int i = 0; i < 4; ++i) {
        Tap(second->view());
        Run(0.4f);
    }
    EXPECT_EQ(second->info().id, 11);
    // Switching rotate mode off puts a turned shape back to rotation 0 and its own record.
    Tap(second->view());
    Run(0.4f);
    EXPECT_EQ(second->info().id, 12);
    Tap(g->rotateButton()->btnUse());
    Run(0.1f);
    EXPECT_FALSE(g->panel().IsRotateMode());
    EXPECT_FALSE(second->IsRotateModeShown());
    EXPECT_EQ(second->info().id, 11);
    EXPECT_NEAR(second->shapeRoot()->rotation(), 0, 1e-3);
    DragToCell(*second, 6, 6);
    EXPECT_TRUE(g->creater(1).IsEmpty());
    EXPECT_EQ(Kestro::app().Get<UserDataMgr>().BlockRotate(), 2);
}

TEST_F(GameScreenTest, EmptyItemStocksOpenTheShopInsteadOfActing) {
    StartNormal(kEmpty, {9, 9, 9, -1});
    Kestro::app().Get<UserDataMgr>().SetBlockRotate(0);
    Kestro::app().Get<UserDataMgr>().SetMagnet(0);
    Run(0.1f);
    auto* g = game();
    log.clear();
    Tap(g->rotateButton()->btnUse());
    Run(0.1f);
    EXPECT_FALSE(g->panel().IsRotateMode());
    EXPECT_FALSE(g->rotateButton()->selected());
    // The shop is opened through the window switch; it has finished before the second tap.
    Run(1.5f);
    Tap(g->magnetButton()->btnUse());
    Run(0.1f);
    EXPECT_GE(CountLog("ShopMain"), 2u);
    EXPECT_EQ(CountLog("ShopMgr: opening ShopMain from a game"), 2u);
}

TEST_F(GameScreenTest, MagnetPullsCellsDownAndScoresTheRowItCompletes) {
    std::vector<std::string> rows = kEmpty;
    rows[5] = "#####.....";
    rows[9] = ".....#####";
    StartNormal(rows, {9, 9, 9, -1});
    Kestro::app().Get<UserDataMgr>().SetMagnet(1);
    Run(0.1f);
    auto* g = game();
    const int before = Kestro::app().Get<BlockGameMgr>().score();
    Tap(g->magnetButton()->btnUse());
    Run(1.0f);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(g->panel().Cell(x, 9).curType(), BlockType::empty) << x;
        EXPECT_EQ(g->panel().Cell(x, 5).curType(), BlockType::empty) << x;
    }
    EXPECT_GT(Kestro::app().Get<BlockGameMgr>().score(), before);
    EXPECT_EQ(Kestro::app().Get<UserDataMgr>().Magnet(), 0);
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

// Mid-game with a shape held over the board: the cells it would fill show its shadow and the row it
// would complete shows the line hint. Kept for review as <build>/shots/game-midgame.png.
TEST_F(GameScreenTest, AHeldShapePreviewsItsCellsAndTheLineItCompletes) {
    std::vector<std::string> rows = kEmpty;
    rows[6] = "...##.....";
    rows[7] = "..####..#.";
    rows[8] = "#.######.#";
    rows[9] = "####..####";
    StartNormal(rows, {1, 11, 27, -1}, 1260);
    auto* g = game();
    auto bar = SlotShape(0);
    // Hold the bar over the gap of the bottom row without letting go.
    auto* v = bar->view();
    kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    using K = kb::engine::PointerEvent::Kind;
    Pointer(K::Down, start);
    Pointer(K::Move, {start.x, start.y - 20});
    Run(0.2f);
    kb::Vec2 c = bar->CellScreenCenter(0);
    kb::Vec2 target = g->board()->CellCenter({4, 9});
    kb::ui::Vec2 to{start.x + (target.x - c.x), start.y - 20 + (target.y - c.y)};
    for (int i = 1; i <= 6; ++i) {
        float t = static_cast<float>(i) / 6;
        Pointer(K::Move, {start.x + (to.x - start.x) * t, start.y - 20 + (to.y - start.y + 20) * t});
        Run(1.0f / 60);
    }
    Run(0.3f);
    EXPECT_EQ(g->panel().Cell(4, 9).curType(), BlockType::shadow);
    EXPECT_EQ(g->panel().Cell(5, 9).curType(), BlockType::shadow);
    EXPECT_EQ(g->panel().Cell(0, 9).curType(), BlockType::hint);
    EXPECT_EQ(g->board()->CellView(0, 9).shownType(), BlockType::hint);
    EXPECT_EQ(g->panel().Cell(3, 8).curType(), BlockType::normal);
    // The held shape floats above the finger.
    EXPECT_LT(bar->CellScreenCenter(0).y, to.y - 200);
    Shot("game-midgame");
    // A previewed cell is lighter than an empty well; the hint look differs from a plain cell.
    kb::Vec2 shadow = g->board()->CellCenter({4, 9});
    kb::Vec2 empty = g->board()->CellCenter({5, 2});
    auto ps = ShotPixel(shadow.x, shadow.y), pe = ShotPixel(empty.x, empty.y);
    EXPECT_GT(ps[0] + ps[1] + ps[2], pe[0] + pe[1] + pe[2] + 60);
    Pointer(K::Up, to);
    Run(1.0f);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(g->panel().Cell(x, 9).curType(), BlockType::empty);
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

// Experience that crosses a level fills the bar, opens the star boxes it passes (their stars fly to
// the star-box button), restarts the bar at the new level and refreshes the star-box title.
TEST_F(GameScreenTest, ExperienceFillsTheLevelBarOpensItsBoxesAndFliesTheStars) {
    // With the animation package the boxes play their opening animation before the stars fly.
    ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/Anim"), nullptr);
    Kestro::app().Get<UserDataMgr>().FixCurExp(); // start-up settles the level's span
    StartNormal(kEmpty, {9, 9, 9, -1});
    struct Flight {
        int type, amount;
        kb::ui::Vec2 to;
    };
    std::vector<Flight> flights;
    kb::GameWindow::SetRewardFlyer([&](int type, int amount, kb::ui::Vec2, kb::ui::Vec2 to,
                                       std::function<void()> onArrive, std::function<void()> onFinish) {
        flights.push_back({type, amount, to});
        onArrive();
        onFinish();
    });
    auto* g = game();
    auto& user = Kestro::app().Get<UserDataMgr>();
    const int level = user.Level();
    const int span = user.MaxExp() - user.MinExp();
    ASSERT_GT(span, 0);
    auto* bar = g->levelBar()->bar();
    EXPECT_EQ(bar->GetChild("txtLv")->text(), std::to_string(level));

    user.AddExp(span + 1); // past the level's end: every box of the level pays
    EXPECT_TRUE(g->levelBar()->animating());
    ASSERT_TRUE(RunUntil([&] { return !g->levelBar()->animating(); }, 120.0f));
    Run(1.5f); // the last box's flight starts a little after it opens
    EXPECT_EQ(user.Level(), level + 1);
    EXPECT_EQ(bar->GetChild("txtLv")->text(), std::to_string(level + 1));
    EXPECT_NEAR(bar->value(), static_cast<float>(user.Exp()), 1e-3);
    ASSERT_FALSE(flights.empty());
    kb::ui::GObject* box = g->uiPanel->GetChild("btnGiftBox");
    kb::ui::Vec2 boxIcon = box->As<kb::ui::GComponent>()->GetChild("imgIcon")->LocalToGlobal({80, 80});
    for (const auto& f : flights) {
        EXPECT_EQ(f.type, static_cast<int>(kb::ItemType::Star));
        EXPECT_GT(f.amount, 0);
        EXPECT_NEAR(f.to.x, boxIcon.x, 1.0f);
    }
    // The title shows the stars against the next box's need, green once it can be opened.
    const std::string title = box->text();
    EXPECT_NE(title.find("/"), std::string::npos);
    const bool ready = user.Star() >= user.StarNeed();
    EXPECT_NE(title.find(ready ? "#6ce65c" : "#ffffff"), std::string::npos) << title;
}

// Once every star box is opened the button shows the stars alone and does not glow.
TEST_F(GameScreenTest, TheStarBoxButtonAfterTheLastBoxShowsNoNeedAndDoesNotGlow) {
    auto& user = Kestro::app().Get<UserDataMgr>();
    user.Prefs().StarBoxOpenCnt = 1000;
    ASSERT_LT(user.StarNeed(), 0);
    StartNormal(kEmpty, {9, 9, 9, -1});
    auto* box = game()->uiPanel->btnGiftBox;
    ASSERT_NE(box, nullptr);
    game()->RefreshGiftBox();
    const std::string title = box->text();
    EXPECT_EQ(title.find("/-1"), std::string::npos) << title;
    EXPECT_EQ(title.find('/'), title.find("[/color]") + 1) << "no need after the stars: " << title;
    EXPECT_EQ(box->text().find("#6ce65c"), std::string::npos) << box->text();
    if (kb::ui::Transition* t = box->GetTransition("show")) {
        EXPECT_FALSE(t->playing());
    }
}

// A reward for an item without a button on this screen still completes its flight at once.
TEST_F(GameScreenTest, AFlyingRewardWithoutATargetFinishesAtOnce) {
    StartNormal(kEmpty, {9, 9, 9, -1});
    int finished = 0;
    kb::MsgFlyReward::inst().Send(static_cast<int>(kb::ItemType::Exp), 5, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    kb::MsgFlyReward::inst().Send(static_cast<int>(kb::ItemType::Magnet), 1, [&] { ++finished; });
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), 0);
}

// Several lines in one drop go to the combo banner with the frame's banner place.
TEST_F(GameScreenTest, ADropClearingTwoLinesShowsTheComboBanner) {
    std::vector<std::string> rows = kEmpty;
    rows[8] = "..########";
    rows[9] = "..########";
    std::vector<int> combos;
    kb::ui::GComponent* place = nullptr;
    kb::UIGamePanel::SetComboShower(
        [&](kb::ui::GComponent* comboUI, int lines, std::function<void()> onFinish) {
            combos.push_back(lines);
            place = comboUI;
            if (onFinish)
                onFinish();
        });
    StartNormal(rows, {9, 101, 101, -1});
    DragToCell(*SlotShape(0), 0, 8);
    EXPECT_EQ(combos, (std::vector<int>{2}));
    EXPECT_EQ(place, game()->uiPanel->GetChild("comboUI"));
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

// A record with a negative offset is laid out shifted right by one cell, its container two cells
// square, centred in the square that holds any shape.
TEST_F(GameScreenTest, AShapeViewIsLaidOutFromItsRecord) {
    kb::BlockShapeInfo record;
    record.id = 77;
    record.block_rotate = 77;
    record.shape = "-1:1,0:0";
    auto shape = kb::UIBlockShape::CreateBlock(record);
    ASSERT_NE(shape->view(), nullptr);
    const float w = 96;
    EXPECT_FLOAT_EQ(kb::UIBlockShape::BlockMaxSize(), 5 * w);
    EXPECT_EQ(shape->view()->name(), "77");
    EXPECT_FLOAT_EQ(shape->view()->width(), 5 * w);
    auto* root = shape->shapeRoot();
    EXPECT_FLOAT_EQ(root->width(), 2 * w);
    EXPECT_FLOAT_EQ(root->height(), 2 * w);
    auto* a = root->GetChild("-1_1");
    auto* b = root->GetChild("0_0");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(a->x(), 0);
    EXPECT_FLOAT_EQ(a->y(), w);
    EXPECT_FLOAT_EQ(b->x(), w);
    EXPECT_FLOAT_EQ(b->y(), 0);
    EXPECT_FLOAT_EQ(root->x(), 2.5f * w);
    shape->SetRoteteMode(true); // turns into itself: no icon
    EXPECT_EQ(shape->rotateIcon(), nullptr);
    EXPECT_FALSE(shape->IsRotateModeShown());
}

// In rotate mode a press held past the tap time starts a drag and does not turn the shape; while it is
// held its slot counts as empty, and a refused drop gives it back to the slot.
TEST_F(GameScreenTest, ALongPressInRotateModeDragsWithoutTurning) {
    StartNormal(kEmpty, {11, 101, 101, -1});
    Kestro::app().Get<UserDataMgr>().SetBlockRotate(1);
    Run(0.1f);
    auto* g = game();
    Tap(g->rotateButton()->btnUse());
    Run(0.1f);
    auto corner = SlotShape(0);
    ASSERT_TRUE(corner->IsRotateModeShown());
    auto* v = corner->view();
    kb::ui::Vec2 p = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    using K = kb::engine::PointerEvent::Kind;
    Pointer(K::Down, p);
    Run(0.1f);
    EXPECT_FALSE(corner->isDraging());
    Run(0.1f);
    EXPECT_TRUE(corner->isDraging());
    EXPECT_TRUE(g->creater(0).IsEmpty());
    Pointer(K::Move, {p.x, 350});
    Run(0.05f);
    Pointer(K::Up, {p.x, 350}); // the shape floats above the board's top: refused
    Run(0.5f);
    EXPECT_EQ(corner->info().id, 11);
    EXPECT_EQ(SlotShape(0), corner);
    EXPECT_FALSE(g->creater(0).IsEmpty());
    EXPECT_EQ(Kestro::app().Get<UserDataMgr>().BlockRotate(), 1);
}

// A placement through the screen writes the save file once, with its line clear and points or without.
TEST_F(GameScreenTest, APlacementWritesTheSaveFileOnce) {
    std::vector<std::string> rows = kEmpty;
    rows[9] = "..########";
    StartNormal(rows, {1, 9, 101, -1});
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    ASSERT_TRUE(store.WritesAtBarrier());
    auto writesOfPlacement = [&](int slot, int x, int y) {
        const auto writes = store.stats().writes;
        DragToCell(*SlotShape(slot), x, y);
        Run(1.0f);
        EXPECT_FALSE(store.HasPendingWrite());
        return store.stats().writes - writes;
    };
    EXPECT_EQ(writesOfPlacement(0, 0, 9), 1u); // the bar completes the bottom row
    EXPECT_GT(Kestro::app().Get<BlockGameMgr>().score(), 0);
    EXPECT_EQ(game()->panel().Cell(0, 9).curType(), BlockType::empty);
    EXPECT_EQ(writesOfPlacement(2, 5, 5), 1u); // the single, no clear
    EXPECT_EQ(game()->panel().Cell(5, 5).curType(), BlockType::normal);
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

int LifeSum(kb::GameWindow& g) {
    int sum = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const int life = g.panel().Cell(x, y).LeftLife();
            EXPECT_TRUE(life == 0 || life == 1) << x << "," << y << " has life " << life;
            sum += life;
        }
    return sum;
}

TEST_F(GameScreenTest, AMagnetTappedTwiceQuicklyMovesTheCellsOnceAndCostsOne) {
    std::vector<std::string> rows = kEmpty;
    rows[2] = "#.#.#.....";
    rows[5] = "....#.#...";
    StartNormal(rows, {9, 9, 9, -1});
    Kestro::app().Get<UserDataMgr>().SetMagnet(2);
    Run(0.1f);
    auto* g = game();
    Tap(g->magnetButton()->btnUse());
    Run(1.0f / 60);
    EXPECT_TRUE(g->magnetRunning());
    Tap(g->magnetButton()->btnUse());
    Run(1.0f);
    EXPECT_FALSE(g->magnetRunning());
    EXPECT_EQ(LifeSum(*g), 5);
    for (int x : {0, 2, 4, 6})
        EXPECT_EQ(g->panel().Cell(x, 9).curType(), BlockType::normal) << x;
    EXPECT_EQ(g->panel().Cell(4, 8).curType(), BlockType::normal);
    EXPECT_EQ(Kestro::app().Get<UserDataMgr>().Magnet(), 1);
    // The button is a push button: it does not stay in the checked look of the rotate toggle.
    EXPECT_FALSE(g->magnetButton()->btnUse()->selected());

    // Now every cell rests at the bottom: nothing would move, so the item is kept.
    Tap(g->magnetButton()->btnUse());
    Run(1.0f);
    EXPECT_EQ(Kestro::app().Get<UserDataMgr>().Magnet(), 1);
    EXPECT_EQ(LifeSum(*g), 5);
}

TEST_F(GameScreenTest, WhileCellsFallTheirWellsStayOnTheBoard) {
    std::vector<std::string> rows = kEmpty;
    rows[3] = "#.........";
    StartNormal(rows, {9, 9, 9, -1});
    Kestro::app().Get<UserDataMgr>().SetMagnet(1);
    Run(0.1f);
    auto* g = game();
    Tap(g->magnetButton()->btnUse());
    Run(1.0f / 60);
    // A copy falls; the cell it left shows its empty well, still in its place.
    EXPECT_EQ(g->board()->fallingCount(), 1u);
    kb::ui::GComponent* left = g->board()->CellObject(0, 3);
    EXPECT_EQ(g->board()->CellView(0, 3).shownType(), BlockType::empty);
    EXPECT_TRUE(left->visible());
    EXPECT_FLOAT_EQ(left->y(), g->board()->CellObject(1, 3)->y());
    Run(0.5f);
    EXPECT_EQ(g->board()->fallingCount(), 0u);
    EXPECT_EQ(g->board()->CellView(0, 9).shownType(), BlockType::normal);
    EXPECT_EQ(g->board()->CellView(0, 3).shownType(), BlockType::empty);
}

TEST_F(GameScreenTest, TurningRotateModeOffEndsAGameOnlyATurnCouldSave) {
    // Only a turned corner (##/#.) fits the gaps; the single fits anywhere free.
    // Every row and column keeps a free cell, so no line completes.
    std::vector<std::string> rows(10, "##########");
    for (int i = 2; i < 10; ++i)
        rows[static_cast<size_t>(i)][static_cast<size_t>(i)] = '.';
    rows[0] = "..########";
    rows[1] = ".#########";
    rows[2][9] = '.';
    Kestro::app().Get<UserDataMgr>().SetBlockRotate(2);
    StartNormal(rows, {11, 11, 101, -1});
    auto* g = game();
    ASSERT_FALSE(g->isFailed());
    Tap(g->rotateButton()->btnUse());
    Run(0.1f);
    ASSERT_TRUE(g->panel().IsRotateMode());
    DragToCell(*SlotShape(2), 9, 2); // no line completes
    ASSERT_EQ(g->panel().Cell(9, 2).curType(), BlockType::normal);
    EXPECT_FALSE(g->isFailed()); // a turn still fits
    Tap(g->rotateButton()->btnUse());
    Run(0.1f);
    EXPECT_FALSE(g->panel().IsRotateMode());
    // A rotate is still in stock: the game waits on it for a while, then ends.
    EXPECT_FALSE(g->isFailed());
    EXPECT_EQ(g->lastChance(), kb::LastChanceItem::Rotate);
    EXPECT_TRUE(g->rotateButton()->pulsing());
    EXPECT_TRUE(g->lastChancePrompt());
    Run(kb::kLastChanceSeconds + 0.1f);
    EXPECT_TRUE(g->isFailed());
    EXPECT_FALSE(g->rotateButton()->pulsing());
    EXPECT_FALSE(g->lastChancePrompt());
}

// A stuck game whose magnet would free a square: the prompt beside the item buttons, whose question
// and "no" fit their boxes in every language (longer texts shrink, still legible); "No thanks" ends the
// game and keeps the magnet.
TEST_F(GameScreenTest, TheLastChancePromptFitsEveryLanguageAndItsNoEndsTheGame) {
    const std::vector<std::string> gaps = {
        ".########.", ".#.#.#.#.#", ".####.####", "..########", ".#.#.#.#.#",
        ".##.######", "..########", ".#.#.#.#.#", ".######.##", ".#########",
    };
    Kestro::app().Get<UserDataMgr>().SetMagnet(1);
    Kestro::app().Get<UserDataMgr>().SetBlockRotate(0);
    StartNormal(gaps, {9, 9, 9, -1});
    auto* g = game();
    ASSERT_EQ(g->lastChance(), kb::LastChanceItem::Magnet);
    EXPECT_TRUE(g->magnetButton()->pulsing());
    EXPECT_FALSE(g->rotateButton()->pulsing());
    kb::ui::GComponent* prompt = g->lastChancePrompt();
    ASSERT_NE(prompt, nullptr);
    // Right of the item buttons, inside the screen, clear of the tray.
    const kb::ui::Vec2 items =
        g->magnetButton()->view()->LocalToGlobal({g->magnetButton()->view()->width(), 0});
    EXPECT_GE(prompt->LocalToGlobal({0, 0}).x, items.x);
    EXPECT_LE(prompt->LocalToGlobal({prompt->width(), 0}).x, 1080.5f);
    auto* ask = prompt->GetChildAs<kb::ui::GTextField>("txtAsk");
    auto* no = prompt->GetChildAs<kb::ui::GButton>("btnNo");
    ASSERT_TRUE(ask && no);
    auto* noTitle = no->GetChildAs<kb::ui::GTextField>("title");
    ASSERT_NE(noTitle, nullptr);

    int checked = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(std::getenv("KB_SOURCE_DIR")) + "/assets/lang")) {
        if (file.path().filename() == "languages.json")
            continue;
        std::ifstream in(file.path());
        const auto texts = nlohmann::json::parse(in, nullptr, true, true);
        for (const char* key : {"LB_LAST_CHANCE_MAGNET", "LB_LAST_CHANCE_ROTATE", "LB_LAST_CHANCE_NO"}) {
            ASSERT_TRUE(texts.contains(key)) << file.path().filename() << " " << key;
            kb::ui::GTextField* field = std::string(key) == "LB_LAST_CHANCE_NO" ? noTitle : ask;
            const int authored = field->fontSize();
            field->SetText(texts[key].get<std::string>());
            EXPECT_LE(field->layout().width, field->width() + 0.5f) << file.path().filename() << " " << key;
            EXPECT_LE(field->layout().height, field->height() + 0.5f) << file.path().filename() << " " << key;
            EXPECT_GE(field->shownFontSize() * 2, authored) << file.path().filename() << " " << key;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 27);

    Tap(no);
    Run(0.1f);
    EXPECT_TRUE(g->isFailed());
    EXPECT_FALSE(g->lastChancePrompt());
    EXPECT_FALSE(g->magnetButton()->pulsing());
    ASSERT_TRUE(RunUntil([&] { return Opened(WindowId::GAME_FAILED); }, 6.0f));
    EXPECT_FLOAT_EQ(Kestro::app().Get<UserDataMgr>().Magnet(), 1);
}

TEST_F(GameScreenTest, AMagnetThatLeavesNoMoveEndsTheGame) {
    // The corner fits the gap at the bottom left; once the columns fall the gap is turned the
    // other way and nothing fits. Column 9 stays empty and every other column keeps a free cell,
    // so no line ever completes.
    std::vector<std::string> rows(10, "#########.");
    for (int x = 2; x < 9; ++x)
        rows[static_cast<size_t>(x - 2)][static_cast<size_t>(x)] = '.';
    rows[8] = ".########.";
    rows[9] = "..#######.";
    StartNormal(rows, {11, 11, 11, -1});
    Kestro::app().Get<UserDataMgr>().SetMagnet(1);
    Run(0.1f);
    auto* g = game();
    ASSERT_FALSE(g->isFailed());
    Tap(g->magnetButton()->btnUse());
    Run(0.5f);
    EXPECT_EQ(g->panel().Cell(0, 1).curType(), BlockType::empty);
    EXPECT_NE(g->panel().Cell(1, 1).curType(), BlockType::empty);
    EXPECT_TRUE(g->isFailed());
}

TEST_F(GameScreenTest, GameOverGreysTheCellsThemselves) {
    std::vector<std::string> rows(10, "##########");
    for (int i = 0; i < 10; ++i)
        rows[static_cast<size_t>(i)][static_cast<size_t>(i)] = '.';
    StartNormal(rows, {9, 9, 9, -1}, 0, 0.3f);
    auto* g = game();
    ASSERT_TRUE(RunUntil([&] { return g->board()->CellView(1, 9).shownType() == BlockType::disable; }, 2.5f));
    EXPECT_EQ(g->panel().Cell(1, 0).curType(), BlockType::disable);
    EXPECT_EQ(g->panel().Cell(0, 0).curType(), BlockType::empty);
    // Once the failure window is up the saved game is already reset: the cells still read valid
    // records (the reset ones), not freed memory, while the screen keeps the grey board.
    ASSERT_TRUE(RunUntil([&] { return Opened(WindowId::GAME_FAILED); }, 6.0f));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(g->panel().Cell(x, y).curType(), BlockType::empty) << x << "," << y;
    EXPECT_EQ(g->board()->CellView(1, 0).shownType(), BlockType::disable);
}

TEST_F(GameScreenTest, ARebuiltBoardShowsTheSavedColoursAndTheLifePageOfTheCell) {
    std::vector<std::string> rows = kEmpty;
    rows[9] = "###.......";
    SetGame(rows, {9, 9, 9, -1});
    auto board = Kestro::app().Get<BlockGameMgr>().puzzlePanelLst();
    (*board)[9][0].color = 3;
    (*board)[9][1].color = 7;
    (*board)[9][2].life = 2; // a ban cell: one crack showing
    StartNormal(rows, {9, 9, 9, -1});
    auto board2 = Kestro::app().Get<BlockGameMgr>().puzzlePanelLst();
    (*board2)[9][0].color = 3;
    (*board2)[9][1].color = 7;
    (*board2)[9][2].life = 2;
    auto* g = game();
    g->Close();
    Run(0.5f);
    Kestro::app().Get<BlockGameMgr>().StartGame();
    Run(1.0f);
    g = game();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->board()->CellView(0, 9).colorIndex(), 3);
    EXPECT_EQ(g->board()->CellView(1, 9).colorIndex(), 7);
    EXPECT_EQ(g->board()->CellObject(2, 9)->GetController("life")->selectedIndex(), 1);
}

TEST_F(GameScreenTest, ClearEffectsAreTintedForTheFirstLinesAndColourfulWithAStarBeyond) {
    EXPECT_EQ(kb::UIComBlock::RemoveTint(0).ToHex(), "#ffc000");
    EXPECT_EQ(kb::UIComBlock::RemoveTint(1).ToHex(), "#ff9000");
    EXPECT_EQ(kb::UIComBlock::RemoveTint(2).ToHex(), "#ffffff");
    std::vector<std::string> rows = kEmpty;
    rows[0] = "...#######";
    rows[1] = "...#######";
    rows[2] = "...#######";
    StartNormal(rows, {10, 9, 9, -1});
    auto* g = game();
    DragToCell(*SlotShape(0), 0, 0); // three rows at once: colourful
    auto* cell = g->board()->CellObject(5, 0);
    EXPECT_EQ(cell->GetChild("removeEff")->icon(), "ui://Game/block_color5");
    EXPECT_EQ(cell->GetChild("removeEff")->color().ToHex(), "#ffffff");
    Run(0.5f);
    EXPECT_FALSE(cell->GetChild("removeStar")->visible()); // shown while the effect plays only
}

// A fast drag: the finger is at the target in a tenth of a second, with few move events.
TEST_F(GameScreenTest, AFastDragLandsWhereItIsReleased) {
    StartNormal(kEmpty, {9, 101, 101, -1});
    auto* g = game();
    auto shape = SlotShape(0);
    auto* v = shape->view();
    const kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    using K = kb::engine::PointerEvent::Kind;
    // Where the anchor cell floats relative to the finger once lifted: measured on a slow drag
    // that is then given back.
    Pointer(K::Down, start);
    Pointer(K::Move, {start.x, start.y - 20});
    Run(0.3f);
    const kb::Vec2 anchor = shape->CellScreenCenter(0);
    const kb::ui::Vec2 offset{anchor.x - start.x, anchor.y - (start.y - 20)};
    Pointer(K::Move, {3000, start.y - 20}); // far off the screen: refused
    Run(1.0f / 60);
    Pointer(K::Up, {3000, start.y - 20});
    Run(0.5f);
    ASSERT_EQ(SlotShape(0), shape);

    const kb::Vec2 target = g->board()->CellCenter({4, 4});
    const kb::ui::Vec2 finger{target.x - offset.x, target.y - offset.y};
    Pointer(K::Down, start);
    Pointer(K::Move, {(start.x + finger.x) / 2, (start.y + finger.y) / 2});
    Run(1.0f / 60);
    Pointer(K::Move, finger);
    Run(1.0f / 60);
    Pointer(K::Up, finger);
    Run(0.5f);
    EXPECT_TRUE(g->creater(0).IsEmpty());
    EXPECT_EQ(g->panel().Cell(4, 4).curType(), BlockType::normal);
    EXPECT_EQ(g->panel().Cell(5, 5).curType(), BlockType::normal);
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

// In rotate mode a drag whose finger moves from the first frame (as a script's or a quick player's
// does) still becomes a drag once the tap time has passed, and lands where it is released.
TEST_F(GameScreenTest, ARotateModeDragMovingFromTheStartLandsWhereReleased) {
    StartNormal(kEmpty, {11, 101, 101, -1});
    Kestro::app().Get<UserDataMgr>().SetBlockRotate(1);
    Run(0.1f);
    auto* g = game();
    Tap(g->rotateButton()->btnUse());
    Run(0.1f);
    auto corner = SlotShape(0);
    ASSERT_TRUE(corner->IsRotateModeShown());
    auto* v = corner->view();
    Tap(v); // turned once: ##/#.
    Run(0.5f);
    ASSERT_EQ(corner->info().id, 12);
    const kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    const kb::Vec2 target = g->board()->CellCenter({0, 0});
    // The shape's centre floats DRAG_LIFT above the finger; the cell at the top left of the turned
    // shape (its record's anchor) is half a cell up-left of that.
    const kb::ui::Vec2 finger{target.x + 48, target.y + 48 + kb::DRAG_LIFT};
    using K = kb::engine::PointerEvent::Kind;
    Pointer(K::Down, start);
    const int frames = 30;
    for (int i = 1; i <= frames; ++i) {
        float t = static_cast<float>(i) / frames;
        Pointer(K::Move, {start.x + (finger.x - start.x) * t, start.y + (finger.y - start.y) * t});
        Run(1.0f / 60);
    }
    Pointer(K::Up, finger);
    Run(0.5f);
    EXPECT_EQ(g->panel().Cell(0, 0).curType(), BlockType::normal);
    EXPECT_EQ(g->panel().Cell(1, 0).curType(), BlockType::normal);
    EXPECT_EQ(g->panel().Cell(0, 1).curType(), BlockType::normal);
    EXPECT_EQ(Kestro::app().Get<UserDataMgr>().BlockRotate(), 0);
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

// The level bar's boxes open with the animation package's gift box, played at double speed.
TEST_F(GameScreenTest, ALevelBoxOpensWithTheGiftBoxAnimation) {
    ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/Anim"), nullptr);
    StartNormal(kEmpty, {9, 9, 9, -1});
    auto* gift = game()->levelBar()->bar()->GetChildAs<kb::ui::GComponent>("gift1");
    ASSERT_NE(gift, nullptr);
    const int before = gift->numChildren();
    game()->levelBar()->OpenBox(1, kb::RewardInfo::New(kb::ItemType::Star, 2));
    ASSERT_EQ(gift->numChildren(), before + 1);
    auto* anim = gift->GetChildAt(gift->numChildren() - 1)->As<kb::ui::UISkeletalAnim>();
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->AnimationNames().empty());
    EXPECT_FALSE(gift->GetChild("bg0")->visible());
    Run(1.0f); // 1.8 s of animation at double speed
    EXPECT_EQ(gift->numChildren(), before);
    EXPECT_TRUE(gift->GetChild("bg0")->visible());
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

// The longest shapes stay inside the holder's frame and clear of its badge, lying or standing.
TEST_F(GameScreenTest, ABarOfFiveFitsInsideTheHolderFrame) {
    for (int bar : {7, 8}) {
        StartNormal(kEmpty, {101, 101, 101, bar});
        auto shape = game()->holder().GetBlockShape();
        ASSERT_NE(shape, nullptr);
        Run(0.6f); // the creation growth
        kb::ui::GObject* h = game()->holder().view();
        const kb::ui::Vec2 a = h->LocalToGlobal({0, 0}), b = h->LocalToGlobal({h->width(), h->height()});
        const float half = 48.0f * shape->blockScaleDt();
        const float frame = 12.0f, badge = 34.0f;
        for (int i = 0; i < shape->CellCount(); ++i) {
            kb::Vec2 c = shape->CellScreenCenter(i);
            EXPECT_GE(c.x - half, a.x + frame) << bar << " cell " << i;
            EXPECT_LE(c.x + half, b.x - frame) << bar << " cell " << i;
            EXPECT_GE(c.y - half, a.y + frame) << bar << " cell " << i;
            EXPECT_LE(c.y + half, b.y - badge) << bar << " cell " << i;
        }
        game()->Close();
        Run(0.5f);
    }
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

kb::ui::GObject* PointsText(kb::GameWindow& g) {
    return g.board()->view()->GetChild("points");
}

TEST_F(GameScreenTest, ClearedLinesShowTheirPointsAndLandedCellsBounce) {
    std::vector<std::string> rows = kEmpty;
    rows[9] = "..########";
    StartNormal(rows, {1, 101, 101, -1});
    auto* g = game();
    // A single lands without clearing: its cell bumps and comes back to rest; no points text.
    auto single = SlotShape(1);
    auto* v = single->view();
    const kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    using K = kb::engine::PointerEvent::Kind;
    Pointer(K::Down, start);
    Pointer(K::Move, {start.x, start.y - 20});
    Run(0.2f);
    kb::Vec2 c = single->CellScreenCenter(0);
    kb::Vec2 target = g->board()->CellCenter({5, 5});
    const kb::ui::Vec2 to{start.x + (target.x - c.x), start.y - 20 + (target.y - c.y)};
    Pointer(K::Move, to);
    Run(1.0f / 60);
    Pointer(K::Up, to);
    Run(2.0f / 60);
    ASSERT_EQ(g->panel().Cell(5, 5).curType(), BlockType::normal);
    EXPECT_GT(g->board()->CellView(5, 5).picture()->scaleX(), 1.01f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(g->board()->CellView(5, 5).picture()->scaleX(), 1);
    EXPECT_EQ(PointsText(*g), nullptr);

    // The bar completes row 9: its points rise over the row, then go.
    DragToCell(*SlotShape(0), 0, 9);
    kb::ui::GObject* points = PointsText(*g);
    ASSERT_NE(points, nullptr);
    EXPECT_GT(g->panel().LastPoints(), 10);
    EXPECT_EQ(points->text(), "+" + std::to_string(g->panel().LastPoints()));
    Run(0.3f);
    EXPECT_EQ(PointsText(*g), nullptr);
}

} // namespace
} // namespace kbtest
