// Recorded turns: seeded random games (endless, and prepared boards with ban and target cells as
// puzzle levels have them) played placement by placement; after every move the board, the waiting
// shapes and the points are folded into one line. The recording was taken from the board code of
// an earlier release; the turn code of today must give the very same lines.
// KB_GOLDEN_WRITE=FILE writes the lines of the code under test instead of comparing them.
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "CoreFixture.h"
#include "defs/App.h"

using kb::BlockType;
using kb::Placement;
using kbtest::CoreFixture;

namespace {

uint64_t Fold(uint64_t h, int64_t v) {
    h ^= static_cast<uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0x100000001b3ull;
}

class GoldenTurnTest : public CoreFixture {
protected:
    std::string Line(int game, int step, char move, bool ok) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const kb::ComBlock& c = panel.Cell(x, y);
                h = Fold(h, static_cast<int>(c.curType()));
                h = Fold(h, c.LeftLife());
                h = Fold(h, c.Color());
                h = Fold(h, c.IsHighlight());
            }
        for (int p = 0; p < kb::kPlaceCount; ++p) {
            auto s = panel.ShapeIn(p);
            const bool here = s && (p == kb::kHolderPlace ? holder.HasShape() : slots[p].HasShape());
            h = Fold(h, here ? s->oriInfo().id : -1);
            h = Fold(h, here ? s->info().id : -1);
            h = Fold(h, here && s->IsEnable());
        }
        std::ostringstream o;
        o << game << ' ' << step << ' ' << move << ' ' << ok << ' ' << panel.LastPoints() << ' '
          << got.targets.size() << ' ' << std::hex << h;
        return o.str();
    }

    // One game: endless (mode -1) from an empty board, or a prepared board with ban cells and
    // targets and a fixed set of shapes (modes 1 and 2).
    void PlayGame(int game, int mode, std::vector<std::string>& out) {
        std::mt19937 rng(static_cast<uint32_t>(1000 + game));
        Kestro::Random::Seed(static_cast<uint64_t>(7000 + game));
        auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
        rows.assign(10, std::vector<kb::BlockInfo>(10));
        std::vector<int> prepare;
        const int ids[] = {101, 1, 3, 9, 11};
        if (mode != -1) {
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    if (roll(3) == 0) {
                        auto& r = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                        r.life = 1 + (roll(4) == 0 ? 1 + roll(2) : 0);
                        r.type = BlockType::normal;
                        if (roll(4) == 0)
                            r.icon = "flower";
                    }
            prepare = {ids[roll(5)], ids[roll(5)], ids[roll(5)], roll(2) ? ids[roll(5)] : -1};
        }
        int total = 0;
        Kestro::app().Get<kb::BlockFactory>().SetScoreSource([&total] { return total; });
        const bool rotate = game % 3 == 1;
        panel.SetIsRotateMode(rotate);
        Start(prepare, mode);
        out.push_back(Line(game, 0, 's', true));
        for (int step = 1; step <= 80; ++step) {
            std::array<const kb::BlockShapeInfo*, kb::kPlaceCount> unrotated{};
            for (int p = 0; p < kb::kPlaceCount; ++p)
                if (auto s = panel.ShapeIn(p);
                    s && (p == kb::kHolderPlace ? holder.HasShape() : slots[p].HasShape()))
                    unrotated[static_cast<size_t>(p)] = &s->oriInfo();
            const auto legal = kb::LegalPlacements(panel.Snapshot(), unrotated, rotate,
                                                   Kestro::app().Get<kb::BlockFactory>().Lookup());
            const int r = roll(20);
            char move = 'p';
            bool ok = false;
            if (r == 0 && mode == -1) {
                move = 'm';
                panel.ApplyMagnet();
                const int pts = panel.CheckPuzzleRemove();
                total += pts;
                ok = true;
            } else if (r <= 2 && !holder.HasShape()) {
                move = 'k';
                const int slot = roll(3);
                ok = static_cast<bool>(panel.Park(slot));
            } else if (r == 3 && !legal.empty()) {
                // A refused placement: a legal one moved onto a filled cell or past the edge.
                move = 'r';
                Placement bad = legal[static_cast<size_t>(roll(static_cast<int>(legal.size())))];
                bad.anchor.x += 10;
                ok = static_cast<bool>(panel.Apply(bad));
            } else {
                if (legal.empty())
                    break;
                const Placement p = legal[static_cast<size_t>(roll(static_cast<int>(legal.size())))];
                ok = static_cast<bool>(panel.Apply(p));
                if (ok)
                    total += panel.LastPoints();
            }
            out.push_back(Line(game, step, move, ok));
            bool any = false;
            for (int p = 0; p < kb::kPlaceCount; ++p)
                any = any || panel.ShapeIn(p);
            if (!any)
                break;
        }
        Kestro::app().Get<kb::BlockFactory>().SetScoreSource({});
    }
};

TEST_F(GoldenTurnTest, TodaysTurnsMatchTheRecordedOnes) {
    std::vector<std::string> lines;
    for (int game = 0; game < 90; ++game)
        PlayGame(game, game % 6 == 5 ? 2 : game % 6 == 4 ? 1 : -1, lines);
    ASSERT_GT(lines.size(), 2000u);
    if (const char* w = std::getenv("KB_GOLDEN_WRITE")) {
        std::ofstream f(w);
        for (const auto& l : lines)
            f << l << '\n';
        return;
    }
    std::ifstream f(std::string(KB_SOURCE_DIR) + "/tests/rules/game/data/turns.golden");
    ASSERT_TRUE(f) << "the recording is missing";
    std::string want;
    size_t i = 0;
    for (; std::getline(f, want); ++i) {
        ASSERT_LT(i, lines.size()) << "fewer moves than recorded";
        ASSERT_EQ(lines[i], want) << "move " << i << " differs (game step move ok points targets digest)";
    }
    EXPECT_EQ(i, lines.size()) << "more moves than recorded";
}

} // namespace
