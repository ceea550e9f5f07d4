/*
 * Checks the packer's results by geometry and not by exact positions, so the layout may change as
 * long as the rules hold. Pack takes picture sizes and options and returns one placement per
 * picture plus the page sizes. ExpectSoundPacking rebuilds the padded rectangles from these and
 * tests them against their pages and each other. The last test pins exact numbers for a picture
 * that just fits and one that just does not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Packer.h"

namespace kb::atlas {
namespace {

// Half-open means that x1 and y1 lie just outside, so two boxes that share an edge do not overlap.
struct Box {
    int page, x0, y0, x1, y1; // padded rectangle, half-open
};

// Every packed picture with its padding lies inside its page and overlaps no other; pictures too big
// (or empty) stay alone.
void ExpectSoundPacking(const std::vector<PackSize>& sizes, const PackOptions& o, const PackResult& r) {
    // Placements are matched to pictures by index, so a differing count would make the rest
    // meaningless.
    ASSERT_EQ(r.placements.size(), sizes.size());
    std::vector<Box> boxes;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Placement& p = r.placements[i];
        bool small =
            sizes[i].w > 0 && sizes[i].h > 0 && sizes[i].w <= o.maxItemSide && sizes[i].h <= o.maxItemSide;
        // Being placed and being small must agree in both directions. This holds for inputs whose
        // small pictures also fit a page with their padding; the last test covers the other case
        // and does not use this helper.
        EXPECT_EQ(p.page >= 0, small) << "picture " << i << " " << sizes[i].w << "x" << sizes[i].h;
        if (p.page < 0)
            continue;
        ASSERT_LT(static_cast<size_t>(p.page), r.pages.size());
        const PackSize& page = r.pages[static_cast<size_t>(p.page)];
        // p.x and p.y are the picture's own corner, without padding. With padding 2, a picture 96
        // wide at x = 2 takes up 0 to 100.
        Box b{p.page, p.x - o.padding, p.y - o.padding, p.x + sizes[i].w + o.padding,
              p.y + sizes[i].h + o.padding};
        EXPECT_GE(b.x0, 0) << "picture " << i << " starts left of its page (padding included)";
        EXPECT_GE(b.y0, 0) << "picture " << i;
        EXPECT_LE(b.x1, page.w) << "picture " << i << " ends right of its page";
        EXPECT_LE(b.y1, page.h) << "picture " << i;
        EXPECT_LE(page.w, o.pageWidth);
        EXPECT_LE(page.h, o.pageMaxHeight);
        boxes.push_back(b);
    }
    for (size_t a = 0; a < boxes.size(); ++a)
        for (size_t b = a + 1; b < boxes.size(); ++b) {
            const Box &p = boxes[a], &q = boxes[b];
            // Boxes on one page overlap when their ranges cross on both axes. Padding counts in
            // full for each picture, so with padding 3 two neighbours are at least 6 apart.
            bool overlap = p.page == q.page && p.x0 < q.x1 && q.x0 < p.x1 && p.y0 < q.y1 && q.y0 < p.y1;
            EXPECT_FALSE(overlap) << "padded boxes " << a << " and " << b << " overlap";
        }
}

TEST(AtlasPacker, PacksWithoutOverlapInsideThePagesWithPaddingAndKeepsLargePicturesAlone) {
    const PackOptions standard;
    PackOptions tight;
    tight.pageWidth = 300;
    tight.pageMaxHeight = 300;
    tight.padding = 3;
    // Includes sizes one apart, 256 and 257, on either axis, equal pictures, and an empty one of
    // width 0 that must stay off the pages.
    std::vector<PackSize> mixed = {{64, 48}, {256, 256}, {257, 10}, {10, 257}, {1080, 1920}, {1, 1},
                                   {0, 40},  {140, 140}, {72, 72},  {72, 72},  {120, 52},    {60, 60}};
    std::vector<PackSize> many; // more than one page holds
    for (int i = 0; i < 40; ++i)
        many.push_back({40 + (i * 37) % 90, 30 + (i * 53) % 100});
    struct Case {
        const char* what;
        std::vector<PackSize> sizes;
        PackOptions options;
    };
    for (const Case& c : {Case{"mixed sizes", mixed, standard}, Case{"many on small pages", many, tight},
                          Case{"nothing", {}, standard}}) {
        SCOPED_TRACE(c.what);
        ExpectSoundPacking(c.sizes, c.options, Pack(c.sizes, c.options));
    }
    EXPECT_GT(Pack(many, tight).pages.size(), 1u) << "what one page cannot hold goes on another";
    EXPECT_EQ(Pack(mixed, standard).pages.size(), 1u);
}

TEST(AtlasPacker, APictureThatFitsNoPageStaysAloneEvenWhenSmallEnough) {
    PackOptions o;
    o.pageWidth = 100;
    o.pageMaxHeight = 100;
    o.padding = 2;
    // 97 + 2 * 2 > 100: with its padding it would stick out of every page.
    PackResult r = Pack({{97, 20}, {96, 96}}, o);
    EXPECT_EQ(r.placements[0].page, -1);
    // 96 + 2 * 2 = 100 fills the page exactly, so the limit itself still counts as fitting. The
    // corner then lies at the padding, (2, 2).
    EXPECT_EQ(r.placements[1].page, 0);
    EXPECT_EQ(r.placements[1].x, 2);
    EXPECT_EQ(r.placements[1].y, 2);
    EXPECT_EQ(r.pages[0].w, 100);
    EXPECT_EQ(r.pages[0].h, 100);
}

} // namespace
} // namespace kb::atlas
