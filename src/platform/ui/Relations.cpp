/*
 * Converts between the comma-separated words of a relations attribute and a Relations value. Parse
 * walks the text once, matches words against fixed tables and stops at the first clash or unknown
 * word. ToString writes the shortest full form, and Parse reads that text back to an equal value
 * for anything Parse itself returned.
 */
#include "platform/ui/Relations.h"

#include <vector>

namespace kb::ui {

std::optional<Relations> Relations::Parse(std::string_view text, std::string* error) {
    Relations r;
    bool haveX = false, haveY = false;
    auto fail = [&](std::string why) -> std::optional<Relations> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    size_t start = 0;
    // The <= lets an empty last piece through, and text.size() + 1 ends the loop. For
    // "right,bottom" start goes 0, 6, then 13, past the size of 12.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string_view word =
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        while (!word.empty() && word.front() == ' ')
            word.remove_prefix(1);
        while (!word.empty() && word.back() == ' ')
            word.remove_suffix(1);
        start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        // Empty pieces are ignored, so "" yields the defaults left and top, and "right,,bottom" is
        // accepted.
        if (word.empty())
            continue;
        static const std::pair<std::string_view, X> kX[] = {{"left", X::Left},
                                                            {"right", X::Right},
                                                            {"center", X::Center},
                                                            {"width", X::Width},
                                                            {"screenwidth", X::ScreenWidth}};
        static const std::pair<std::string_view, Y> kY[] = {
            {"top", Y::Top}, {"bottom", Y::Bottom}, {"middle", Y::Middle}, {"height", Y::Height}};
        bool known = false;
        for (auto& [name, v] : kX)
            if (word == name) {
                // A flag is needed because Left is also the default: comparing r.x could not tell
                // "left,right" from "right".
                if (haveX)
                    return fail("two horizontal relations");
                r.x = v;
                haveX = known = true;
            }
        for (auto& [name, v] : kY)
            if (word == name) {
                if (haveY)
                    return fail("two vertical relations");
                r.y = v;
                haveY = known = true;
            }
        if (word == "fit" || word == "cover") {
            if (r.fill != Fill::None)
                return fail("two fills");
            r.fill = word == "fit" ? Fill::Fit : Fill::Cover;
            known = true;
        }
        if (!known)
            return fail("unknown relation \"" + std::string(word) + "\"");
    }
    // Checked after the loop so that word order does not matter: "fit,left" and "left,fit" both
    // fail.
    if (r.fill != Fill::None && (haveX || haveY))
        return fail("a fill places the object on both axes; it takes no edge relation");
    return r;
}

std::string Relations::ToString() const {
    if (fill != Fill::None)
        return fill == Fill::Fit ? "fit" : "cover";
    // Indexed by the enum values, so both arrays must keep the order of X and Y in Relations.h.
    static const char* kX[] = {"left", "right", "center", "width", "screenwidth"};
    static const char* kY[] = {"top", "bottom", "middle", "height"};
    return std::string(kX[static_cast<int>(x)]) + "," + kY[static_cast<int>(y)];
}

} // namespace kb::ui
