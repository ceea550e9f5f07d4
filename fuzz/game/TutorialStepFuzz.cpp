// A tutorial step of the game configuration (board, shapes and answer texts): any texts give a step
// that can be played, never a crash: a 10 x 10 board and an answer list that the hint walks through to
// its end.
//   The input is split at 0x00 bytes into board, shapes and answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rules/game/GuideInfo.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        Kestro::LogUtil::SetQuiet(true);
        return true;
    }();
    (void)init;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string_view part[3];
    for (auto& p : part) {
        size_t cut = in.find('\0');
        p = in.substr(0, cut);
        in = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
    }
    kestro::GameConfigGuide row;
    row.set_id(7);
    row.set_board(std::string(part[0]));
    row.set_shapes(std::string(part[1]));
    row.set_answer(std::string(part[2]));
    kb::GuideInfo step(row);
    if (step.board.size() != 10)
        std::abort();
    for (const auto& r : step.board)
        if (r.size() != 10)
            std::abort();
    int index = 0;
    size_t shown = 0;
    while (step.NextAnswer(index, true))
        if (++shown > step.answer.size())
            std::abort(); // the hint must come to an end
    step.Reset();
    if (step.board.size() != 10)
        std::abort();
    return 0;
}
