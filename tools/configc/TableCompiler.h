#pragma once
// Turns the JSON table sources (assets/config/<table>.json, one file per table of GameConfigAll) into
// the "GameConfig" file: the encoded GameConfigAll inside a zlib stream. The format of the sources is
// described in docs/config-format.md. Every refusal throws ConfigError with a message naming the file
// and the row.
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "proto/game_config.pb.h"

namespace kb::configc {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Cell {
    int x = 0;
    int y = 0;
    bool operator==(const Cell&) const = default;
    auto operator<=>(const Cell&) const = default;
};

// Shape geometry on screen axes (x right, y down).
std::vector<Cell> ParseCellText(const std::string& text);          // "0:0,1:0" (strict: integers only)
std::vector<Cell> ParseGrid(const std::vector<std::string>& rows); // '#' filled, '.' free
std::vector<Cell> TurnClockwise(const std::vector<Cell>& cells);   // one quarter turn: (x, y) -> (-y, x)
// Sorted by (x, y) and shifted so the first cell is 0:0: equal results mean equal up to a shift.
std::vector<Cell> Normalize(std::vector<Cell> cells);
std::string FormatCells(const std::vector<Cell>& cells);

// Tables by name (the GameConfigAll field name, which is also the file's stem). A table left out
// stays empty (`constants` absent).
kestro::GameConfigAll CompileTables(const std::map<std::string, nlohmann::json>& tables);
// Reads every *.json of `dir` (an unknown file name is refused) and compiles them.
kestro::GameConfigAll CompileDirectory(const std::filesystem::path& dir);

// The file bytes: the message encoded and wrapped in a zlib stream.
std::string EncodeFile(const kestro::GameConfigAll& root);

} // namespace kb::configc
