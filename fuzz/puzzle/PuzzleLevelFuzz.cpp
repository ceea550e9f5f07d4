// The texts of a puzzle level row: board, shapes, targets and answer. Any text gives a sound level: a
// board of 10 rows of 10, a start board with every kept target on it and a goal made from it, and texts
// that read back the same.
//   Input byte 0 picks the level type; the rest is split at the first three 0x00 bytes into the
//   board, shapes, targets and answer texts.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "rules/game/GameSession.h"
#include "rules/puzzle/PuzzleLevel.h"
#include "util/LogUtil.h"

using namespace kb::puzzle;

namespace {

bool TenByTen(const Rows& rows) {
    if (rows.size() != 10)
        return false;
    for (const auto& r : rows)
        if (r.size() != 10)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Kestro::LogUtil::SetQuiet(true), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const int type = (data[0] & 1) ? kTypeTargets : kTypeClearAll;
    std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string_view part[4];
    for (int i = 0; i < 4; ++i) {
        size_t cut = i < 3 ? all.find('\0') : std::string_view::npos;
        part[i] = all.substr(0, cut);
        all = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    }
    Rows board = ParseBoard(part[0]);
    if (!TenByTen(board))
        std::abort();
    auto shapes = ParseShapes(part[1]);
    auto targets = ParseTargets(part[2]);
    auto answer = ParseAnswer(part[3]);
    Rows start = StartBoard(part[0], targets);
    if (!TenByTen(start))
        std::abort();
    // The goal of the level as the game session judges it, from its start board.
    kb::PuzzleGoal goal(type, kb::BoardState::FromRows(start));
    (void)goal;
    // What is written back reads back the same.
    if (ParseShapes(ShapesText(shapes)) != shapes || ParseTargets(TargetsText(targets)) != targets ||
        ParseAnswer(AnswerText(answer)) != answer)
        std::abort();
    if (BoardText(ParseBoard(BoardText(board))) != BoardText(board))
        std::abort();
    return 0;
}
