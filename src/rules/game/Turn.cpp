/*
 * Plays turns by changing a GameState in place and returning a TurnResult. PlayTurn and ParkTurn
 * both test the move, read the shape's record, change the board and the places, refill in endless
 * games, and judge what is left. A refused move leaves the state as it was and still carries a
 * verdict. PlacedRecord finds the record for the tests, the moves and the verdict alike.
 */
#include "rules/game/Turn.h"

#include "rules/game/ComBlock.h"

namespace kb {

const BlockShapeInfo* PlacedRecord(const GameState& state, int place, int turns, const ShapeLookup& lookup) {
    if (place < 0 || place >= kPlaceCount || !lookup)
        return nullptr;
    const int id = state.places[static_cast<size_t>(place)];
    if (id < 0)
        return nullptr;
    const BlockShapeInfo* ori = lookup(id);
    return ori ? Turned(*ori, turns, lookup) : nullptr;
}

bool CanPlay(const GameState& state, const Placement& p, const TurnRules& rules, const ShapeLookup& lookup) {
    const BlockShapeInfo* record = PlacedRecord(state, p.slot, p.turns, lookup);
    if (!record || record->shapePosList().empty())
        return false;
    for (const ShapePos& o : record->shapePosList()) {
        const int x = p.anchor.x + o.x, y = p.anchor.y + o.y;
        // InBoard also keeps the guide index below within its 100 bits: cell (3, 4) is bit 43.
        if (!BoardState::InBoard(x, y) || state.board.Filled(x, y))
            return false;
        if (rules.guided && !rules.guideCells.test(static_cast<size_t>(x + 10 * y)))
            return false;
    }
    return true;
}

bool Refill(GameState& state, const ShapeDraw& draw, std::array<int, 3>* drawn) {
    // The holder does not count: the slots refill while it still keeps a shape.
    if (!state.SlotsEmpty())
        return false;
    for (size_t i = 0; i < 3; ++i) {
        // Without a draw function the slots stay empty, yet the refill still counts as done.
        state.places[i] = draw ? draw() : -1;
        state.shownTurns[i] = 0;
        if (drawn)
            (*drawn)[i] = state.places[i];
    }
    return true;
}

Verdict JudgeState(const GameState& state, const TurnRules& rules, const ShapeLookup& lookup) {
    Waiting w;
    // Each place is judged in the orientation it shows; an unknown shape becomes nullptr, which
    // Judge counts as an empty place.
    for (int i = 0; i < kPlaceCount; ++i)
        w.places[static_cast<size_t>(i)] =
            PlacedRecord(state, i, state.shownTurns[static_cast<size_t>(i)], lookup);
    return Judge(state.board.Free(), w, {rules.rotateMode, !rules.Endless()}, lookup);
}

TurnResult PlayTurn(GameState& state, const Placement& p, const TurnRules& rules, const ShapeLookup& lookup,
                    const ShapeDraw& draw) {
    TurnResult r;
    r.place = p.slot;
    r.placement = p;
    if (!CanPlay(state, p, rules, lookup)) {
        r.verdict = JudgeState(state, rules, lookup);
        return r;
    }
    // The turns count from the unrotated record, whatever orientation the place shows.
    const BlockShapeInfo* record = PlacedRecord(state, p.slot, p.turns, lookup);
    const size_t place = static_cast<size_t>(p.slot);
    r.kind = TurnResult::Kind::Placed;
    r.shapeId = state.places[place];
    r.recordId = record->id;
    r.value = record->value;
    r.turned = record->id != r.shapeId;
    // CanPlay found this id through the same lookup, so ori is not null as long as the lookup
    // answers the same throughout the turn.
    const BlockShapeInfo* ori = lookup(r.shapeId);
    r.board = PlaceShape(state.board, record->shapePosList(), p.anchor, ShapeColor(*ori), rules.Clear());
    r.points = r.board.clearPoints + (rules.Endless() ? r.value : 0);
    // Emptied before Refill, which does nothing while a slot still holds a shape.
    state.places[place] = -1;
    state.shownTurns[place] = 0;
    // Drawn before the points are added to the game: the new shapes come with the score from before.
    if (rules.Endless())
        r.refilled = Refill(state, draw, &r.refill);
    // Judged last, so that the cleared lines and the new shapes count.
    r.verdict = JudgeState(state, rules, lookup);
    return r;
}

TurnResult ParkTurn(GameState& state, int slot, const TurnRules& rules, const ShapeLookup& lookup,
                    const ShapeDraw& draw) {
    TurnResult r;
    r.place = slot;
    r.placement = Placement{slot, {}, 0};
    const bool guideBlocks = rules.guided && rules.guideCells.any();
    if (slot < 0 || slot >= kHolderPlace || state.places[static_cast<size_t>(slot)] < 0 ||
        state.places[kHolderPlace] >= 0 || guideBlocks) {
        r.verdict = JudgeState(state, rules, lookup);
        return r;
    }
    const size_t s = static_cast<size_t>(slot);
    const BlockShapeInfo* shown = PlacedRecord(state, slot, state.shownTurns[s], lookup);
    r.kind = TurnResult::Kind::Parked;
    r.shapeId = state.places[s];
    // A shape the lookup lacks can still be parked, under its unrotated id and with value 0.
    r.recordId = shown ? shown->id : r.shapeId;
    r.value = shown ? shown->value : 0;
    // Id and orientation move together, so the holder shows the shape as the slot did.
    state.places[kHolderPlace] = state.places[s];
    state.shownTurns[kHolderPlace] = state.shownTurns[s];
    state.places[s] = -1;
    state.shownTurns[s] = 0;
    // Lines already full (a prepared board) go with any drop, a park included; they score nothing.
    r.board = ClearFullLines(state.board, rules.Clear());
    if (rules.Endless())
        r.refilled = Refill(state, draw, &r.refill);
    r.verdict = JudgeState(state, rules, lookup);
    return r;
}

} // namespace kb
