/*
 * Runs the 10 x 10 board: shapes come from three slots and a holder, are previewed on the cells,
 * and land, park or go back. A drag goes through OnBlockTouch and a ready-made Placement through
 * Apply, but both end in DropPreviewed, which fills the cells marked as shadow, clears full lines,
 * deals new shapes and sends the actions. The cell types are the shared state between these steps:
 * a preview is nothing but shadow and hint cells, so it has to be cleared before the board is
 * tested again. InitGame must come first, as it supplies the slots and the mode.
 */
#include "game/core/GamePanel.h"

#include <algorithm>
#include <array>

#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "game/core/BlockFactory.h"
#include "game/core/Snap.h"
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

// Gives each cell a record of its own before any game is loaded; the spare for cell (3, 2) is at 3
// + 10 * 2 = 23.
GamePanel::GamePanel() {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Cell(x, y).SetPos({x, y});
            Cell(x, y).SetInfo(&spare_[static_cast<size_t>(x + kSize * y)]);
        }
}

void GamePanel::Action(ActionType type, const std::any& arg) {
    if (gameAction_)
        gameAction_(type, arg);
}

void GamePanel::Sound(std::string_view name) {
    if (view_)
        view_->PlaySound(name);
}

// The slots and the holder stay owned by the caller, and any of them may be null. The cells are
// handed the addresses of the records inside panelList, not copies, so its rows must not be
// resized or freed while the panel uses them.
void GamePanel::InitGame(std::array<IBlockHolder*, 3> creaters, IBlockTemp* blockTemp, Rows& panelList,
                         const std::vector<int>& puzzlePrepareList, GameActionFn gameAction, int puzzleMode) {
    creaters_ = creaters;
    blockTemp_ = blockTemp;
    gameAction_ = std::move(gameAction);
    puzzleMode_ = puzzleMode;
    ResetGame(panelList, puzzlePrepareList);
}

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
                // The colour runs from 1 to 8, since 0 means none. One step in x adds 3 and one in
                // y adds 5, modulo 8, so direct neighbours coloured here differ; cell (2, 3) gets
                // 21 % 8 + 1 = 6.
                BlockInfo& info = panelList[static_cast<size_t>(y)][static_cast<size_t>(x)];
                // A filled record without a colour (saved before colours were kept, or a prepared
                // board) gets one spread by position, kept from now on.
                if (info.color == 0 && info.type != BlockType::empty && info.life > 0)
                    info.color = (x * 3 + y * 5) % 8 + 1;
                c.SetInfo(&info);
            } else {
                // Wiped before use, because the spare may still hold a block from an earlier game.
                BlockInfo& spare = spare_[static_cast<size_t>(x + kSize * y)];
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

    // The slots are emptied before CheckPrepare, which deals nothing while any of them still holds
    // a shape.
    for (IBlockHolder* slot : creaters_)
        if (slot)
            slot->Clear();
    if (blockTemp_) {
        blockTemp_->Clear();
        blockTemp_->SetHighlight(false);
        // A saved list has the three slots first and the holder fourth. With a list of another
        // length or a negative fourth entry the holder stays empty.
        if (puzzlePrepareList.size() == 4 && puzzlePrepareList[3] >= 0) {
            if (auto s = blockTemp_->CreateShape(puzzlePrepareList[3], 0.0f, rotateMode_))
                OnBlockCreate(*s);
        }
    }
    CheckPrepare(puzzlePrepareList);
}

// Deals a new set when all three slots are empty and otherwise leaves them alone; a shape in the
// holder does not hold the deal back. CheckResult is sent either way, because the board may have
// changed even when nothing was dealt.
void GamePanel::CheckPrepare(const std::vector<int>& savedList) {
    bool anyHeld = false;
    for (IBlockHolder* slot : creaters_)
        if (slot && slot->HasShape())
            anyHeld = true;
    if (!anyHeld) {
        for (size_t i = 0; i < creaters_.size(); ++i) {
            if (!creaters_[i])
                continue;
            // A saved list shorter than the slots draws the missing ones at random.
            int code = (savedList.empty() || i >= savedList.size()) ? kSlotRandom : savedList[i];
            if (auto s = creaters_[i]->CreateShape(code, 0.1f * static_cast<float>(i), rotateMode_))
                OnBlockCreate(*s);
        }
        // Sent once all slots are filled, so a save made by the handler has the complete set.
        Action(ActionType::SyncData);
    }
    Action(ActionType::CheckResult);
}

ComBlock* GamePanel::GetPuzzleItem(int x, int y) {
    return InBoard(x, y) ? &Cell(x, y) : nullptr;
}
const ComBlock* GamePanel::GetPuzzleItem(int x, int y) const {
    return InBoard(x, y) ? &Cell(x, y) : nullptr;
}

// With puzzleMode_ other than -1 the answer is always true, and the highlights are left untouched.
// Otherwise needShowHint also lights the cells of a placement that is the only one: no fit lights
// nothing, one fit lights its cells, and two or more light nothing.
bool GamePanel::CheckShapeCanPut(const BlockShapeInfo& info, bool needShowHint) {
    if (puzzleMode_ != -1)
        return true;
    // Without the hint one placement is enough; with it, a second one already rules the hint out.
    CellPos first;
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

// Only empty cells count as free, so a cell covered by a preview is reported as taken.
BoardCells GamePanel::Snapshot() const {
    BoardCells b;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            b.SetFree(x, y, Cell(x, y).curType() == BlockType::empty);
    return b;
}

// Returns nullptr for a place out of range, a missing holder, an empty place or a disposed shape,
// so callers need just one test.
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

// Compares object identity, not shape ids, because two places can hold shapes of the same kind.
int GamePanel::PlaceOf(const BlockShape& shape) const {
    for (int i = 0; i < kPlaceCount; ++i)
        if (ShapeIn(i).get() == &shape)
            return i;
    return -1;
}

// The result points at the shapes' own records instead of copying them, so use it before a shape
// is turned, placed or replaced.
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
                     BlockFactory::Instance().Lookup());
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

// Needs the whole preview on the board first, since a line may be completed by several cells of
// the shape together. Two shadow cells in one row check that row twice, which marks the same cells
// again and changes nothing.
void GamePanel::CheckHint() {
    for (auto& c : cells_)
        if (c.curType() == BlockType::shadow)
            CheckCrossCanRemoved(c, {});
}

void GamePanel::CheckCrossCanRemoved(
    ComBlock& center,
    const std::function<void(std::vector<ComBlock*>&, std::vector<ComBlock*>&)>& onCheckFinish) {
    // The centre is put in unconditionally and skipped in the loop, so it counts once in each
    // list. It also comes first, which means the lists are not in board order.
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
        if (c->curType() == BlockType::shadow) {
            // The board cell itself stays shadow and just the shape's cell turns to hint.
            // DropPreviewed and PreviewPlacement find the preview by its shadow cells, so changing
            // the type here would make a line-completing drop come up short.
            if (BlockShape* s = c->blockOnMe().Get())
                s->SetCellType(c->blockOnMe().index, BlockType::hint);
        } else {
            c->SetType(BlockType::hint);
        }
    }
}

void GamePanel::RemoveLine(const std::vector<ComBlock*>& line) {
    for (ComBlock* c : line)
        c->Remove();
}

// Clears the full rows and columns and returns what ShowLineRemoveEff counted, or 0 without a full
// line. Lines are collected in the order row k, then column k. The waiting shapes are greyed again
// at the end, as the freed cells may let one fit.
int GamePanel::CheckPuzzleRemove() {
    // Every full line is found before any is cleared, so a row and a column completed together both go.
    std::vector<std::vector<ComBlock*>> full;
    for (int k = 0; k < kSize; ++k) {
        std::vector<ComBlock*> row, col;
        row.reserve(kSize);
        col.reserve(kSize);
        for (int i = 0; i < kSize; ++i) {
            if (Cell(i, k).curType() != BlockType::empty)
                row.push_back(&Cell(i, k));
            if (Cell(k, i).curType() != BlockType::empty)
                col.push_back(&Cell(k, i));
        }
        if (row.size() == static_cast<size_t>(kSize))
            full.push_back(std::move(row));
        if (col.size() == static_cast<size_t>(kSize))
            full.push_back(std::move(col));
    }
    std::vector<Line> lines;
    if (!full.empty()) {
        // The middle of the cleared cells, for the points shown over them.
        int sx = 0, sy = 0, n = 0;
        // A cell where two lines cross is added twice, and the division drops the fraction. Row 4
        // alone gives (45 / 10, 40 / 10) = (4, 4); with column 7 as well it is (115 / 20, 85 / 20)
        // = (5, 4).
        for (const auto& line : full)
            for (const ComBlock* c : line) {
                sx += c->posIndex().x;
                sy += c->posIndex().y;
                ++n;
            }
        lastClearCentre_ = {sx / n, sy / n};
    }
    for (const auto& line : full) {
        RemoveLine(line);
        // Two neighbours with the same y mean a row. The unused coordinate is set to -1, which
        // ShowLineRemoveEff tests to tell rows from columns.
        const bool isRow = line[0]->posIndex().y == line[1]->posIndex().y;
        lines.push_back(isRow ? Line{-1, line[0]->posIndex().y} : Line{line[0]->posIndex().x, -1});
    }
    const int cleared = lines.empty() ? 0 : ShowLineRemoveEff(lines);
    CheckBlocksCanPut();
    return cleared;
}

int GamePanel::ShowLineRemoveEff(const std::vector<Line>& removeLine) {
    const bool colourful = removeLine.size() > 2;
    const IBoardGeometry& geo = geometry_ ? *geometry_ : DefaultGeometry();
    int cleared = 0;
    for (size_t l = 0; l < removeLine.size(); ++l) {
        const Line& line = removeLine[l];
        for (int p = 0; p < kSize; ++p) {
            ComBlock& c = line.y >= 0 ? Cell(p, line.y) : Cell(line.x, p);
            // With three or more lines the colour changes along each line, 0 to 9; with one or two
            // it is the line's index, the same for all its cells.
            const int colour = colourful ? p : static_cast<int>(l);
            if (!c.ShowRemoveEff(0.03f * static_cast<float>(p), colour))
                continue;
            const bool target = c.blockInfo() && !c.blockInfo()->icon.empty();
            if (target) {
                const Vec2 centre = geo.CellCenter(c.posIndex());
                MsgFlyPuzzleTarget::inst().Send(Kestro::Vector3(centre.x, centre.y, 0.0f));
            }
            // In mode 2 only cells with an icon count, in the others each cell whose effect was
            // shown. A crossing cell is visited once for each of its lines.
            if (puzzleMode_ != 2 || target)
                ++cleared;
        }
    }
    ShowCombo(static_cast<int>(removeLine.size()), {});
    return cleared;
}

// Without a view onFinish is called at once, so whoever waits for the animation still goes on.
void GamePanel::ShowCombo(int cnt, const std::function<void()>& onFinish) {
    if (view_)
        view_->ShowCombo(cnt, onFinish);
    else if (onFinish)
        onFinish();
}

void GamePanel::Grey(BlockShape& shape) {
    shape.SetAllCells(CheckShapeCanPut(shape.info(), false) ? BlockType::normal : BlockType::disable);
}

void GamePanel::CheckBlocksCanPut() {
    for (IBlockHolder* slot : creaters_)
        if (slot && slot->HasShape())
            Grey(*slot->Shape());
    if (blockTemp_ && blockTemp_->HasShape())
        Grey(*blockTemp_->Shape());
}

// Only End can return true, and it does so when the shape has landed on the board or been parked
// in the holder.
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

// The highlights set here stay through the moves and are removed in DropPreviewed. The handler
// gets a raw BlockShape pointer in the std::any and has to cast to exactly that type.
void GamePanel::OnBlockBegin(const BlockShapePtr& shape) {
    shape->SetDragging(true);
    CheckShapeCanPut(shape->info(), true);
    Action(ActionType::BlockBegin, shape.get());
}

void GamePanel::OnBlockMove(const BlockShapePtr& shape) {
    // The last preview goes first: its shadow cells are not empty, so the shape would otherwise be
    // blocked by itself.
    ClearPreview();

    const IBoardGeometry& geo = geometry_ ? *geometry_ : DefaultGeometry();
    const Rect holder = geo.HolderRect();
    const bool holderFree = blockTemp_ && !blockTemp_->HasShape();
    // In the tutorial the holder is ignored while answer cells are lit, so the shape can be
    // previewed just on the answer.
    const bool skipHolder = guideMode_ && hasBlockHighlight();
    bool onHolder = false;
    const int n = shape->CellCount();
    for (int i = 0; i < n && !onHolder; ++i)
        onHolder = !skipHolder && holderFree && holder.Contains(shape->CellScreenCenter(i));
    if (blockTemp_)
        blockTemp_->SetHighlight(onHolder);
    if (onHolder)
        return; // partly over the holder: nothing on the board

    // The whole shape snaps by its reference cell; it shows only where every cell of it is free (and,
    // in the tutorial, one of the answer's highlighted cells).
    const auto& offsets = shape->info().shapePosList();
    if (static_cast<int>(offsets.size()) != n)
        return;
    const auto anchor = SnapAnchor(geo.BoardRect(), shape->ReferenceScreenCenter(), offsets);
    if (!anchor)
        return;
    // All cells are tested before one is marked, so a shape that does not fit leaves no partial
    // preview.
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
        // There are as many shape cells as offsets and one is taken per round, so a free one is
        // always left and best cannot stay -1. Squared distances are enough for comparing, and a
        // tie keeps the lower index.
        int best = -1;
        float bestD = 0;
        for (int i = 0; i < n; ++i) {
            if (taken[static_cast<size_t>(i)])
                continue;
            const Vec2 q = shape->CellScreenCenter(i);
            const float d = (q.x - centre.x) * (q.x - centre.x) + (q.y - centre.y) * (q.y - centre.y);
            if (best < 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        taken[static_cast<size_t>(best)] = true;
        ComBlock& c = Cell(at.x, at.y);
        c.SetType(BlockType::shadow);
        c.blockOnMe().shape = shape;
        c.blockOnMe().index = best;
    }
    CheckHint();
}

// Clear is for a shape that has been placed, Release for one that moves on to the holder. Either
// may drop the place's reference, so the caller has to keep one of its own.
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

void GamePanel::ClearPreview() {
    for (auto& c : cells_) {
        const BlockType t = c.curType();
        if (t != BlockType::shadow && t != BlockType::hint)
            continue;
        if (BlockShape* s = c.blockOnMe().Get())
            s->SetCellType(c.blockOnMe().index, BlockType::normal);
        c.blockOnMe().Reset();
        // The type before the preview is not stored but follows from the mark: a hint was laid
        // over a filled cell, a shadow over an empty one.
        c.SetType(t == BlockType::hint ? BlockType::normal : BlockType::empty);
    }
}

// Turns the shadow cells back into a Placement, or gives nullopt if the shape is in no place or is
// not previewed whole. With the counts equal, finding each offset among the covered cells is an
// exact match: for offsets (0, 0), (1, 0) over cells (4, 5), (5, 5) the anchor is (4, 5), since
// (5, 5) would need (6, 5).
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
    int turns = 0;
    // Turns are counted from the unturned shape: if the shape now shown is third in the cycle,
    // turns is 2. It stays 0 when no entry matches.
    const auto cycle = TurnCycle(shape.oriInfo(), BlockFactory::Instance().Lookup());
    for (size_t t = 0; t < cycle.size(); ++t)
        if (cycle[t]->id == shape.info().id)
            turns = static_cast<int>(t);
    return Placement{place, *anchor, turns};
}

// Places a shape without a drag. The tests come before the shape is turned or marked as picked up,
// so a refused placement costs nothing but the preview. GetPuzzleItem gives nullptr off the board,
// so any anchor may be passed in.
bool GamePanel::Apply(const Placement& placement) {
    BlockShapePtr shape = ShapeIn(placement.slot);
    if (!shape)
        return false;
    const BlockShapeInfo* record =
        Turned(shape->oriInfo(), placement.turns, BlockFactory::Instance().Lookup());
    if (!record)
        return false;
    const auto& offsets = record->shapePosList();
    if (static_cast<int>(offsets.size()) != shape->CellCount())
        return false;
    ClearPreview();
    for (const ShapePos& p : offsets) {
        const ComBlock* c = GetPuzzleItem(placement.anchor.x + p.x, placement.anchor.y + p.y);
        // In the tutorial only the answer's cells take the shape.
        if (!c || c->curType() != BlockType::empty || (guideMode_ && !c->IsHighlight()))
            return false;
    }
    // Brings the shape to the wanted turn. DropPreviewed later compares the same two ids to decide
    // whether a rotation is spent, so a shape turned back to its original costs none.
    if (record->id != shape->info().id) {
        if (record->id == shape->oriInfo().id) {
            shape->SetShowRotate(false);
        } else {
            shape->SetRotateInfo(const_cast<BlockShapeInfo*>(record));
            shape->SetShowRotate(true);
        }
    }
    // Picked up, as a drag does: whatever the placement sets off (an item spent, a verdict asked
    // for) no longer counts it as waiting in its place.
    shape->SetDragging(true);
    for (size_t i = 0; i < offsets.size(); ++i) {
        ComBlock& c = Cell(placement.anchor.x + offsets[i].x, placement.anchor.y + offsets[i].y);
        c.SetType(BlockType::shadow);
        c.blockOnMe().shape = shape;
        c.blockOnMe().index = static_cast<int>(i);
    }
    return DropPreviewed(shape);
}

// Moves a shape from one of the three slots to the empty holder. With the preview cleared no cell
// lands, and the holder's highlight is what makes DropPreviewed park the shape instead of sending
// it back.
bool GamePanel::Park(int slot) {
    if (slot < 0 || slot >= kHolderPlace || !blockTemp_ || blockTemp_->HasShape())
        return false;
    BlockShapePtr shape = ShapeIn(slot);
    if (!shape)
        return false;
    ClearPreview();
    shape->SetDragging(true);
    blockTemp_->SetHighlight(true);
    return DropPreviewed(shape);
}

bool GamePanel::OnDropBlock(const BlockShapePtr& shape) {
    // The preview at the release point decides, whatever move events came before (a fast drag may
    // have sent none over the board).
    OnBlockMove(shape);
    // Apply clears the preview and builds it anew from the Placement, so dragged and ready-made
    // placements follow one path.
    if (auto placement = PreviewPlacement(*shape))
        return Apply(*placement);
    // Not placed whole: nothing of it lands. Over the holder it parks, anywhere else it goes back.
    ClearPreview();
    return DropPreviewed(shape);
}

// Finishes a drop from the marks alone. As many shadow cells as the shape has cells means it
// lands, a highlighted holder means it parks, and otherwise it goes back and false is returned.
bool GamePanel::DropPreviewed(const BlockShapePtr& shape) {
    int n = 0;
    // Taken from the unturned shape, so turning it does not change its colour.
    const int color = ShapeColor(shape->oriInfo());
    for (auto& c : cells_)
        if (c.curType() == BlockType::shadow) {
            c.blockOnMe().Reset();
            c.Put();
            c.SetColor(color);
            ++n;
        }
    const int linePoints = CheckPuzzleRemove();
    int cleared = linePoints;
    RemoveHighlight();
    CheckBlocksCanPut();
    lastPoints_ = 0;

    const BlockShapeInfo& info = shape->info();
    const int value = info.value;
    if (n == shape->CellCount()) {
        // In mode -1 the shape's own value is added to the line points: a shape worth 4 that
        // completes one line counted as 10 scores 14. In other modes only lines score.
        if (puzzleMode_ == -1)
            cleared += value;
        lastPoints_ = cleared;
        // The total is shown, own value included, but only when a line was cleared.
        if (linePoints > 0 && view_)
            view_->ShowPoints(cleared, lastClearCentre_);
        if (info.id != shape->oriInfo().id) {
            if (spendRotate_)
                spendRotate_(-1, "gameUse");
            else
                Kestro::LogUtil::LogWarning(
                    "GamePanel: a rotated shape was placed but no rotate spender is wired");
        }
        BlockShapePtr keep = shape; // the slot may hold the last reference
        // The shape leaves its place before CheckPrepare runs; otherwise the last of the three
        // would still fill its slot and no new set would be dealt.
        TakeOut(*shape, true);
        shape->Dispose();
        if (puzzleMode_ == -1)
            CheckPrepare({});
        // The score goes out before SyncData, so points added by a ScoreGet handler are there when
        // the game is saved. CheckPrepare above has already sent a CheckResult, and a SyncData if
        // it dealt, so in mode -1 handlers must cope with getting these more than once per drop.
        Action(ActionType::BlockDrop, value);
        Kestro::Message::Send(MsgType::ScoreGet, cleared);
        Action(ActionType::SyncData);
        Action(ActionType::ShowHint);
        Action(ActionType::CheckResult);
        Sound("drop_board");
        return true;
    }
    if (!blockTemp_ || !blockTemp_->IsHighlight()) {
        shape->SetDragging(false);
        Sound("drop_fail");
        Action(ActionType::BlockCancel, shape.get());
        return false;
    }
    BlockShapePtr keep = shape;
    TakeOut(*shape, false);
    blockTemp_->PutBlock(keep, rotateMode_);
    if (puzzleMode_ == -1)
        CheckPrepare({});
    // Parking sends BlockDrop with the shape's value as well, but no ScoreGet, so a handler must
    // not take BlockDrop as points earned.
    Action(ActionType::BlockDrop, value);
    Action(ActionType::SyncData);
    Sound("drop_holder");
    return true;
}

// Plans how blocks fall towards higher y, without changing the board. Each column is walked from
// the bottom, and a block takes the lowest cell that is empty or being left and not yet taken.
// With blocks at 7 and 8 above an empty 9, the moves are 8 to 9, then 7 to 8; apply them in this
// order, or a block lands on one that has not moved yet.
std::vector<GamePanel::MagnetMove> GamePanel::MagnetMoves() const {
    std::vector<MagnetMove> moves;
    for (int x = 0; x < kSize; ++x) {
        std::array<bool, kSize> leaving{}, targeted{};
        for (int i = kSize - 1; i >= 0; --i) {
            if (Cell(x, i).curType() == BlockType::empty)
                continue;
            for (int j = kSize - 1; j > i; --j) {
                if ((Cell(x, j).curType() == BlockType::empty || leaving[static_cast<size_t>(j)]) &&
                    !targeted[static_cast<size_t>(j)]) {
                    leaving[static_cast<size_t>(i)] = true;
                    targeted[static_cast<size_t>(j)] = true;
                    moves.push_back({{x, i}, {x, j}});
                    break;
                }
            }
        }
    }
    return moves;
}

void GamePanel::ApplyMagnetMove(const MagnetMove& move) {
    ComBlock* from = GetPuzzleItem(move.from.x, move.from.y);
    ComBlock* to = GetPuzzleItem(move.to.x, move.to.y);
    if (!from || !to)
        return;
    // Read before Remove, because the colour has to be carried over to the target cell.
    const int color = from->Color();
    from->Remove();
    to->Put();
    to->SetColor(color);
}

// The whole plan is made before the first move, so the moves do not affect it. Lines completed by
// the fall are not cleared here.
void GamePanel::ApplyMagnet() {
    for (const auto& m : MagnetMoves())
        ApplyMagnetMove(m);
}

} // namespace kb
