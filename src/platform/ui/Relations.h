#pragma once
// Relations: how a child follows its parent when the parent changes size, so one authored layout fits
// every screen shape. Authored as relations="right,bottom" on a child element; at most one horizontal
// and one vertical word, or one of the fills:
//
//   left | right | center | width    the left edge stays, the right margin stays, the centre stays, or
//                                    both margins stay (the width follows)
//   screenwidth                      spans the whole screen's width (a dimming band over a landscape
//                                    screen, wider than the layout frame)
//   top | bottom | middle | height   the same, vertically
//   fit                              uniformly scaled to fit its box, centred in it; the box keeps its
//                                    margins to all four parent edges (the space between pinned groups)
//   cover                            uniformly sized to cover the whole screen (the root), centred on it
//                                    and cropped by the screen's edge, never stretched out of proportion
//
// The changes are relative: a child moved by code (a safe-area shift) keeps that move through later
// relayouts, and position gears add the shift the relations made.
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/UITypes.h"

namespace kb::ui {

struct Relations {
    enum class X : unsigned char { Left, Right, Center, Width, ScreenWidth };
    enum class Y : unsigned char { Top, Bottom, Middle, Height };
    enum class Fill : unsigned char { None, Fit, Cover };
    X x = X::Left;
    Y y = Y::Top;
    Fill fill = Fill::None;

    // Kept by the toolkit: the authored size (fit, cover), the box that follows the parent (fit) and the
    // position change the relations made so far.
    Vec2 baseSize;
    Rect box;
    Vec2 shift;

    // Placed by the screen rather than by the parent: laid out again when the root changes size.
    bool followsScreen() const { return fill == Fill::Cover || x == X::ScreenWidth; }
    bool operator==(const Relations& o) const { return x == o.x && y == o.y && fill == o.fill; }
    // The words of the attribute; nullopt with the reason in error for an unknown or clashing word.
    static std::optional<Relations> Parse(std::string_view text, std::string* error = nullptr);
    std::string ToString() const;
};

} // namespace kb::ui
