// The bots play the game's own turn: on random seeded games every move the bot makes gives the same
// board, waiting shapes and points on the live board panel the game screen plays on, and the bots'
// bit-mask landing (their look-ahead) predicts the turn function's board and lines.
#include <filesystem>

#include <gtest/gtest.h>

#include "Report.h"
#include "defs/App.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/GamePanel.h"
#include "util/LogUtil.h"

namespace {

using namespace kb::balance;

TEST(TurnAgreement, TheBotsMovesGiveTheSameGameOnTheLiveBoard) {
    Kestro::LogUtil::SetQuiet(true);
    std::string error;
    ASSERT_TRUE(LoadTables(std::filesystem::path(KB_SOURCE_DIR) / "assets/config", &error)) << error;
    Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Normal);
    const Catalogue cat(kb::GameType::Normal);
    int moves = 0;
    for (uint64_t g = 0; g < 30; ++g) {
        SimOptions opt;
        opt.strategy = g % 3 == 0 ? Strategy::Random : Strategy::Greedy;
        Game game(cat, opt, GameSeed(99, g));
        // The live board starts from the bot's first draw and takes the bot's later draws.
        kb::GamePanel::Rows rows(10, std::vector<kb::BlockInfo>(10));
        std::array<kb::BlockCreater, 3> slots;
        kb::BlockTemp holder;
        kb::GamePanel panel;
        std::vector<int> pending;
        panel.SetDraw([&pending] {
            const int id = pending.empty() ? -1 : pending.front();
            if (!pending.empty())
                pending.erase(pending.begin());
            return id;
        });
        const kb::GameState first = game.TurnState();
        panel.InitGame({&slots[0], &slots[1], &slots[2]}, &holder, rows,
                       {first.places[0], first.places[1], first.places[2], -1});
        for (int step = 0; step < 400; ++step) {
            const auto m = game.Choose();
            if (!m)
                break;
            // The bit-mask prediction of a placement.
            Board predicted;
            int clearedMask = 0, linesMask = 0;
            if (!m->park) {
                const ShapeMask& s = cat.Shapes()[static_cast<size_t>(
                    game.State().places[static_cast<size_t>(m->placement.slot)])];
                predicted = Land(game.State().board, s, m->placement.anchor.x + s.minX,
                                 m->placement.anchor.y + s.minY, clearedMask, linesMask);
            }
            int lines = 0;
            const int points = game.Apply(*m, &lines);
            const kb::GameState after = game.TurnState();
            // What the bot drew for a refill, the live board draws too.
            pending.assign(after.places.begin(), after.places.begin() + 3);
            const kb::TurnResult live = m->park ? panel.Park(m->placement.slot) : panel.Apply(m->placement);
            ASSERT_TRUE(live) << "game " << g << " step " << step;
            ++moves;
            EXPECT_EQ(live.points, points) << "game " << g << " step " << step;
            EXPECT_EQ(panel.State().board.Free(), after.board.Free()) << "game " << g << " step " << step;
            EXPECT_EQ(panel.State().places, after.places) << "game " << g << " step " << step;
            if (!m->park) {
                EXPECT_EQ(predicted, game.State().board) << "game " << g << " step " << step;
                EXPECT_EQ(linesMask, lines) << "game " << g << " step " << step;
                EXPECT_EQ(clearedMask, live.board.clearPoints) << "game " << g << " step " << step;
            }
        }
    }
    EXPECT_GT(moves, 1500);
    Kestro::app().Forget<kb::BlockFactory>();
}

} // namespace
