#pragma once
// A puzzle level as plain data: the texts of a `puzzles` row parsed into a board, the given shapes,
// the target cells and the stored answer, and the goal of the level read off a board. No window, no
// singleton: the level screen, the puzzle manager and the level tools share these.
#include <string>
#include <string_view>
#include <vector>

#include "defs/GameTypes.h"

namespace kb::puzzle {

// Puzzle types: clear every block, or clear every target cell.
inline constexpr int kTypeClearAll = 1;
inline constexpr int kTypeTargets = 2;

// The picture on a target cell and the goal icon of the target type.
inline constexpr const char* kTargetBlockIcon = "ui://Puzzle/collect_icon01";
inline constexpr const char* kTargetUiIcon = "ui://Puzzle/Challenge_image_Block0301b";

// A target cell: x the row, y the column.
struct Target {
    int x = 0;
    int y = 0;
    bool operator==(const Target&) const = default;
};

// One step of the solution: the cell of shape `sid` with offset (px, py) lies in column px + y and
// row py + x.
struct Answer {
    int sid = 0;
    int x = 0;
    int y = 0;
    bool operator==(const Answer&) const = default;
};

using Rows = std::vector<std::vector<BlockInfo>>;

// 100 digits, row 0 first, ten per row: each the starting life of its cell (0 empty). Always 10 rows
// of 10; a short text or a character that is not a digit is logged and reads as empty cells.
Rows ParseBoard(std::string_view text);
// JSON array of shape ids: [slot 0, slot 1, slot 2(, holder)]. Bad text: logged, empty list.
std::vector<int> ParseShapes(std::string_view text);
// JSON array of {"x": row, "y": column}. Bad text or members: logged, skipped.
std::vector<Target> ParseTargets(std::string_view text);
// JSON array of {"sid", "x", "y"}. Bad text: logged, empty (the level then has no hint).
std::vector<Answer> ParseAnswer(std::string_view text);

std::string BoardText(const Rows& rows);
std::string ShapesText(const std::vector<int>& shapes);
std::string TargetsText(const std::vector<Target>& targets);
std::string AnswerText(const std::vector<Answer>& answer);

// The starting board: the board text with every target cell marked by the target picture and filled
// (a target on an empty cell gets one life). Targets outside the board are logged and dropped.
Rows StartBoard(std::string_view boardText, const std::vector<Target>& targets);

} // namespace kb::puzzle
