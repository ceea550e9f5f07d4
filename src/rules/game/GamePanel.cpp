/*
 * Runs the live board: it previews a dragged shape on the cells, turns the release into a
 * placement, a parking or a refusal, and shows the outcome. Moves are not computed on the cells
 * themselves; State copies them into a value, the turn functions change that copy, and Show writes
 * the differences back. The preview lives in the cell types, so it must be cleared before State is
 * taken. Highlights serve both as the single-fit hint and as the tutorial's allowed cells, which
 * ties the reading of Rules to the time before they are removed.
 */
#include "rules/game/GamePanel.h"

#include <algorithm>
#include <array>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/Snap.h"
#include "util/LogUtil.h"
#include "util/Message.h"

namespace kb {
namespace {

// Headless screen layout: a board of 10 x 100 units with the holder below it.
const GridGeometry& DefaultGeometry() {
    static const GridGeometry g({0, 0}, 100, Rect{350, 1100, 300, 300});
    return g;
}

bool InBoard(int x, int y) {
    return x >= 0 && x < GamePanel::kSize && y >= 0 && y < GamePanel::kSize;
}

} // namespace

// Gives each cell a spare record at once, so cells can be read and written before a saved board is
// attached.
GamePanel::GamePanel() {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Cell(x, y).SetPos({x, y});
            Cell(x, y).SetInfo(&spare_[static_cast<size_t>(x + kSize * y)]);
        }
}

void GamePanel::Sound(std::string_view name) {
    if (view_)
        view_->PlaySound(name);
}

void GamePanel::InitGame(std::array<IBlockHolder*, 3> creaters, IBlockTemp* blockTemp, Rows& panelList,
                         const std::vector<int>& puzzlePrepareList, int puzzleMode) {
    // The holders must be stored first, because ResetGame clears and refills them.
    creaters_ = creaters;
    blockTemp_ = blockTemp;
    puzzleMode_ = puzzleMode;
    ResetGame(panelList, puzzlePrepareList);
}

// Cells keep pointers into `panelList`, so the caller must keep it alive and must not resize its
// rows while the panel uses it. Short or missing rows are covered by the spare records.
void GamePanel::ResetGame(Rows& panelList, const std::vector<int>& puzzlePrepareList) {
    bool whole = panelList.size() == static_cast<size_t>(kSize);
    for (int y = 0; y < kSize; ++y) {
        const bool haveRow = static_cast<size_t>(y) < panelList.size();
        if (haveRow && panelList[static_cast<size_t>(y)].size() != static_cast<size_t>(kSize))
            whole = false;
        for (int x = 0; x < kSize; ++x) {
            ComBlock& c = Cell(x, y);
            c.blockOnMe().Reset();
            c.SetHighlight(false);
            c.SetPos({x, y});
            if (haveRow && static_cast<size_t>(x) < panelList[static_cast<size_t>(y)].size()) {
                // Taken by reference, so the colour lands in the caller's rows. A colourless
                // filled cell at 2, 3 gets (6 + 15) % 8 + 1 = 6.
                BlockInfo& info = panelList[static_cast<size_t>(y)][static_cast<size_t>(x)];
                // A filled record without a colour (saved before colours were kept, or a prepared
                // board) gets one spread by position, kept from now on.
                if (info.color == 0 && info.type != BlockType::empty && info.life > 0)
                    info.color = (x * 3 + y * 5) % 8 + 1;
                c.SetInfo(&info);
            } else {
                BlockInfo& spare = spare_[static_cast<size_t>(x + kSize * y)];
                // The spare may still hold a block from an earlier game.
                spare = BlockInfo{};
                c.SetInfo(&spare);
            }
        }
    }
    if (!whole)
        Kestro::LogUtil::LogErrorFormat(
            "GamePanel: the saved board has {0} rows, not 10 rows of 10; missing cells "
            "start free",
            panelList.size());

    // The slots have to be empty before CheckPrepare, which returns without filling them if one
    // still holds a shape.
    for (IBlockHolder* slot : creaters_)
        if (slot)
            slot->Clear();
    if (blockTemp_) {
        blockTemp_->Clear();
        blockTemp_->SetHighlight(false);
        // Only a list of exactly four entries describes the holder, in its last entry; a negative
        // code there leaves it empty.
        if (puzzlePrepareList.size() == 4 && puzzlePrepareList[3] >= 0) {
            if (auto s = blockTemp_->CreateShape(puzzlePrepareList[3], 0.0f, rotateMode_))
                OnBlockCreate(*s);
        }
    }
    CheckPrepare(puzzlePrepareList);
}

// Fills the slots only when none has a waiting shape. A shape being dragged does not count as
// waiting, since HasShape is false for it. True means the slots were gone through, even if some
// stayed empty.
bool GamePanel::CheckPrepare(const std::vector<int>& savedList) {
    for (IBlockHolder* slot : creaters_)
        if (slot && slot->HasShape())
            return false;
    for (size_t i = 0; i < creaters_.size(); ++i) {
        if (!creaters_[i])
            continue;
        // A saved list shorter than the slots draws the missing ones.
        int code = (savedList.empty() || i >= savedList.size()) ? kSlotRandom : savedList[i];
        // Random codes are resolved here, so a wired `draw_` takes precedence over the factory's
        // own draw.
        if (code == kSlotRandom)
            code = draw_ ? draw_() : Kestro::app().Get<BlockFactory>().DrawId();
        // Remaining negative codes all become "none". The delay staggers the slots by 0, 0.1 and
        // 0.2 seconds.
        if (auto s = creaters_[i]->CreateShape(code < 0 ? kSlotNone : code, 0.1f * static_cast<float>(i),
                                               rotateMode_))
            OnBlockCreate(*s);
    }
    return true;
}

ComBlock* GamePanel::GetCell(int x, int y) {
    return InBoard(x, y) ? &Cell(x, y) : nullptr;
}
const ComBlock* GamePanel::GetCell(int x, int y) const {
    return InBoard(x, y) ? &Cell(x, y) : nullptr;
}

// Outside puzzle mode -1 this returns true at once and leaves highlights alone, so Grey does not
// disable shapes there. With `needShowHint` it replaces the highlights and marks the cells of the
// placement if there is exactly one.
bool GamePanel::CheckShapeCanPut(const BlockShapeInfo& info, bool needShowHint) {
    if (puzzleMode_ != -1)
        return true;
    // Without the hint one placement is enough; with it, a second one already rules the hint out.
    CellPos first;
    // Shadow and hint cells are not empty to this test, so a preview still on the board can hide
    // fits.
    const int found = CountFitsBy([this](int x, int y) { return Cell(x, y).curType() == BlockType::empty; },
                                  info.shapePosList(), needShowHint ? 2 : 1, &first);
    if (needShowHint) {
        RemoveHighlight();
        if (found == 1)
            for (const ShapePos& p : info.shapePosList())
                Cell(first.x + p.x, first.y + p.y).SetHighlight(true);
    }
    return found > 0;
}

BoardCells GamePanel::Snapshot() const {
    BoardCells b;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            b.SetFree(x, y, Cell(x, y).curType() == BlockType::empty);
    return b;
}

// Unlike HasShape this also finds a shape that is being dragged, which lets PlaceOf tell where the
// drag started. Unknown places, empty places and disposed shapes give nullptr.
BlockShapePtr GamePanel::ShapeIn(int place) const {
    IBlockHolder* h = nullptr;
    if (place >= 0 && place < kHolderPlace)
        h = creaters_[static_cast<size_t>(place)];
    else if (place == kHolderPlace)
        h = blockTemp_;
    if (!h || !h->Shape() || h->Shape()->IsDisposed())
        return nullptr;
    return h->Shape();
}

int GamePanel::PlaceOf(const BlockShape& shape) const {
    for (int i = 0; i < kPlaceCount; ++i)
        if (ShapeIn(i).get() == &shape)
            return i;
    return -1;
}

// Leaves out the dragged shape, and points at the record currently shown, rotated or not.
Waiting GamePanel::WaitingShapes() const {
    Waiting w;
    for (size_t i = 0; i < creaters_.size(); ++i)
        if (creaters_[i] && creaters_[i]->HasShape())
            w.places[i] = &creaters_[i]->Shape()->info();
    if (blockTemp_ && blockTemp_->HasShape())
        w.places[kHolderPlace] = &blockTemp_->Shape()->info();
    return w;
}

Verdict GamePanel::Judge() const {
    return kb::Judge(Snapshot(), WaitingShapes(), {rotateMode_, puzzleMode_ != -1},
                     Kestro::app().Get<BlockFactory>().Lookup());
}

void GamePanel::RemoveHighlight() {
    for (auto& c : cells_)
        if (c.IsHighlight())
            c.SetHighlight(false);
}

bool GamePanel::hasBlockHighlight() const {
    for (const auto& c : cells_)
        if (c.IsHighlight())
            return true;
    return false;
}

void GamePanel::CheckHint() {
    // HighlightAction leaves shadow cells as shadow, so completing one line does not make this
    // loop miss the other shadow cells.
    for (auto& c : cells_)
        if (c.curType() == BlockType::shadow)
            CheckCrossCanRemoved(c, {});
}

void GamePanel::CheckCrossCanRemoved(
    ComBlock& center,
    const std::function<void(std::vector<ComBlock*>&, std::vector<ComBlock*>&)>& onCheckFinish) {
    // The centre goes in untested, so a list reaches 10 only when the nine other cells of its line
    // are occupied or previewed.
    std::vector<ComBlock*> row{&center}, col{&center};
    row.reserve(kSize);
    col.reserve(kSize);
    const CellPos p = center.posIndex();
    for (int i = 0; i < kSize; ++i) {
        ComBlock& r = Cell(i, p.y);
        if (&r != &center && r.curType() != BlockType::empty)
            row.push_back(&r);
        ComBlock& c = Cell(p.x, i);
        if (&c != &center && c.curType() != BlockType::empty)
            col.push_back(&c);
    }
    HighlightAction(row);
    HighlightAction(col);
    if (onCheckFinish)
        onCheckFinish(row, col);
}

void GamePanel::HighlightAction(const std::vector<ComBlock*>& list) {
    if (list.size() != static_cast<size_t>(kSize))
        return;
    for (ComBlock* c : list) {
        // A previewed cell keeps its shadow type and only the shape's own cell changes to hint.
        // ClearPreview depends on this: on the board, hint means a settled block and shadow a cell
        // that was free.
        if (c->curType() == BlockType::shadow) {
            if (BlockShape* s = c->blockOnMe().Get())
                s->SetCellType(c->blockOnMe().index, BlockType::hint);
        } else {
            c->SetType(BlockType::hint);
        }
    }
}

BoardTurn GamePanel::ClearLines() {
    GameState state = State();
    TurnResult r;
    r.board = ClearFullLines(state.board, Rules().Clear());
    // The records must be updated before the effects, because ShowRemoveEff decides by the life
    // that is left.
    Show(state, r);
    ShowClearEffects(r.board);
    CheckBlocksCanPut();
    return r.board;
}

// Plays the effects for a turn that is already shown on the cells. Line by line, a cell's effect
// starts 0.03 seconds after its neighbour's, so the last one starts at 0.27. A crossing cell is
// visited once per line.
void GamePanel::ShowClearEffects(const BoardTurn& turn) {
    if (turn.lines.empty())
        return;
    lastClearCentre_ = turn.clearCentre;
    // One or two lines are tinted by line index, 0 or 1; from three lines on the colour index runs
    // along the line from 0 to 9.
    const bool colourful = turn.lines.size() > 2;
    const IBoardGeometry& geo = geometry_ ? *geometry_ : DefaultGeometry();
    for (size_t l = 0; l < turn.lines.size(); ++l) {
        const Line& line = turn.lines[l];
        for (int p = 0; p < kSize; ++p) {
            ComBlock& c = line.y >= 0 ? Cell(p, line.y) : Cell(line.x, p);
            const int colour = colourful ? p : static_cast<int>(l);
            // A cell that survived plays nothing and reports no puzzle target.
            if (!c.ShowRemoveEff(0.03f * static_cast<float>(p), colour))
                continue;
            if (c.blockInfo() && !c.blockInfo()->icon.empty()) {
                const Vec2 centre = geo.CellCenter(c.posIndex());
                MsgFlyPuzzleTarget::inst().Send(Kestro::Vector3(centre.x, centre.y, 0.0f));
            }
        }
    }
    ShowCombo(static_cast<int>(turn.lines.size()), {});
}

// Without a view the callback runs immediately, so a caller waiting for it still goes on.
void GamePanel::ShowCombo(int cnt, const std::function<void()>& onFinish) {
    if (view_)
        view_->ShowCombo(cnt, onFinish);
    else if (onFinish)
        onFinish();
}

void GamePanel::Grey(BlockShape& shape) {
    shape.SetAllCells(CheckShapeCanPut(shape.info(), false) ? BlockType::normal : BlockType::disable);
}

// Has to run after each change to the board, since a fit may appear or vanish. Dragged shapes are
// skipped by HasShape.
void GamePanel::CheckBlocksCanPut() {
    for (IBlockHolder* slot : creaters_)
        if (slot && slot->HasShape())
            Grey(*slot->Shape());
    if (blockTemp_ && blockTemp_->HasShape())
        Grey(*blockTemp_->Shape());
}

// Only End can report true; the other actions are handled and answered with false.
bool GamePanel::OnBlockTouch(BlockAction action, const BlockShapePtr& shape) {
    if (!shape)
        return false;
    switch (action) {
    case BlockAction::Create:
        OnBlockCreate(*shape);
        return false;
    case BlockAction::Begin:
        OnBlockBegin(shape);
        return false;
    case BlockAction::Move:
        OnBlockMove(shape);
        return false;
    case BlockAction::Rotate:
        OnBlockRotate(*shape);
        return false;
    case BlockAction::End:
        return OnDropBlock(shape);
    }
    return false;
}

void GamePanel::OnBlockCreate(BlockShape& shape) {
    Grey(shape);
}
void GamePanel::OnBlockRotate(BlockShape& shape) {
    Grey(shape);
}

void GamePanel::OnBlockBegin(const BlockShapePtr& shape) {
    // From here on the shape's own place counts as empty, so a shape lifted from the holder can be
    // hovered over it again.
    shape->SetDragging(true);
    CheckShapeCanPut(shape->info(), true);
}

// Rebuilds the preview from scratch for the current position. The holder is tried first, then the
// board; if the shape fits neither, no preview is left. On the board, free cells become shadow and
// remember their shape cell, and lines that would fill up are turned to hint.
void GamePanel::OnBlockMove(const BlockShapePtr& shape) {
    // The old shadows must go first, or the shape would be blocked by its own previous preview.
    ClearPreview();

    const IBoardGeometry& geo = geometry_ ? *geometry_ : DefaultGeometry();
    const Rect holder = geo.HolderRect();
    const bool holderFree = blockTemp_ && !blockTemp_->HasShape();
    // In the tutorial the holder is unavailable as long as answer cells are highlighted.
    const bool skipHolder = guideMode_ && hasBlockHighlight();
    bool onHolder = false;
    const int n = shape->CellCount();
    // A single cell centre inside the holder is enough.
    for (int i = 0; i < n && !onHolder; ++i)
        onHolder = !skipHolder && holderFree && holder.Contains(shape->CellScreenCenter(i));
    if (blockTemp_)
        blockTemp_->SetHighlight(onHolder);
    if (onHolder)
        return; // partly over the holder: nothing on the board

    // The whole shape snaps by its reference cell; it shows only where every cell of it is free (and,
    // in the tutorial, one of the answer's highlighted cells).
    const auto& offsets = shape->info().shapePosList();
    // The matching below pairs shape cells with offsets one to one, so unequal counts would leave
    // an offset without a partner.
    if (static_cast<int>(offsets.size()) != n)
        return;
    const auto anchor = SnapAnchor(geo.BoardRect(), shape->ReferenceScreenCenter(), offsets);
    if (!anchor)
        return;
    for (const ShapePos& p : offsets) {
        const ComBlock& c = Cell(anchor->x + p.x, anchor->y + p.y);
        if (c.curType() != BlockType::empty || (guideMode_ && !c.IsHighlight()))
            return;
    }
    // Each board cell remembers the shape cell drawn over it (a turned view keeps its cells in its
    // own order): the nearest one, taken once.
    std::vector<bool> taken(static_cast<size_t>(n), false);
    for (const ShapePos& p : offsets) {
        const CellPos at{anchor->x + p.x, anchor->y + p.y};
        const Vec2 centre = geo.CellCenter(at);
        int best = -1;
        float bestD = 0;
        for (int i = 0; i < n; ++i) {
            if (taken[static_cast<size_t>(i)])
                continue;
            const Vec2 q = shape->CellScreenCenter(i);
            // Squared distances order the same way as real ones, so no root is needed.
            const float d = (q.x - centre.x) * (q.x - centre.x) + (q.y - centre.y) * (q.y - centre.y);
            if (best < 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        // `best` is valid here: there are as many shape cells as offsets, so one is still untaken.
        taken[static_cast<size_t>(best)] = true;
        ComBlock& c = Cell(at.x, at.y);
        c.SetType(BlockType::shadow);
        c.blockOnMe().shape = shape;
        c.blockOnMe().index = best;
    }
    // Runs only once all shadows are set, because a line may need several of the shape's cells to
    // be complete.
    CheckHint();
}

// Matches places by address and goes on checking after one has let the shape go, so the caller
// should hold its own reference throughout.
void GamePanel::TakeOut(const BlockShape& shape, bool dispose) {
    auto take = [&](IBlockHolder* place) {
        if (!place || place->Shape().get() != &shape)
            return;
        if (dispose)
            place->Clear();
        else
            place->Release();
    };
    for (IBlockHolder* slot : creaters_)
        take(slot);
    take(blockTemp_);
}

// Undoes a preview using the types alone: shadow goes back to empty and hint to normal. Life and
// colour need no repair, because previewing does not touch them. Shape cells that were drawn over
// the board return to normal as well.
void GamePanel::ClearPreview() {
    for (auto& c : cells_) {
        const BlockType t = c.curType();
        if (t != BlockType::shadow && t != BlockType::hint)
            continue;
        if (BlockShape* s = c.blockOnMe().Get())
            s->SetCellType(c.blockOnMe().index, BlockType::normal);
        c.blockOnMe().Reset();
        c.SetType(t == BlockType::hint ? BlockType::normal : BlockType::empty);
    }
}

// Reads the placement back from the shadow cells, so it is only meaningful right after
// OnBlockMove. Hint cells are ignored as settled blocks. No result is given if the shape is in no
// place or the shadows do not match its record.
std::optional<Placement> GamePanel::PreviewPlacement(const BlockShape& shape) const {
    const int place = PlaceOf(shape);
    if (place < 0)
        return std::nullopt;
    std::vector<CellPos> covered;
    for (const auto& c : cells_)
        if (c.curType() == BlockType::shadow)
            covered.push_back(c.posIndex());
    const auto& offsets = shape.info().shapePosList();
    if (covered.size() != offsets.size() || static_cast<int>(covered.size()) != shape.CellCount())
        return std::nullopt;
    // The view's cells need not be in the record's order (a turned view keeps its own): the anchor
    // is the covered cell from which the record's offsets cover exactly the previewed cells.
    std::optional<CellPos> anchor;
    // For offsets 0:0, 1:0 and 0:1 over cells (4,4), (5,4) and (4,5), only (4,4) works; from (5,4)
    // the second offset would need (6,4).
    for (CellPos a : covered) {
        const bool all = std::all_of(offsets.begin(), offsets.end(), [&](const ShapePos& p) {
            return std::find(covered.begin(), covered.end(), CellPos{a.x + p.x, a.y + p.y}) != covered.end();
        });
        if (all) {
            anchor = a;
            break;
        }
    }
    if (!anchor)
        return std::nullopt;
    // Counted as the position of the shown record in the cycle that starts from the unrotated one;
    // it stays 0 if the record is not found.
    int turns = 0;
    const auto cycle = TurnCycle(shape.oriInfo(), Kestro::app().Get<BlockFactory>().Lookup());
    for (size_t t = 0; t < cycle.size(); ++t)
        if (cycle[t]->id == shape.info().id)
            turns = static_cast<int>(t);
    return Placement{place, *anchor, turns};
}

// Copies the cells and places into a value the turn functions can change freely. Types are copied
// as they are, so a shadow would count as a filled cell: callers that play a move clear the
// preview first.
GameState GamePanel::State() const {
    GameState st;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const ComBlock& c = Cell(x, y);
            const BlockInfo* info = c.blockInfo();
            st.board.At(x, y) = {c.curType(), c.LeftLife(), c.Color(), info && !info->icon.empty()};
        }
    const ShapeLookup lookup = Kestro::app().Get<BlockFactory>().Lookup();
    for (int p = 0; p < kPlaceCount; ++p) {
        const BlockShapePtr s = ShapeIn(p);
        if (!s)
            continue;
        // The place stores the unrotated id, and the rotation goes separately into `shownTurns`.
        st.places[static_cast<size_t>(p)] = s->oriInfo().id;
        const auto cycle = TurnCycle(s->oriInfo(), lookup);
        for (size_t t = 0; t < cycle.size(); ++t)
            if (cycle[t]->id == s->info().id)
                st.shownTurns[static_cast<size_t>(p)] = static_cast<int>(t);
    }
    return st;
}

TurnRules GamePanel::Rules() const {
    TurnRules r;
    r.puzzleMode = puzzleMode_;
    r.rotateMode = rotateMode_;
    r.guided = guideMode_;
    // The allowed cells are the ones highlighted at this moment, which is why Apply and Park read
    // the rules before removing highlights.
    if (guideMode_)
        for (int i = 0; i < kSize * kSize; ++i)
            r.guideCells.set(static_cast<size_t>(i), cells_[static_cast<size_t>(i)].IsHighlight());
    return r;
}

// Writes only what differs, so unchanged cells send nothing to their views. Life and colour go
// before the type, because SetType also refreshes the icon, which depends on life.
void GamePanel::Show(const GameState& state, const TurnResult& result) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            ComBlock& c = Cell(x, y);
            const CellState& want = state.board.At(x, y);
            const bool changed = c.LeftLife() != want.life || c.Color() != want.color;
            if (c.LeftLife() != want.life)
                c.SetLeftLife(want.life);
            if (c.Color() != want.color)
                c.SetColor(want.color);
            if (c.curType() != want.type)
                c.SetType(want.type);
            else if (changed)
                c.UpdateBan();
        }
    // The places being refilled are expected to be empty by now, as Apply and Park take the shape
    // out before calling Show.
    if (result.refilled)
        for (size_t i = 0; i < creaters_.size(); ++i) {
            if (!creaters_[i])
                continue;
            const int id = result.refill[i];
            if (auto s = creaters_[i]->CreateShape(id < 0 ? kSlotNone : id, 0.1f * static_cast<float>(i),
                                                   rotateMode_))
                OnBlockCreate(*s);
        }
}

// Plays one placement from check to effects. A missing shape or a placement that CanPlay rejects
// returns an empty result with no shape taken out, though the preview is already gone by the time
// of the check.
TurnResult GamePanel::Apply(const Placement& placement) {
    const BlockShapePtr shape = ShapeIn(placement.slot);
    if (!shape)
        return TurnResult{};
    ClearPreview();
    GameState state = State();
    const ShapeLookup lookup = Kestro::app().Get<BlockFactory>().Lookup();
    const TurnRules rules = Rules();
    if (!CanPlay(state, placement, rules, lookup))
        return TurnResult{};
    // The cells show the shape over them first, so their views see it land (and take its colour).
    if (const BlockShapeInfo* record = PlacedRecord(state, placement.slot, placement.turns, lookup))
        for (const ShapePos& p : record->shapePosList())
            Cell(placement.anchor.x + p.x, placement.anchor.y + p.y).SetType(BlockType::shadow);
    // Picked up, as a drag does: whatever the placement sets off no longer counts it as waiting.
    shape->SetDragging(true);
    BlockShapePtr keep = shape; // the slot may hold the last reference
    // `state` was copied earlier and still lists the shape, so PlayTurn can find it although the
    // real place is now empty.
    TakeOut(*shape, true);
    shape->Dispose();
    ShapeDraw draw = draw_ ? draw_ : ShapeDraw([] { return Kestro::app().Get<BlockFactory>().DrawId(); });
    TurnResult r = PlayTurn(state, placement, rules, lookup, draw);
    // The order is fixed: the effects read the lives that Show has written, and greying needs the
    // final board and the refilled slots.
    Show(state, r);
    ShowClearEffects(r.board);
    RemoveHighlight();
    CheckBlocksCanPut();
    lastPoints_ = r.points;
    // The tutorial scores nothing, so it pops no points either.
    if (r.board.clearPoints > 0 && view_ && !guideMode_)
        view_->ShowPoints(r.points, lastClearCentre_);
    // The spender is called only for an accepted placement, so a turned shape whose drop is
    // refused does not reach it.
    if (r.turned) {
        if (spendRotate_)
            spendRotate_(-1, "gameUse");
        else
            Kestro::LogUtil::LogWarning(
                "GamePanel: a rotated shape was placed but no rotate spender is wired");
    }
    Sound("drop_board");
    return r;
}

// Moves a shape from a slot to the holder. The holder itself is not a valid source, and a holder
// with a waiting shape refuses.
TurnResult GamePanel::Park(int slot) {
    const BlockShapePtr shape = slot >= 0 && slot < kHolderPlace ? ShapeIn(slot) : nullptr;
    if (!shape || !blockTemp_ || blockTemp_->HasShape())
        return TurnResult{};
    ClearPreview();
    GameState state = State();
    const ShapeLookup lookup = Kestro::app().Get<BlockFactory>().Lookup();
    ShapeDraw draw = draw_ ? draw_ : ShapeDraw([] { return Kestro::app().Get<BlockFactory>().DrawId(); });
    TurnResult r = ParkTurn(state, slot, Rules(), lookup, draw);
    // A refusal returns before any shape has moved; highlights are left for the caller, and Drop
    // then goes on to Refused.
    if (!r.Accepted())
        return r;
    RemoveHighlight();
    BlockShapePtr keep = shape;
    // Released without disposing, as the same shape lives on in the holder.
    TakeOut(*shape, false);
    // PutBlock ends the drag, so CheckBlocksCanPut below judges the parked shape too.
    blockTemp_->PutBlock(keep, rotateMode_);
    Show(state, r);
    ShowClearEffects(r.board);
    CheckBlocksCanPut();
    lastPoints_ = 0;
    Sound("drop_holder");
    return r;
}

// Ends a drag that led nowhere: the shape never left its place, so clearing its dragging flag
// makes it count as waiting again. The result names that place and carries a verdict on the
// unchanged board.
TurnResult GamePanel::Refused(const BlockShapePtr& shape) {
    ClearPreview();
    RemoveHighlight();
    CheckBlocksCanPut();
    lastPoints_ = 0;
    if (blockTemp_)
        blockTemp_->SetHighlight(false);
    shape->SetDragging(false);
    Sound("drop_fail");
    TurnResult r;
    r.place = PlaceOf(*shape);
    r.verdict = kb::JudgeState(State(), Rules(), Kestro::app().Get<BlockFactory>().Lookup());
    return r;
}

// Tries a placement, then the holder, then refuses. The first two do not compete, since
// OnBlockMove sets no shadows when it highlights the holder.
TurnResult GamePanel::Drop(const BlockShapePtr& shape) {
    if (!shape)
        return TurnResult{};
    // The preview at the release point decides, whatever move events came before (a fast drag may
    // have sent none over the board).
    OnBlockMove(shape);
    if (auto placement = PreviewPlacement(*shape))
        if (TurnResult r = Apply(*placement); r.Accepted())
            return r;
    const int place = PlaceOf(*shape);
    // The slot range check keeps a shape that came from the holder from being parked again; it
    // falls through to Refused and stays there.
    if (blockTemp_ && blockTemp_->IsHighlight() && place >= 0 && place < kHolderPlace)
        if (TurnResult r = Park(place); r.Accepted())
            return r;
    return Refused(shape);
}

std::vector<GamePanel::MagnetMove> GamePanel::MagnetMoves() const {
    return kb::MagnetMoves(State().board);
}

// Carries out a single move through a fresh state, so a caller can show the moves one at a time.
// Rows completed by it are not cleared here; that is left to ClearLines.
void GamePanel::ApplyMagnetMove(const MagnetMove& move) {
    GameState state = State();
    kb::ApplyMagnet(state.board, {move});
    Show(state, TurnResult{});
}

void GamePanel::ApplyMagnet() {
    // The list is planned once from the starting board, and its order must be kept, because a
    // later move may land on a cell an earlier one has vacated.
    for (const auto& m : MagnetMoves())
        ApplyMagnetMove(m);
}

} // namespace kb
