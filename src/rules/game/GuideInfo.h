#pragma once
// One tutorial step built from its `guides` row: the prepared board, the waiting shapes and the exact
// placements the player is walked through. Also the windowless half of the step's hint: which answer
// comes next and where it points on the board, so the game screen only draws the hand.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "defs/GameTypes.h"
#include "proto/game_config.pb.h"
#include "rules/game/BlockShape.h"
#include "rules/game/BoardGeometry.h"
#include "rules/game/GamePanel.h"

namespace kb {

// One expected placement. Mind the order: `x` is the board ROW of the shape's anchor (or -1: park the
// shape in the holder) and `y` its COLUMN, so the cell of offset (dx, dy) lies at column y + dx,
// row x + dy.
struct Answer {
    int sid = 0;
    int x = 0;
    int y = 0;
    bool operator==(const Answer&) const = default;
};

// Where one answer sends the player.
struct GuideHint {
    IBlockHolder* from = nullptr; // the slot or the holder with the answer's shape
    BlockShapePtr shape;
    bool toHolder = false;
    // The highlighted cells in the shape's cell order; the hand points at the first.
    std::vector<CellPos> cells;
    CellPos Target() const { return cells.empty() ? CellPos{} : cells.front(); }
};

class GuideInfo {
public:
    explicit GuideInfo(kestro::GameConfigGuide row);

    kestro::GameConfigGuide cfg;
    // Rows top to bottom, each ten cells from the left; the step's game plays on these very records.
    GamePanel::Rows board;
    std::vector<int> shapes; // [slot 0, slot 1, slot 2, holder]
    std::vector<Answer> answer;

    int id() const { return cfg.id(); }
    const std::string& txtInfo() const { return cfg.txtinfo(); }
    bool hasMask() const { return cfg.hasmask(); }
    float delayTime() const { return cfg.delaytime(); }

    // Parses board, shapes and answer again from the row, undoing what playing the step changed.
    void Reset();

    // The answer the hint shows now, advancing `answerIndex` past it. After a refused drop
    // (`showNext` false) the index first steps back (never below the first answer), so the same answer
    // is shown again. nullptr: the step has no answer left, which completes it.
    const Answer* NextAnswer(int& answerIndex, bool showNext) const;

    // Faulty texts are logged and read as far as they go: a short board or a bad digit leaves empty
    // cells, unreadable shapes or answers give an empty list.
    static GamePanel::Rows ParseBoard(std::string_view text, int guideId = 0);
    static std::vector<int> ParseShapes(std::string_view text, int guideId = 0);
    static std::vector<Answer> ParseAnswer(std::string_view text, int guideId = 0);
};

// Works out an answer on the board: finds its shape among the waiting ones (the three slots, then the
// holder), and for a board answer checks that every cell it covers is empty and highlights exactly
// those cells, which is what lets the board accept the shape there and nowhere else. nullopt when the
// shape is not waiting or a cell is taken or off the board: the step ends there. Any earlier highlight
// is switched off first, so a holder answer leaves the board without highlight.
std::optional<GuideHint> ShowGuideAnswer(GamePanel& panel, const std::array<IBlockHolder*, 4>& places,
                                         const Answer& answer);

} // namespace kb
