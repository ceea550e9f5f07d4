/*
 * Places rectangles on pages in horizontal shelves: a filter drops those that cannot fit, a sort
 * orders the rest, and a first-fit search over the open pages gives each a position. Work goes
 * through indices into `sizes`, so placements come back in input order although packing runs in
 * sorted order. Only the lowest shelf of a page accepts pictures, and page sizes are trimmed once
 * everything is placed.
 */
#include "Packer.h"

#include <algorithm>

namespace kb::atlas {

PackResult Pack(const std::vector<PackSize>& sizes, const PackOptions& o) {
    PackResult out;
    out.placements.resize(sizes.size());
    const int pad = std::max(0, o.padding);
    std::vector<size_t> order;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const PackSize& s = sizes[i];
        bool fits = s.w > 0 && s.h > 0 && s.w <= o.maxItemSide && s.h <= o.maxItemSide &&
                    s.w + 2 * pad <= o.pageWidth && s.h + 2 * pad <= o.pageMaxHeight;
        if (fits)
            order.push_back(i);
    }
    // Tallest first, then widest: shelves fill evenly. Ties keep input order (stable).
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].h != sizes[b].h)
            return sizes[a].h > sizes[b].h;
        return sizes[a].w > sizes[b].w;
    });
    struct Page {
        int shelfY = 0, shelfH = 0, cursorX = 0, usedW = 0;
    };
    std::vector<Page> pages;
    for (size_t i : order) {
        const int w = sizes[i].w + 2 * pad, h = sizes[i].h + 2 * pad;
        int pageIndex = -1;
        for (size_t p = 0; p < pages.size() && pageIndex < 0; ++p) {
            Page& pg = pages[p];
            // With a page width of 1024 and padding 2, pictures 256 wide take 260 each: three
            // reach 780, and the fourth would end at 1040, so it needs a new shelf.
            if (pg.cursorX + w <= o.pageWidth && pg.shelfY + std::max(pg.shelfH, h) <= o.pageMaxHeight) {
                pageIndex = static_cast<int>(p); // room on the open shelf
            } else if (pg.shelfY + pg.shelfH + h <= o.pageMaxHeight) {
                pg.shelfY += pg.shelfH; // a new shelf below
                pg.shelfH = 0;
                pg.cursorX = 0;
                pageIndex = static_cast<int>(p);
            }
        }
        if (pageIndex < 0) {
            // A fresh page always has room, because the filter above compared the padded size with
            // the page limits.
            pages.emplace_back();
            pageIndex = static_cast<int>(pages.size()) - 1;
        }
        Page& pg = pages[static_cast<size_t>(pageIndex)];
        out.placements[i] = {pageIndex, pg.cursorX + pad, pg.shelfY + pad};
        pg.cursorX += w;
        pg.shelfH = std::max(pg.shelfH, h);
        pg.usedW = std::max(pg.usedW, pg.cursorX);
    }
    for (const Page& pg : pages)
        out.pages.push_back({pg.usedW, pg.shelfY + pg.shelfH});
    return out;
}

} // namespace kb::atlas
