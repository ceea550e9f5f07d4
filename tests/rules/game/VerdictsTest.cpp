// The board verdicts over board pictures: fit, turns, the holder hint and game over.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "rules/game/Verdicts.h"

namespace {

using kb::BlockShapeInfo;
using kb::BoardCells;
using kb::CellPos;
using kb::JudgeRules;
using kb::Placement;
using kb::Waiting;

// A small catalogue of its own: the verdicts need records and a lookup, nothing else.
struct Catalogue {
    // Verdicts hand back pointers to these records, and the tests compare them with cat[id]. A
    // std::map keeps its nodes in place, so adding a record doesn't move the ones already there.
    std::map<int, BlockShapeInfo> records;
    Catalogue() {
        Add(101, "0:0", 101);
        Add(3, "0:0,1:0,2:0", 4); // bar of three, lying
        Add(4, "0:0,0:1,0:2", 3); // standing
        Add(9, "0:0,1:0,0:1,1:1", 9);
        Add(11, "0:0,0:1,1:1", 12); // corner: four turns
        Add(12, "0:0,1:0,0:1", 13);
        Add(13, "0:0,1:0,1:1", 14);
        Add(14, "0:0,1:-1,1:0", 11);
        Add(30, "0:0,1:0,2:0,3:0", 31); // a cycle that never comes back to 30
        Add(31, "0:0,1:0,2:0", 32);
        Add(32, "0:0,0:1,0:2,0:3", 31);
        Add(40, "0:0,1:0,2:0,3:0", 99); // turns into a record the catalogue lacks
    }
    // The rotate argument is the id of the record one turn further on. A record that names itself,
    // such as 101 or 9, looks the same after a turn.
    void Add(int id, const char* shape, int rotate) {
        BlockShapeInfo& r = records[id];
        r.id = id;
        r.shape = shape;
        r.block_rotate = rotate;
    }
    // An unknown id gives nullptr, not a new record as the map's own operator[] would. The walk
    // from 40 to the absent 99 depends on this.
    const BlockShapeInfo* operator[](int id) const {
        auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    // The lambda holds a pointer to this catalogue, so the lookup may be used only while the
    // catalogue is alive.
    kb::ShapeLookup Lookup() const {
        return [this](int id) { return (*this)[id]; };
    }
};

// Boards: '.' free, '#' filled.
const std::vector<std::string_view> kFull(10, "##########");
// Only a standing gap of three in column 0.
const std::vector<std::string_view> kStandingGap = {".#########", ".#########", ".#########", "##########",
                                                    "##########", "##########", "##########", "##########",
                                                    "##########", "##########"};
// A corner-shaped gap that only the corner turned twice (13: 0:0,1:0,1:1) covers.
const std::vector<std::string_view> kCornerGap = {"..########", "#.########", "##########", "##########",
                                                  "##########", "##########", "##########", "##########",
                                                  "##########", "##########"};
// A standing gap of four in column 9 (only 32 of the open cycle fits).
const std::vector<std::string_view> kTallGap = {"#########.", "#########.", "#########.", "#########.",
                                                "##########", "##########", "##########", "##########",
                                                "##########", "##########"};

TEST(Verdicts, APictureReadsFreeAndFilledCellsAndFitsFollowTheScanOrder) {
    Catalogue cat;
    BoardCells b = BoardCells::Picture(kStandingGap);
    EXPECT_EQ(b.FreeCount(), 3);
    // Positions are column first, then row: (0, 2) is the lowest cell of the gap, and (0, 3) is
    // already filled.
    EXPECT_TRUE(b.Free(0, 2));
    EXPECT_FALSE(b.Free(0, 3));
    EXPECT_FALSE(b.Free(-1, 0)); // off the board is never free
    EXPECT_FALSE(b.Free(0, 10));
    EXPECT_TRUE(kb::Fits(b, *cat[4]));
    EXPECT_FALSE(kb::Fits(b, *cat[3]));
    EXPECT_EQ(kb::FitAnchors(b, *cat[101]), (std::vector<CellPos>{{0, 0}, {0, 1}, {0, 2}}));
    // The last argument caps the search: three anchors exist, two are returned.
    EXPECT_EQ(kb::FitAnchors(b, *cat[101], 2).size(), 2u);

    // Offsets to the left or above the anchor count too; past the edge is not a fit.
    BoardCells empty;
    auto anchors = kb::FitAnchors(empty, *cat[14]);
    EXPECT_EQ(anchors.front(), (CellPos{0, 1})); // 1:-1 needs a row above
    // The shape reaches one column right and one row up, so the anchor can stand in columns 0 to 8
    // and rows 1 to 9: 9 * 9 = 81.
    EXPECT_EQ(anchors.size(), 81u);
    // From column 8 the bar would cover columns 8, 9 and 10, and the board ends at 9. From column
    // 7 it just fits, even in the last row.
    EXPECT_FALSE(kb::FitsAt(empty, cat[3]->shapePosList(), {8, 0}));
    EXPECT_TRUE(kb::FitsAt(empty, cat[3]->shapePosList(), {7, 9}));
}

TEST(Verdicts, TurnCyclesEndOnTheirStartOnARepeatOrOnAMissingRecord) {
    Catalogue cat;
    auto ids = [](const std::vector<const BlockShapeInfo*>& cycle) {
        std::vector<int> out;
        for (auto* r : cycle)
            out.push_back(r->id);
        return out;
    };
    EXPECT_EQ(ids(kb::TurnCycle(*cat[11], cat.Lookup())), (std::vector<int>{11, 12, 13, 14}));
    // The cycle is listed from the record asked about, so the index in the list is the number of
    // turns from that record.
    EXPECT_EQ(ids(kb::TurnCycle(*cat[13], cat.Lookup())), (std::vector<int>{13, 14, 11, 12}));
    EXPECT_EQ(ids(kb::TurnCycle(*cat[9], cat.Lookup())), (std::vector<int>{9}));
    // 32 turns into 31, which was already visited. Waiting for the start record 30 to come round
    // would never end.
    EXPECT_EQ(ids(kb::TurnCycle(*cat[30], cat.Lookup())), (std::vector<int>{30, 31, 32}));
    EXPECT_EQ(ids(kb::TurnCycle(*cat[40], cat.Lookup())), (std::vector<int>{40}));
    // An empty lookup can't be called, so the walk has to end at the start record without trying
    // it.
    EXPECT_EQ(ids(kb::TurnCycle(*cat[40], {})), (std::vector<int>{40}));
    EXPECT_EQ(kb::Turned(*cat[11], 2, cat.Lookup()), cat[13]);
    // Four records allow 0 to 3 turns. A fourth turn isn't wrapped round to the start, and a
    // negative count is refused too.
    EXPECT_EQ(kb::Turned(*cat[11], 4, cat.Lookup()), nullptr);
    EXPECT_EQ(kb::Turned(*cat[11], -1, cat.Lookup()), nullptr);
}

TEST(Verdicts, GameOverHintAndTurnsOverBoardsSlotsRotateModeAndHolder) {
    Catalogue cat;
    constexpr int E = 0; // an empty place
    const struct {
        const char* name;
        const std::vector<std::string_view>* board;
        // A shorter list in a case leaves the remaining entries at 0, which is E, so {3, 9, 101}
        // means an empty holder. This works because no record has id 0.
        std::array<int, 4> places; // slots 0..2, holder; E empty
        bool rotate;
        bool stuck;
        // -1 means no hint. A free holder helps only when a single piece is left in the slots: {E,
        // 9, E} gives hint 1 and isn't stuck, while {3, E, 9} on the same full board is stuck.
        int hintSlot;
        // Set when a piece that doesn't fit as it lies would fit after turning. That also keeps
        // the game from being stuck: on kCornerGap, 11 becomes 12 and then 13, which covers (0,0),
        // (1,0) and (1,1).
        bool turnHelps;
    } cases[] = {
        {"three greyed slots, free holder", &kFull, {3, 9, 101}, false, true, -1, false},
        {"one greyed slot left, free holder: park it", &kFull, {E, 9, E}, false, false, 1, false},
        {"one greyed slot left, holder fits", &kStandingGap, {E, 9, E, 101}, false, false, -1, false},
        {"one greyed slot left, holder greyed", &kStandingGap, {E, 9, E, 3}, false, true, -1, false},
        {"greyed slots, holder fits", &kStandingGap, {3, 9, 3, 4}, false, false, -1, false},
        {"a slot fits", &kStandingGap, {3, 4, 9}, false, false, -1, false},
        {"two greyed slots and an empty one", &kFull, {3, E, 9}, false, true, -1, false},
        {"lying bar, a standing gap, rotate on", &kStandingGap, {3, 9, 9}, true, false, -1, true},
        {"lying bar, a standing gap, rotate off", &kStandingGap, {3, 9, 9}, false, true, -1, false},
        {"corner turned twice fits, rotate on", &kCornerGap, {11, 9, 3}, true, false, -1, true},
        {"the turn is in the holder", &kCornerGap, {9, 3, 9, 12}, true, false, -1, true},
        {"no turn fits", &kCornerGap, {9, 3, 4}, true, true, -1, false},
        {"open cycle: a later record fits", &kTallGap, {30, 9, 9}, true, false, -1, true},
        {"open cycle: nothing fits, the walk ends", &kFull, {30, 9, 9}, true, true, -1, false},
        {"missing record in the cycle", &kFull, {40, 9, 9}, true, true, -1, false},
        {"nothing waits at all", &kFull, {E, E, E}, true, true, -1, false},
    };
    for (const auto& c : cases) {
        Waiting w;
        for (size_t i = 0; i < 4; ++i)
            w.places[i] = c.places[i] == E ? nullptr : cat[c.places[i]];
        // The second rule is the tutorial switch. It stays off for this whole table and is turned
        // on in the next test.
        auto v = kb::Judge(BoardCells::Picture(*c.board), w, JudgeRules{c.rotate, false}, cat.Lookup());
        EXPECT_EQ(v.stuck, c.stuck) << c.name;
        EXPECT_EQ(v.hintSlot, c.hintSlot) << c.name;
        // There is one flag per place, holder included. The table only says whether some place
        // gains from a turn, not which one.
        const bool turn =
            std::find(v.fitsAfterTurn.begin(), v.fitsAfterTurn.end(), true) != v.fitsAfterTurn.end();
        EXPECT_EQ(turn, c.turnHelps) << c.name;
    }
}

TEST(Verdicts, TheTutorialGreysNothingSoItNeverEndsAndShowsNoHint) {
    Catalogue cat;
    Waiting w;
    w.places = {cat[3], nullptr, nullptr, nullptr};
    auto v = kb::Judge(BoardCells::Picture(kFull), w, JudgeRules{false, true}, cat.Lookup());
    EXPECT_FALSE(v.stuck);
    EXPECT_EQ(v.hintSlot, -1);
    // The board is full, yet the piece counts as fitting: under the tutorial rule the flag doesn't
    // follow from the cells.
    EXPECT_TRUE(v.fits[0]);
    EXPECT_EQ(v.greySlots, 0);
    // Only slots 1 and 2 are counted; the empty holder is not a slot.
    EXPECT_EQ(v.emptySlots, 2);
}

TEST(Verdicts, LegalPlacementsListEveryPlaceOrientationAndAnchor) {
    Catalogue cat;
    BoardCells b = BoardCells::Picture(kCornerGap);
    std::array<const BlockShapeInfo*, 4> places{cat[11], cat[101], nullptr, cat[9]};
    // A placement is the place, the anchor and the number of turns. Without turns the corner 11
    // needs the filled cell (0,1) and the square needs four free cells, so only the single cell in
    // place 1 fits, once on each free cell.
    EXPECT_EQ(kb::LegalPlacements(b, places, false, cat.Lookup()),
              (std::vector<Placement>{{1, {0, 0}, 0}, {1, {1, 0}, 0}, {1, {1, 1}, 0}}));
    auto turned = kb::LegalPlacements(b, places, true, cat.Lookup());
    // Turning adds one placement to the three above: 11 turned twice at (0,0). Records 101 and 9
    // turn into themselves and must not be listed again for each turn.
    ASSERT_EQ(turned.size(), 4u);
    // Places are walked in order, so the corner's entry comes ahead of those of place 1.
    EXPECT_EQ(turned[0], (Placement{0, {0, 0}, 2}));
}

} // namespace
