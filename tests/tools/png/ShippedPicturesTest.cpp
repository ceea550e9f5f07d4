// Every picture the UI packages ship, as the build optimised it, against the picture as it was packed:
// the same size, and within the difference the build allows (tools/atlas/PngCompare.h); never larger.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "PngCompare.h"

namespace {

namespace fs = std::filesystem;
using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;

TEST(ShippedPictures, EachOptimisedPictureLooksLikeItsSourceAndIsNoLarger) {
    const char* build = std::getenv("KB_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    int pictures = 0, palettes = 0;
    for (const auto& pkg : fs::directory_iterator(fs::path(build) / "ui")) {
        std::ifstream list(pkg.path() / (pkg.path().filename().string() + ".files"));
        if (!list)
            continue;
        for (std::string line; std::getline(list, line);) {
            const fs::path pic(line);
            if (pic.extension() != ".png")
                continue;
            const fs::path source = pkg.path() / "source" / pic.filename();
            const Surface shipped(IMG_Load(pic.string().c_str()), SDL_FreeSurface);
            const Surface packed(IMG_Load(source.string().c_str()), SDL_FreeSurface);
            ASSERT_NE(shipped, nullptr) << pic;
            ASSERT_NE(packed, nullptr) << source;
            const auto d = kb::atlas::Compare(packed.get(), shipped.get());
            EXPECT_TRUE(kb::atlas::LooksTheSame(d))
                << pic << ": max " << d.maxChannel << ", mean " << d.meanChannel;
            palettes += d.maxChannel > 0; // turned into a palette picture (recompression alone is lossless)
            EXPECT_LE(fs::file_size(pic), fs::file_size(source)) << pic;
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 20) << "the packages' pictures were not found under " << build;
    EXPECT_GT(palettes, 0);
}

} // namespace
