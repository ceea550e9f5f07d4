/*
 * Tries out what each held item would do to a stuck endless game and picks the one to offer.
 * JudgeState first confirms that the game is stuck, then runs again on altered copies: the rules
 * with rotate mode on, and the board after the magnet's moves and line clears. The caller's state
 * and rules stay as they were.
 */
#include "rules/game/LastChance.h"

namespace kb {

LastChance FindLastChance(const GameState& state, const TurnRules& rules, const ItemStock& stock,
                          const ShapeLookup& lookup) {
    LastChance c;
    if (!rules.Endless() || rules.guided || !JudgeState(state, rules, lookup).stuck)
        return c;
    // With rotate mode already on, the stuck verdict has taken turned shapes into account.
    if (stock.rotates > 0 && !rules.rotateMode) {
        TurnRules turned = rules;
        turned.rotateMode = true;
        c.rotateFrees = !JudgeState(state, turned, lookup).stuck;
    }
    if (stock.magnets > 0) {
        const auto moves = MagnetMoves(state.board);
        if (!moves.empty()) {
            // As the session plays it: the fall, then the lines it completes go.
            GameState after = state;
            ApplyMagnet(after.board, moves);
            ClearFullLines(after.board, rules.Clear());
            c.magnetFrees = !JudgeState(after, rules, lookup).stuck;
        }
    }
    c.offered = c.rotateFrees   ? LastChanceItem::Rotate
                : c.magnetFrees ? LastChanceItem::Magnet
                                : LastChanceItem::None;
    return c;
}

const char* LastChanceName(LastChanceItem item) {
    switch (item) {
    case LastChanceItem::Magnet:
        return "magnet";
    case LastChanceItem::Rotate:
        return "rotate";
    case LastChanceItem::None:
        break;
    }
    return "none";
}

} // namespace kb
