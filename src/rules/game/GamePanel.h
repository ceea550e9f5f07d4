#pragma once
// The live board of a game screen: the hundred cells over the saved records, the three slots and the
// holder with their shape views, the drag preview and the line preview. A move is played by the turn
// function (Turn.h) on the state read off the cells and places; the panel then writes the new state
// back into the records (so every change is a change of the game data), makes the refilled shapes,
// greys what fits nowhere and plays the effects. It decides nothing itself and tells nobody: the game
// session calls it and reads the returned TurnResult. Headless, a grid geometry and do-nothing views
// serve.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "defs/GameTypes.h"
#include "rules/game/BlockShape.h"
#include "rules/game/Board.h"
#include "rules/game/BoardGeometry.h"
#include "rules/game/ComBlock.h"
#include "rules/game/Turn.h"
#include "rules/game/Verdicts.h"

namespace kb {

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
    // Spends a rotate item: (amount, source). Wired to the player profile.
    using RotateSpender = std::function<void(int, std::string_view)>;
    using Rows = std::vector<std::vector<BlockInfo>>;
    using Line = BoardLine;
    using MagnetMove = kb::MagnetMove;

    GamePanel();
    // The cells point into the panel's own spare records: a copy would point into the original.
    GamePanel(const GamePanel&) = delete;
    GamePanel& operator=(const GamePanel&) = delete;

    void SetGeometry(const IBoardGeometry* geometry) { geometry_ = geometry; }
    void SetView(IGamePanelView* view) { view_ = view; }
    void SetRotateSpender(RotateSpender spender) { spendRotate_ = std::move(spender); }
    // Where refilled and random slots get their shapes from; by default the shared random draw.
    void SetDraw(ShapeDraw draw) { draw_ = std::move(draw); }

    void InitGame(std::array<IBlockHolder*, 3> creaters, IBlockTemp* blockTemp, Rows& panelList,
                  const std::vector<int>& puzzlePrepareList, int puzzleMode = -1);
    void ResetGame(Rows& panelList, const std::vector<int>& puzzlePrepareList);
    // Refills the slots when all three are empty, from saved codes (-1 none, -2 a draw, else an id;
    // missing codes draw). Returns whether it did.
    bool CheckPrepare(const std::vector<int>& savedList);

    // The cell at (x, y), or nullptr off the board. GetPuzzleItem is the same under its old name.
    ComBlock* GetCell(int x, int y);
    const ComBlock* GetCell(int x, int y) const;
    ComBlock* GetPuzzleItem(int x, int y) { return GetCell(x, y); }
    const ComBlock* GetPuzzleItem(int x, int y) const { return GetCell(x, y); }

    bool CheckShapeCanPut(const BlockShapeInfo& info, bool needShowHint);
    void RemoveHighlight();
    bool hasBlockHighlight() const;

    void CheckHint();
    void CheckCrossCanRemoved(
        ComBlock& center,
        const std::function<void(std::vector<ComBlock*>&, std::vector<ComBlock*>&)>& onCheckFinish);
    void HighlightAction(const std::vector<ComBlock*>& list);
    // Clears every full line now (after the magnet) and plays its effects; the points under the
    // current mode. CheckPuzzleRemove is the same returning only the points.
    BoardTurn ClearLines();
    int CheckPuzzleRemove() { return ClearLines().clearPoints; }
    // The clear effects, target flights and combo banner of a clear that happened.
    void ShowClearEffects(const BoardTurn& turn);
    void ShowCombo(int cnt, const std::function<void()>& onFinish);
    void CheckBlocksCanPut();

    bool OnBlockTouch(BlockAction action, const BlockShapePtr& shape);
    void OnBlockCreate(BlockShape& shape);
    void OnBlockRotate(BlockShape& shape);
    void OnBlockBegin(const BlockShapePtr& shape);
    void OnBlockMove(const BlockShapePtr& shape);
    // The end of a drag: placed where the preview shows it, parked when over the free holder, else
    // refused (the shape goes back).
    TurnResult Drop(const BlockShapePtr& shape);
    bool OnDropBlock(const BlockShapePtr& shape) { return Drop(shape).Accepted(); }

    // The game as the turn function sees it: the board read off the cells and the shapes in the
    // four places (the one being dragged included), under the rules of the mode.
    GameState State() const;
    TurnRules Rules() const;

    // The board and the waiting shapes as the verdicts read them.
    BoardCells Snapshot() const;
    Waiting WaitingShapes() const;
    // The shape in a place (0..2 a slot, kHolderPlace the holder), also while it is being dragged.
    BlockShapePtr ShapeIn(int place) const;
    int PlaceOf(const BlockShape& shape) const;
    // Game over, the holder hint and what fits, judged over the catalogue of the current mode.
    Verdict Judge() const;

    // Plays a placement as the drop of a drag would: the cells are filled, full lines cleared, the
    // slots refilled. Refused (nothing changed) when the shape is not there, the orientation is not
    // in its cycle or the cells are not free.
    TurnResult Apply(const Placement& placement);
    // Parks the shape of a slot in the free holder, as a drop over the holder would.
    TurnResult Park(int slot);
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
    void Sound(std::string_view name);
    // Writes a played state back into the cells and places (new shapes for refilled slots).
    void Show(const GameState& state, const TurnResult& result);
    TurnResult Refused(const BlockShapePtr& shape);
    void Grey(BlockShape& shape);
    void TakeOut(const BlockShape& shape, bool dispose);
    void ClearPreview();

    std::array<ComBlock, 100> cells_{};
    // Cells the saved rows do not cover get records of their own, so the board is always whole.
    std::array<BlockInfo, 100> spare_{};
    std::array<IBlockHolder*, 3> creaters_{};
    IBlockTemp* blockTemp_ = nullptr;
    ShapeDraw draw_;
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
