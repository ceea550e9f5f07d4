#pragma once
// Shelf packing of small pictures into atlas pages. Every picture gets a border of `padding` pixels
// around it on its page (filled with copies of its edge pixels when the page is drawn), so a linear
// filter sampling at the picture's edge never reads a neighbour. Pictures with a side above
// `maxItemSide` stay alone.
#include <string>
#include <vector>

namespace kb::atlas {

struct PackOptions {
    int maxItemSide = 256;
    int pageWidth = 1024;
    int pageMaxHeight = 2048;
    int padding = 2;
};

struct PackSize {
    int w = 0, h = 0;
};

struct Placement {
    int page = -1;    // -1: the picture stays alone
    int x = 0, y = 0; // top-left of the picture itself (inside its padding)
};

struct PackResult {
    std::vector<Placement> placements; // one per input, in input order
    std::vector<PackSize> pages;       // each page's size (height trimmed to what is used)
};

PackResult Pack(const std::vector<PackSize>& sizes, const PackOptions& options = {});

} // namespace kb::atlas
