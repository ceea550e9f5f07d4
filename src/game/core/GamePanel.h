#pragma once
// The board rules of UIGamePanel as a windowless 10 x 10 model: fit test, drag preview, line
// preview, placement, clearing with ban cells, refilling the slots, greying and magnet compaction.
// The cells refer to BlockInfo records owned by the caller's game data, so every change here is a
// change of the game data. The game screen supplies the geometry and views; headless, a grid
// geometry and do-nothing views serve.
#include <any>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "defs/GameTypes.h"
#include "game/core/BlockShape.h"
#include "game/core/BoardGeometry.h"
#include "game/core/ComBlock.h"
#include "game/core/Verdicts.h"

namespace kb {

enum class ActionType : int {
    SyncData = 0,
    CheckResult = 1,
    ShowHint = 2,
    BlockDrop = 3,
    BlockBegin = 4,
    BlockCancel = 5
};

// The events of a shape (UIBlockShape's actions).
enum class BlockAction : int { Create = 0, Begin = 1, Move = 2, Rotate = 3, End = 4 };

// What the board shows and plays beyond its cells; the game screen implements it.
class IGamePanelView {
public:
    virtual ~IGamePanelView() = default;
    virtual void PlaySound(std::string_view /*name*/) {}
    // The banner for several lines at once; onFinish may be empty.
    virtual void ShowCombo(int /*lines*/, const std::function<void()>& /*onFinish*/) {}
    // A short "+points" at the cleared lines (`at`: the cell at their centre).
    virtual void ShowPoints(int /*points*/, CellPos /*at*/) {}
};

class GamePanel {
public:
    static constexpr int kSize = 10;
    // The argument: nothing, the dropped shape's value (int) or the shape (BlockShape*).
    using GameActionFn = std::function<void(ActionType, const std::any&)>;
    // Spends a rotate item: (amount, source). Wired to the player profile.
    using RotateSpender = std::function<void(int, std::string_view)>;
    using Rows = std::vector<std::vector<BlockInfo>>;
    struct Line {
        int x = -1; // (x, -1) a column
        int y = -1; // (-1, y) a row
        bool operator==(const Line&) const = default;
    };
    struct MagnetMove {
        CellPos from;
        CellPos to;
        bool operator==(const MagnetMove&) const = default;
    };

    GamePanel();
    // The cells point into the panel's own spare records: a copy would point into the original.
    GamePanel(const GamePanel&) = delete;
    GamePanel& operator=(const GamePanel&) = delete;

    void SetGeometry(const IBoardGeometry* geometry) { geometry_ = geometry; }
    void SetView(IGamePanelView* view) { view_ = view; }
    void SetRotateSpender(RotateSpender spender) { spendRotate_ = std::move(spender); }

    void InitGame(std::array<IBlockHolder*, 3> creaters, IBlockTemp* blockTemp, Rows& panelList,
                  const std::vector<int>& puzzlePrepareList, GameActionFn gameAction, int puzzleMode = -1);
    void ResetGame(Rows& panelList, const std::vector<int>& puzzlePrepareList);
    void CheckPrepare(const std::vector<int>& savedList);

    ComBlock* GetPuzzleItem(int x, int y);
    const ComBlock* GetPuzzleItem(int x, int y) const;

    bool CheckShapeCanPut(const BlockShapeInfo& info, bool needShowHint);
    void RemoveHighlight();
    bool hasBlockHighlight() const;

    void CheckHint();
    void CheckCrossCanRemoved(
        ComBlock& center,
        const std::function<void(std::vector<ComBlock*>&, std::vector<ComBlock*>&)>& onCheckFinish);
    void HighlightAction(const std::vector<ComBlock*>& list);
    void RemoveLine(const std::vector<ComBlock*>& line);
    int CheckPuzzleRemove();
    int ShowLineRemoveEff(const std::vector<Line>& removeLine);
    void ShowCombo(int cnt, const std::function<void()>& onFinish);
    void CheckBlocksCanPut();

    bool OnBlockTouch(BlockAction action, const BlockShapePtr& shape);
    void OnBlockCreate(BlockShape& shape);
    void OnBlockRotate(BlockShape& shape);
    void OnBlockBegin(const BlockShapePtr& shape);
    void OnBlockMove(const BlockShapePtr& shape);
    bool OnDropBlock(const BlockShapePtr& shape);

    // The board and the waiting shapes as the verdicts read them.
    BoardCells Snapshot() const;
    Waiting WaitingShapes() const;
    // The shape in a place (0..2 a slot, kHolderPlace the holder), also while it is being dragged.
    BlockShapePtr ShapeIn(int place) const;
    int PlaceOf(const BlockShape& shape) const;
    // Game over, the holder hint and what fits, judged over the catalogue of the current mode.
    Verdict Judge() const;

    // Places a waiting shape as the drop of a drag would: the cells are filled, full lines cleared,
    // the slots refilled and the owner told. Refused (false, nothing changed) when the shape is not
    // there, the orientation is not in its cycle or the cells are not free.
    bool Apply(const Placement& placement);
    // Parks the shape of a slot in the free holder, as a drop over the holder would.
    bool Park(int slot);
    // The placement the current drag preview shows, if it covers the whole shape.
    std::optional<Placement> PreviewPlacement(const BlockShape& shape) const;
    // Points of the last placement (cleared cells plus, in endless games, the shape's value).
    int LastPoints() const { return lastPoints_; }
    // The cell at the centre of the lines the last clear removed.
    CellPos LastClearCentre() const { return lastClearCentre_; }

    // Magnet: the column moves (computed on the current board), and applying them.
    std::vector<MagnetMove> MagnetMoves() const;
    void ApplyMagnetMove(const MagnetMove& move);
    void ApplyMagnet();

    int PuzzleMode() const { return puzzleMode_; }
    void SetPuzzleMode(int mode) { puzzleMode_ = mode; }
    bool GuideMode() const { return guideMode_; }
    void SetGuideMode(bool on) { guideMode_ = on; }
    bool IsRotateMode() const { return rotateMode_; }
    void SetIsRotateMode(bool on) { rotateMode_ = on; }

    ComBlock& Cell(int x, int y) { return cells_[static_cast<size_t>(x + kSize * y)]; }
    const ComBlock& Cell(int x, int y) const { return cells_[static_cast<size_t>(x + kSize * y)]; }
    std::array<ComBlock, 100>& Cells() { return cells_; }

private:
    void Action(ActionType type, const std::any& arg = {});
    void Sound(std::string_view name);
    void Grey(BlockShape& shape);
    void TakeOut(const BlockShape& shape, bool dispose);
    void ClearPreview();
    bool DropPreviewed(const BlockShapePtr& shape);

    std::array<ComBlock, 100> cells_{};
    // Cells the saved rows do not cover get records of their own, so the board is always whole.
    std::array<BlockInfo, 100> spare_{};
    std::array<IBlockHolder*, 3> creaters_{};
    IBlockTemp* blockTemp_ = nullptr;
    GameActionFn gameAction_;
    RotateSpender spendRotate_;
    const IBoardGeometry* geometry_ = nullptr;
    IGamePanelView* view_ = nullptr;
    int puzzleMode_ = -1;
    bool guideMode_ = false;
    bool rotateMode_ = false;
    int lastPoints_ = 0;
    CellPos lastClearCentre_;
};

} // namespace kb
