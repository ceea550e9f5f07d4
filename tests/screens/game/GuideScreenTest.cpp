// The whole tutorial on the screen: every step followed by dragging the shape the hand shows to where it
// points, ending in a fresh Normal game.
#include <gtest/gtest.h>

#include "GameUiFixture.h"
#include "defs/App.h"
#include "platform/ui/Controller.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/BlockGuideMgr.h"
#include "rules/player/UserDataMgr.h"

namespace kbtest {
namespace {

using kb::BlockGameMgr;
using kb::BlockType;
using kb::UserDataMgr;

class GuideScreenTest : public GameUiTest {
protected:
    std::shared_ptr<kb::GuideInfo> Current() {
        auto step = Kestro::app().Get<BlockGameMgr>().CurrendGuide;
        if (!step)
            return nullptr;
        for (auto& g : Kestro::app().Get<kb::BlockGuideMgr>().GuideInfos)
            if (g->id() == step->id)
                return g;
        return nullptr;
    }
    std::shared_ptr<kb::UIBlockShape> Waiting(int sid) {
        for (int i = 0; i < 3; ++i)
            if (auto s = SlotShape(i); s && s->info().id == sid)
                return s;
        if (auto s = game()->holder().GetBlockShape(); s && s->info().id == sid)
            return s;
        return nullptr;
    }
    std::string GuideText() { return game()->uiPanel->GetChildByPath("guideGorup.txtInfo")->text(); }
};

TEST_F(GuideScreenTest, EveryStepFollowedByItsHintEndsInAFreshNormalGame) {
    ASSERT_FALSE(Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide);
    // As start-up does for a player who has not finished the tutorial.
    Kestro::app().Get<BlockGameMgr>().SetgameType(kb::GameType::Guide);
    Kestro::app().Get<BlockGameMgr>().StartGame();
    Run(0.5f);
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->uiPanel->GetController("GuideMode")->selectedIndex(), 1);
    const size_t steps = Kestro::app().Get<kb::BlockGuideMgr>().GuideInfos.size();
    ASSERT_GE(steps, 4u);

    std::vector<int> seen;
    for (int guard = 0; guard < 40 && !Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide; ++guard) {
        auto guide = Current();
        ASSERT_NE(guide, nullptr);
        if (seen.empty() || seen.back() != guide->id())
            seen.push_back(guide->id());
        const int index = game()->answerIndex() - 1;
        ASSERT_GE(index, 0);
        ASSERT_LT(static_cast<size_t>(index), guide->answer.size());
        ASSERT_TRUE(game()->handShown()) << "step " << guide->id();
        const kb::Answer a = guide->answer[static_cast<size_t>(index)];
        auto shape = Waiting(a.sid);
        ASSERT_NE(shape, nullptr) << "step " << guide->id() << " shape " << a.sid;

        // A drop somewhere else is refused and the same hint comes back.
        if (guard == 0) {
            Run(0.8f); // the hand half way
            Shot("game-tutorial");
            DragToCell(*shape, 0, 0);
            EXPECT_EQ(game()->answerIndex() - 1, index);
            EXPECT_EQ(Waiting(a.sid), shape);
            EXPECT_TRUE(game()->handShown());
        }
        const bool last = static_cast<size_t>(index) + 1 == guide->answer.size();
        if (a.x < 0) {
            // The hand ends on the holder itself, as a board hint ends on its cells.
            kb::ui::GObject* holder = game()->holder().view();
            const kb::ui::Vec2 h = holder->LocalToGlobal({holder->width() / 2, holder->height() / 2});
            const kb::ui::Vec2 end = game()->handTarget();
            EXPECT_NEAR(end.x, h.x, 2.0f);
            EXPECT_NEAR(end.y, h.y, 2.0f);
            DragToHolder(*shape);
        } else {
            // Near the answer is enough: within half a cell of it.
            DragToCell(*shape, a.y, a.x, 0, 0.45f, -0.45f);
        }
        if (last) {
            EXPECT_EQ(GuideText(), "Well done!") << "step " << guide->id();
            EXPECT_FALSE(game()->handShown());
            // During the step's pause a dropped shape must not finish the step once more.
            if (a.x < 0 && game()->holder().GetBlockShape()) {
                DragToHolder(*game()->holder().GetBlockShape());
            }
            Run(guide->delayTime() + 0.3f);
        }
    }
    ASSERT_TRUE(Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide);
    EXPECT_EQ(seen.size(), steps);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], Kestro::app().Get<kb::BlockGuideMgr>().GuideInfos[i]->id());
    EXPECT_EQ(Kestro::app().Get<kb::BlockGuideMgr>().GuideFinishList.size(), steps);

    // The closing hint alone (the bubble's "well done" gone), then a fresh Normal game on the normal
    // layout, its shapes drawn from the endless catalogue.
    EXPECT_TRUE(game()->uiPanel->GetChildByPath("guideGorup.guideHint")->visible());
    EXPECT_FALSE(game()->uiPanel->GetChildByPath("guideGorup.txtInfo")->visible());
    EXPECT_EQ(Kestro::app().Get<kb::BlockFactory>().GetGameType(), kb::GameType::Normal);
    Run(2.0f + 1.5f + 0.5f);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().gameType(), kb::GameType::Normal);
    EXPECT_EQ(game()->uiPanel->GetController("GuideMode")->selectedIndex(), 0);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(game()->panel().Cell(x, y).curType(), BlockType::empty);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(SlotShape(i), nullptr);
    EXPECT_EQ(game()->panel().PuzzleMode(), -1);
    EXPECT_FALSE(game()->panel().GuideMode());
}

} // namespace
} // namespace kbtest

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/ui/Text.h"

namespace kbtest {
namespace {

// Every language's tutorial texts fit the speech bubble (longer ones shrink, still legible), and the
// bubble leaves the best score above it uncovered.
TEST_F(GuideScreenTest, TutorialTextsFitTheBubbleInEveryLanguage) {
    Kestro::app().Get<BlockGameMgr>().SetgameType(kb::GameType::Guide);
    Kestro::app().Get<BlockGameMgr>().StartGame();
    Run(0.5f);
    ASSERT_NE(game(), nullptr);
    auto* frame = game()->uiPanel;
    auto* field = frame->guideTxtInfo->As<kb::ui::GTextField>();
    ASSERT_NE(field, nullptr);
    kb::ui::GObject* bubble = frame->guideGorup->GetChild("bubble");
    const float bubbleTop = bubble->LocalToGlobal({0, 0}).y;
    kb::ui::GObject* best = frame->txtHighScore;
    EXPECT_GE(bubbleTop, best->LocalToGlobal({0, best->height()}).y);
    EXPECT_LE(bubble->LocalToGlobal({0, bubble->height()}).y, frame->gamePanel->LocalToGlobal({0, 20}).y);

    int checked = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(std::getenv("KB_SOURCE_DIR")) + "/assets/lang")) {
        if (file.path().filename() == "languages.json")
            continue;
        std::ifstream in(file.path());
        auto texts = nlohmann::json::parse(in, nullptr, true, true);
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (it.key().rfind("LB_GUIDE_", 0) != 0 || !it->is_string())
                continue;
            field->SetText(it->get<std::string>());
            const auto& layout = field->layout();
            EXPECT_LE(layout.height, field->height() + 0.5f) << file.path().filename() << " " << it.key();
            EXPECT_LE(layout.width, field->width() + 0.5f) << file.path().filename() << " " << it.key();
            EXPECT_GE(field->shownFontSize(), 30) << file.path().filename() << " " << it.key();
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
}

} // namespace
} // namespace kbtest
