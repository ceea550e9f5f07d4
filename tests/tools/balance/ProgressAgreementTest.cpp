// The bot's progression model against the real profile: the same gains on the shipped level table give
// the same level, level window and stars.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "Progress.h"
#include "Report.h"
#include "defs/App.h"
#include "rules/player/PlayerTestEnv.h"

namespace {

class ProgressAgreementTest : public kbtest::PlayerEnv {};

TEST_F(ProgressAgreementTest, TheShippedLevelsPayAsTheProfilePays) {
    std::string error;
    ASSERT_TRUE(kb::balance::LoadTables(std::filesystem::path(KB_SOURCE_DIR) / "assets/config", &error))
        << error;
    kb::UserDataMgr& user = Kestro::app().Get<kb::UserDataMgr>();
    user.FixCurExp();
    const kb::balance::ProgressTables tables = kb::balance::ProgressTables::FromConfig();
    kb::balance::Progress model(tables);
    // Small gains, a gain of several levels at once, a gain exactly to a level's end.
    const std::vector<int> gains = {5, 17, 80, 1, 2500, 12, 9, 333, 40000, 7, 6, 1500, 3};
    for (int points : gains) {
        // The game screen's hand-over: a gain larger than the level's span goes in pieces.
        int left = points;
        if (left > user.MaxExp() - user.MinExp()) {
            while (left > 0) {
                const int step = std::min(left, user.MaxExp() - user.Exp());
                user.AddExp(step);
                left -= step;
            }
        } else {
            user.AddExp(left);
        }
        model.AddPoints(points);
        EXPECT_EQ(model.Level(), user.Level()) << points;
        EXPECT_EQ(model.Exp(), user.Exp()) << points;
        EXPECT_EQ(model.MinExp(), user.MinExp()) << points;
        EXPECT_EQ(model.MaxExp(), user.MaxExp()) << points;
        // The profile here opens no box, so its stars are every star paid.
        EXPECT_EQ(static_cast<float>(model.StarsEarned()), user.Star()) << points;
    }
    EXPECT_GT(model.Level(), 20);
}

} // namespace
