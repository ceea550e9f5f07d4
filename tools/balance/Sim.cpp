/*
 * Plays endless games with a bot, with no screen, to measure how long they last and where they
 * end. Catalogue turns a mode's shape records into bit masks and precomputes the weights per score
 * band; it is built once and then read through a const reference by the games. Game::Play loops
 * over Choose and Apply: choosing searches on the bit-mask Board, while applying converts the
 * state to the game's own form, runs the real turn function and converts back. A shape is an index
 * into the catalogue inside this code and a record id outside it, so the crossings go through
 * PositionOf and Lookup. Shape draws and random moves share one Rng per game, so the same seed and
 * options repeat the same game.
 */
#include "Sim.h"

#include <algorithm>
#include <bit>
#include <map>

#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/RandomUtils.h"

namespace kb::balance {

// Picks one of 2^24 + 1 evenly spaced steps, so k = 0 gives exactly 0 and k = 2^24 gives exactly
// total. The product is formed in double and narrowed once at the end.
float Rng::Closed(float total) {
    constexpr uint64_t kSteps = uint64_t{1} << 24;
    const uint64_t k = Next() % (kSteps + 1);
    return static_cast<float>(static_cast<double>(k) / static_cast<double>(kSteps) *
                              static_cast<double>(total));
}

// The multiplier is odd, so different game numbers give different products modulo 2^64 and
// therefore different generator states. The Next() call then scatters neighbouring game numbers
// into unrelated-looking seeds. Changing either step changes the games an existing run seed
// produces.
uint64_t GameSeed(uint64_t runSeed, uint64_t game) {
    Rng r(runSeed ^ (game * 0xD1B54A32D192ED03ull));
    return r.Next();
}

// ---- catalogue ----------------------------------------------------------------------------------

Catalogue::Catalogue(GameType mode) : mode_(mode), list_(&Kestro::app().Get<BlockFactory>().List(mode)) {
    // shapes_ must keep exactly the order and length of this list: weight indexes, positions_ and
    // cycle all refer to the same positions.
    const auto& list = *list_;
    std::map<int, int>& position = positions_; // id -> first position
    // emplace leaves an existing key alone, so a repeated id keeps its first position.
    for (size_t i = 0; i < list.size(); ++i)
        position.emplace(list[i]->id, static_cast<int>(i));
    shapes_.reserve(list.size());
    for (const BlockShapeInfo* info : list) {
        ShapeMask s;
        s.info = info;
        s.value = info->value;
        const auto& cells = info->shapePosList(); // parsed here, before any game thread reads it
        s.cells = static_cast<int>(cells.size());
        // The minimum and maximum both start at 0, so the box takes in the anchor cell (0, 0) even
        // if the shape has no cell there. Cells with x from -1 to 1 give minX = -1 and w = 1 -
        // (-1) + 1 = 3.
        int maxX = 0, maxY = 0;
        for (const ShapePos& p : cells) {
            s.minX = std::min(s.minX, p.x);
            s.minY = std::min(s.minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        s.w = maxX - s.minX + 1;
        s.h = maxY - s.minY + 1;
        // rows holds five rows, so a taller shape can't be stored. Such a record keeps its place
        // in the list to leave the indexes aligned, and a width of 11 fails the fit tests on a
        // board 10 wide.
        if (cells.empty() || s.w > 10 || s.h > 5) {
            s.w = 11; // fits nowhere
        } else {
            for (const ShapePos& p : cells)
                s.rows[static_cast<size_t>(p.y - s.minY)] |= static_cast<uint16_t>(1u << (p.x - s.minX));
        }
        shapes_.push_back(std::move(s));
    }
    // This needs positions_ complete and runs after the loop above, since a cycle may refer to
    // records further down the list. at() throws if a record of the cycle has an id that isn't in
    // this mode's list.
    const ShapeLookup lookup = Lookup();
    for (ShapeMask& s : shapes_)
        for (const BlockShapeInfo* r : TurnCycle(*s.info, lookup))
            s.cycle.push_back(position.at(r->id));

    // Starting with 0 guarantees a first band even when the table has no edges. Sorting, dropping
    // duplicates and dropping negatives then leave a strictly ascending list from 0, which
    // BandOf's binary search relies on.
    edges_.push_back(0);
    auto addEdges = [this](const auto& bands) {
        for (const auto& band : bands)
            edges_.push_back(band.score());
    };
    for (const auto& row : GameConfig::getConfig().blockcreaterates()) {
        if (mode == GameType::Hell)
            addEdges(row.hellrates());
        else
            addEdges(row.normalrates());
    }
    std::sort(edges_.begin(), edges_.end());
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
    edges_.erase(std::remove_if(edges_.begin(), edges_.end(), [](int e) { return e < 0; }), edges_.end());
    // The weights are sampled at the lower edge and reused for the whole band, so weights_[i]
    // belongs to edges_[i]. This holds as long as weights change at no score other than an edge.
    for (int edge : edges_) {
        const auto w = BlockFactory::Weights(mode, edge);
        weights_.emplace_back(w.begin(), w.end());
    }
}

// Finds the last edge not above the score. With edges 0, 500, 1000 a score of 499 gives band 0 and
// 500 gives band 1. A negative score would come out as -1 and is raised to 0.
int Catalogue::BandOf(int score) const {
    auto it = std::upper_bound(edges_.begin(), edges_.end(), score);
    return std::max(0, static_cast<int>(it - edges_.begin()) - 1);
}

// The weighted pick gets its random number from the caller's Rng through the callback, which keeps
// games independent of each other. An index outside the catalogue becomes -1, an empty slot.
int Catalogue::Draw(int score, Rng& rng) const {
    const auto& w = weights_[static_cast<size_t>(BandOf(score))];
    const int k = RandomUtils::GetRandomWeightedIndex(std::span<const float>(w),
                                                      [&rng](float total) { return rng.Closed(total); });
    return k < 0 || static_cast<size_t>(k) >= shapes_.size() ? -1 : k;
}

int Catalogue::PositionOf(int id) const {
    auto it = positions_.find(id);
    return it == positions_.end() ? -1 : it->second;
}

// The returned function captures this, so it must not outlive the catalogue or be used after the
// catalogue has moved.
ShapeLookup Catalogue::Lookup() const {
    return [this](int id) -> const BlockShapeInfo* {
        const int k = PositionOf(id);
        return k < 0 ? nullptr : (*list_)[static_cast<size_t>(k)];
    };
}

// ---- board --------------------------------------------------------------------------------------

int Board::Filled() const {
    int n = 0;
    for (uint16_t r : rows)
        n += std::popcount(r);
    return n;
}

// Board bits mean filled while BoardCells is told what is free, hence the negation.
BoardCells Board::Cells() const {
    BoardCells c;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            c.SetFree(x, y, !(rows[static_cast<size_t>(y)] >> x & 1u));
    return c;
}

// The bounds test has to come first: it keeps the row index below 10 and stops shape bits from
// being shifted past column 9, where no board bit could collide with them.
bool FitsTopLeft(const Board& b, const ShapeMask& s, int x, int y) {
    if (x < 0 || y < 0 || x + s.w > 10 || y + s.h > 10)
        return false;
    for (int r = 0; r < s.h; ++r)
        if (b.rows[static_cast<size_t>(y + r)] & (s.rows[static_cast<size_t>(r)] << x))
            return false;
    return true;
}

// The caller must have checked the position with FitsTopLeft; nothing is tested here. Rows and
// columns are both found before anything is cleared, so a crossing row and column both count:
// lines = 2 and cleared = 20, though 19 distinct cells go.
Board Land(const Board& b, const ShapeMask& s, int x, int y, int& cleared, int& lines) {
    Board n = b;
    for (int r = 0; r < s.h; ++r)
        n.rows[static_cast<size_t>(y + r)] |= static_cast<uint16_t>(s.rows[static_cast<size_t>(r)] << x);
    uint16_t cols = kFullRow;
    for (uint16_t r : n.rows)
        cols &= r;
    // Just the rows the shape covers can have become full, provided the board came in with no full
    // row. Columns need the whole board, as done above.
    int fullRows = 0;
    for (int r = 0; r < s.h; ++r)
        fullRows += n.rows[static_cast<size_t>(y + r)] == kFullRow;
    const int fullCols = std::popcount(cols);
    lines = fullRows + fullCols;
    cleared = 10 * lines;
    if (lines) {
        for (uint16_t& r : n.rows)
            r = r == kFullRow ? 0 : static_cast<uint16_t>(r & ~cols);
    }
    return n;
}

// Works on a whole row at once: shifting the row left puts each cell's left neighbour on its own
// bit, shifting right does the same for the right neighbour. The bits or-ed in are the side walls,
// and a full row stands in for the ceiling and the floor.
int IsolatedHoles(const Board& b) {
    int holes = 0;
    for (size_t y = 0; y < 10; ++y) {
        const unsigned r = b.rows[y];
        const unsigned freeCells = ~r & kFullRow;
        if (!freeCells)
            continue;
        const unsigned left = (r << 1) | 1u;
        const unsigned right = (r >> 1) | (1u << 9);
        const unsigned up = y > 0 ? b.rows[y - 1] : kFullRow;
        const unsigned down = y < 9 ? b.rows[y + 1] : kFullRow;
        holes += std::popcount(freeCells & left & right & up & down);
    }
    return holes;
}

int Transitions(const Board& b) {
    int n = 0;
    for (size_t y = 0; y < 10; ++y) {
        // The row moves up one bit to make room for walls at bits 0 and 11. Xor with itself
        // shifted by one then marks the 11 borders between the 12 positions. An empty board scores
        // 2 per row plus 10 at the top and 10 at the floor, 40 in total.
        const unsigned walled = (static_cast<unsigned>(b.rows[y]) << 1) | 1u | (1u << 11);
        n += std::popcount((walled ^ (walled >> 1)) & 0x7FFu);
        const unsigned above = y > 0 ? b.rows[y - 1] : kFullRow;
        n += std::popcount((above ^ b.rows[y]) & kFullRow);
    }
    return n + std::popcount(~static_cast<unsigned>(b.rows[9]) & kFullRow);
}

// Gravity needs just the number of filled cells per column: a column with 3 becomes rows 7, 8 and
// 9. Rows and columns are judged together before clearing, and nothing falls a second time
// afterwards.
Board Magnet(const Board& b) {
    Board n;
    for (int x = 0; x < 10; ++x) {
        int count = 0;
        for (uint16_t r : b.rows)
            count += r >> x & 1u;
        for (int y = 10 - count; y < 10; ++y)
            n.rows[static_cast<size_t>(y)] |= static_cast<uint16_t>(1u << x);
    }
    uint16_t cols = kFullRow;
    for (uint16_t r : n.rows)
        cols &= r;
    for (uint16_t& r : n.rows)
        r = r == kFullRow ? 0 : static_cast<uint16_t>(r & ~cols);
    return n;
}

bool AnyFit(const Board& b, const ShapeMask& s) {
    for (int x = 0; x + s.w <= 10; ++x)
        for (int y = 0; y + s.h <= 10; ++y)
            if (FitsTopLeft(b, s, x, y))
                return true;
    return false;
}

const char* StrategyName(Strategy s) {
    switch (s) {
    case Strategy::Random:
        return "random";
    case Strategy::Greedy:
        return "greedy";
    case Strategy::LookAhead:
        return "lookahead";
    }
    return "?";
}

// Compares against StrategyName, so the two can't drift apart, but a new strategy must also be
// added to this list. The match is exact and case-sensitive.
std::optional<Strategy> ParseStrategy(std::string_view name) {
    for (Strategy s : {Strategy::Random, Strategy::Greedy, Strategy::LookAhead})
        if (name == StrategyName(s))
            return s;
    return std::nullopt;
}

// ---- game ---------------------------------------------------------------------------------------

namespace {

// Visits columns from left to right and each column from top to bottom. The order matters: it
// decides which of several equal moves the bots keep and which move a random index means, so
// changing it changes the games a seed produces.
template <class F> void ForEachFit(const Board& b, const ShapeMask& s, F&& f) {
    for (int x = 0; x + s.w <= 10; ++x)
        for (int y = 0; y + s.h <= 10; ++y)
            if (FitsTopLeft(b, s, x, y))
                f(x, y);
}

// A probe for free room, not a catalogue record: info stays null, so it is fit for AnyFit and not
// for building a move.
const ShapeMask kSquare3 = [] {
    ShapeMask m;
    m.rows = {7, 7, 7, 0, 0};
    m.w = m.h = 3;
    return m;
}();

// Searches use the top-left of the bounding box, the game uses the anchor. With minX = -1, a
// top-left column of 4 means an anchor column of 5.
Placement ToPlacement(int place, const ShapeMask& s, int x, int y) {
    return Placement{place, CellPos{x - s.minX, y - s.minY}, 0};
}

} // namespace

Game::Game(const Catalogue& cat, const SimOptions& opt, uint64_t seed) : cat_(cat), opt_(opt), rng_(seed) {
    Refill();
}

// Fills the three ordinary slots and leaves the holder alone. It is called here for the opening
// set; later sets come from the draw callback in Apply.
void Game::Refill() {
    for (int i = 0; i < 3; ++i)
        st_.places[static_cast<size_t>(i)] = cat_.Draw(st_.score, rng_);
}

Verdict Game::Judge() const {
    Waiting w;
    for (size_t i = 0; i < 4; ++i)
        w.places[i] = st_.places[i] < 0 ? nullptr : cat_.Shapes()[static_cast<size_t>(st_.places[i])].info;
    return kb::Judge(st_.board.Cells(), w, JudgeRules{}, cat_.Lookup());
}

std::vector<Placement> Game::Placements() const {
    std::vector<Placement> out;
    for (int p = 0; p < 4; ++p) {
        const int k = st_.places[static_cast<size_t>(p)];
        if (k < 0)
            continue;
        const ShapeMask& s = cat_.Shapes()[static_cast<size_t>(k)];
        ForEachFit(st_.board, s, [&](int x, int y) { out.push_back(ToPlacement(p, s, x, y)); });
    }
    return out;
}

bool Game::AnyPlacement() const {
    for (int k : st_.places)
        if (k >= 0 && AnyFit(st_.board, cat_.Shapes()[static_cast<size_t>(k)]))
            return true;
    return false;
}

// Called when no placement is available. The real verdict may name a slot to park in the holder;
// otherwise the empty result tells Play that the game is over.
std::optional<Move> Game::StuckMove() {
    const Verdict v = Judge();
    if (!v.stuck && v.hintSlot >= 0)
        return Move{Placement{v.hintSlot, {}, 0}, true};
    return std::nullopt;
}

std::optional<Move> Game::Choose() {
    switch (opt_.strategy) {
    case Strategy::Random:
        return ChooseRandom();
    case Strategy::Greedy:
        return ChooseGreedy();
    case Strategy::LookAhead:
        return ChooseLookAhead();
    }
    return std::nullopt;
}

// Uniform over placements, not over shapes, so a shape that fits in 30 places is picked three
// times as often as one that fits in 10.
std::optional<Move> Game::ChooseRandom() {
    const auto all = Placements();
    if (all.empty())
        return StuckMove();
    return Move{all[static_cast<size_t>(rng_.Below(static_cast<int>(all.size())))], false};
}

// Ranks by cells cleared, then by fewest isolated holes: clearing 10 with three holes beats
// clearing none with no holes. Starting bestCleared at -1 lets the first candidate in, and a full
// tie keeps the earlier one.
std::optional<Move> Game::ChooseGreedy() {
    int bestCleared = -1, bestHoles = 0;
    std::optional<Move> best;
    for (int p = 0; p < 4; ++p) {
        const int k = st_.places[static_cast<size_t>(p)];
        if (k < 0)
            continue;
        const ShapeMask& s = cat_.Shapes()[static_cast<size_t>(k)];
        ForEachFit(st_.board, s, [&](int x, int y) {
            int cleared = 0, lines = 0;
            const Board n = Land(st_.board, s, x, y, cleared, lines);
            if (cleared < bestCleared)
                return;
            const int holes = IsolatedHoles(n);
            if (cleared > bestCleared || holes < bestHoles) {
                bestCleared = cleared;
                bestHoles = holes;
                best = Move{ToPlacement(p, s, x, y), false};
            }
        });
    }
    return best ? best : StuckMove();
}

// Beam search over the known shapes. It plays out sequences of placements and parkings, keeps the
// opt_.beam best unfinished states per depth, and returns the first move of the best final state.
// The rest of the plan is dropped and the search starts afresh on the next turn.
std::optional<Move> Game::ChooseLookAhead() {
    struct Node {
        GameState st;
        Move first;
        int gained = 0;
        double value = 0;
        bool done = false; // the set is used up: the next shapes are a new draw
    };
    // The holder is left out on purpose: a set counts as used up when the three ordinary slots are
    // empty, whatever is held.
    auto slotsLeft = [](const GameState& s) {
        return (s.places[0] >= 0) + (s.places[1] >= 0) + (s.places[2] >= 0);
    };
    // Sets the value from scratch out of the points gained so far and the current board, so
    // nothing but gained builds up along a path. An empty board with a free holder and no points
    // gives 0 - 0 - 40 + 3 = -37.
    auto evaluate = [&](Node& n) {
        // Points now, and a board that stays open: few shut-in cells, smooth edges between free and
        // filled cells, room for a 3x3 square, the holder free for later.
        n.value = n.gained - 6.0 * IsolatedHoles(n.st.board) - Transitions(n.st.board);
        if (n.st.places[kHolderPlace] < 0)
            n.value += 3;
        if (!AnyFit(n.st.board, kSquare3))
            n.value -= 20;
    };
    // With nothing to place the game is judged as the game screen judges it: parking is a way out
    // only where the holder hint applies.
    if (!AnyPlacement())
        return StuckMove();
    // Placing or parking from an ordinary slot uses up one of them, while placing from the holder
    // uses none. The extra step leaves room for one holder placement within the set.
    const int depth = slotsLeft(st_) + 1;
    std::vector<Node> beam{Node{st_, {}, 0, 0, false}};
    std::optional<Node> bestLeaf;
    for (int d = 0; d < depth && !beam.empty(); ++d) {
        std::vector<Node> next;
        for (const Node& n : beam) {
            bool expanded = false;
            for (int p = 0; p < 4; ++p) {
                const int k = n.st.places[static_cast<size_t>(p)];
                if (k < 0)
                    continue;
                const ShapeMask& s = cat_.Shapes()[static_cast<size_t>(k)];
                ForEachFit(n.st.board, s, [&](int x, int y) {
                    Node c;
                    c.st = n.st;
                    int cleared = 0, lines = 0;
                    c.st.board = Land(n.st.board, s, x, y, cleared, lines);
                    c.st.places[static_cast<size_t>(p)] = -1;
                    c.gained = n.gained + cleared + s.value;
                    // The root's move is fixed at depth 0 and handed down unchanged, so whichever
                    // leaf wins knows which move to play now.
                    c.first = d == 0 ? Move{ToPlacement(p, s, x, y), false} : n.first;
                    c.done = slotsLeft(c.st) == 0;
                    evaluate(c);
                    next.push_back(std::move(c));
                    expanded = true;
                });
                // Parking is tried even where the shape fits, but just into an empty holder. The
                // board and the points stay as they are.
                if (p < kHolderPlace && n.st.places[kHolderPlace] < 0) {
                    Node c = n;
                    c.st.places[kHolderPlace] = k;
                    c.st.places[static_cast<size_t>(p)] = -1;
                    if (d == 0)
                        c.first = Move{Placement{p, {}, 0}, true};
                    c.done = slotsLeft(c.st) == 0;
                    evaluate(c);
                    // Must follow evaluate, which overwrites value. With the lost bonus for a free
                    // holder, parking ranks 4 below the same state before it.
                    c.value -= 1; // parking alone gains nothing
                    next.push_back(std::move(c));
                    expanded = true;
                }
            }
            // A dead end: nothing fits and the holder is taken. It stays a candidate in case every
            // line ends this way, and 1000 per unplaced shape makes the one that got furthest win.
            // At depth 0 there is no first move to return yet.
            if (!expanded && d > 0) {
                Node dead = n;
                dead.value -= 1000.0 * slotsLeft(n.st);
                if (!bestLeaf || dead.value > bestLeaf->value)
                    bestLeaf = dead;
            }
        }
        std::vector<Node> open;
        for (Node& c : next) {
            if (c.done) {
                if (!bestLeaf || c.value > bestLeaf->value)
                    bestLeaf = c;
            } else {
                open.push_back(std::move(c));
            }
        }
        // Ordering just the kept part is enough, since the rest is cut off.
        const size_t keep = std::min(open.size(), static_cast<size_t>(opt_.beam));
        std::partial_sort(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(keep), open.end(),
                          [](const Node& a, const Node& b) { return a.value > b.value; });
        open.resize(keep);
        // At the last depth, states with shapes left over still compete as leaves; otherwise their
        // lines would be lost when the loop ends.
        if (d + 1 == depth)
            for (Node& c : open)
                if (!bestLeaf || c.value > bestLeaf->value)
                    bestLeaf = c;
        beam = std::move(open);
    }
    if (!bestLeaf)
        return StuckMove();
    return bestLeaf->first;
}

// The bit board knows just filled or free, so each filled cell gets the same plain block.
// Catalogue positions become record ids, the form the turn function works with.
kb::GameState Game::TurnState() const {
    kb::GameState t;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (st_.board.rows[static_cast<size_t>(y)] >> x & 1u)
                t.board.At(x, y) = {BlockType::normal, 1, 1, false};
    for (size_t i = 0; i < 4; ++i)
        t.places[i] = st_.places[i] < 0 ? -1 : cat_.Shapes()[static_cast<size_t>(st_.places[i])].info->id;
    return t;
}

// Restores the board and the slots but not the score, which Apply adds itself. An id shared by
// several records comes back as the first of them.
void Game::SetTurnState(const kb::GameState& t) {
    st_.board = Board{};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (t.board.Filled(x, y))
                st_.board.rows[static_cast<size_t>(y)] |= static_cast<uint16_t>(1u << x);
    for (size_t i = 0; i < 4; ++i)
        st_.places[i] = t.places[i] < 0 ? -1 : cat_.PositionOf(t.places[i]);
}

int Game::Apply(const Move& m, int* linesOut) {
    if (linesOut)
        *linesOut = 0;
    // The turn works on a copy, so a refused move leaves the board, slots and score untouched.
    kb::GameState t = TurnState();
    // Refilled slots are drawn from the game's own random source, with the score before the points.
    const kb::ShapeDraw draw = [this] {
        const int k = cat_.Draw(st_.score, rng_);
        return k < 0 ? -1 : cat_.Shapes()[static_cast<size_t>(k)].info->id;
    };
    const kb::TurnResult r = m.park ? kb::ParkTurn(t, m.placement.slot, {}, cat_.Lookup(), draw)
                                    : kb::PlayTurn(t, m.placement, {}, cat_.Lookup(), draw);
    if (!r.Accepted())
        return 0;
    SetTurnState(t);
    // Added after the turn has run, because the draw callback reads st_.score during it and must
    // see the old value.
    st_.score += r.points;
    if (linesOut)
        *linesOut = static_cast<int>(r.board.lines.size());
    return r.points;
}

GameResult Game::Play() {
    GameResult r;
    r.bandPlacements.assign(cat_.BandEdges().size(), 0);
    r.binPlacements.assign(static_cast<size_t>(opt_.bins), 0);
    // With 100 bins of width 100, a score of 250 falls in bin 2 and 12345 in bin 99 instead of
    // 123. Both options must be at least 1.
    auto binOf = [this](int score) { return std::min(opt_.bins - 1, score / opt_.binWidth); };
    while (true) {
        if (r.placements >= opt_.placementCap) {
            r.capped = true;
            break;
        }
        const auto m = Choose();
        if (!m)
            break;
        // Parking uses no placement, so it counts neither toward the cap nor in the bands and
        // bins.
        if (m->park) {
            ++r.parks;
            Apply(*m);
            continue;
        }
        // Counted before Apply, so a placement belongs to the band and bin of the score it was
        // made at, not the one it leads to.
        ++r.bandPlacements[static_cast<size_t>(cat_.BandOf(st_.score))];
        ++r.binPlacements[static_cast<size_t>(binOf(st_.score))];
        int lines = 0;
        Apply(*m, &lines);
        ++r.placements;
        r.clears += lines > 0;
        r.combos += lines > 1;
        r.lines += lines;
    }
    r.score = st_.score;
    // Set for capped games too, where it is just the band the score had reached; check capped
    // before counting it as a death.
    r.deathBand = cat_.BandOf(st_.score);
    r.deathBin = binOf(st_.score);
    if (!r.capped) {
        const Board magnet = Magnet(st_.board);
        for (int k : st_.places) {
            if (k < 0)
                continue;
            const ShapeMask& s = cat_.Shapes()[static_cast<size_t>(k)];
            // Starts at 1 because cycle[0] is the shape as it already stands. Both checks test one
            // waiting shape at a time, the turns on the board as it is and the magnet with the
            // shape unturned, so the two aids are measured separately.
            for (size_t t = 1; t < s.cycle.size(); ++t)
                r.rotateWouldSave =
                    r.rotateWouldSave || AnyFit(st_.board, cat_.Shapes()[static_cast<size_t>(s.cycle[t])]);
            r.magnetWouldSave = r.magnetWouldSave || AnyFit(magnet, s);
        }
    }
    return r;
}

} // namespace kb::balance
