// kb-pngopt: the build's picture optimisation, run on the pictures a package ships.
//   kb-pngopt --files <Package>.files --sources <folder> --pngquant PATH --optipng PATH
// For every PNG listed in the .files list (one path a line): keeps its pixels as written in the sources
// folder (what the tests compare with), tries a palette version (pngquant, no dithering) and takes it when
// it looks the same as the source (PngCompare.h), then recompresses the picture losslessly (optipng).
// Prints one line per picture with its sizes when --verbose.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "PngCompare.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "kb-pngopt: %s\n", what.c_str());
    return 1;
}

std::string Quote(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char** argv) {
    std::string files, sources, pngquant, optipng;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& into) {
            if (i + 1 < argc)
                into = argv[++i];
        };
        if (a == "--files")
            next(files);
        else if (a == "--sources")
            next(sources);
        else if (a == "--pngquant")
            next(pngquant);
        else if (a == "--optipng")
            next(optipng);
        else if (a == "--verbose")
            verbose = true;
        else
            return Fail("unknown argument " + a);
    }
    if (files.empty() || sources.empty() || pngquant.empty() || optipng.empty())
        return Fail("usage: kb-pngopt --files LIST --sources DIR --pngquant PATH --optipng PATH [--verbose]");
    std::ifstream list(files);
    if (!list)
        return Fail("cannot read " + files);
    std::vector<fs::path> pictures;
    for (std::string line; std::getline(list, line);)
        if (fs::path(line).extension() == ".png")
            pictures.emplace_back(line);
    std::error_code ec;
    fs::create_directories(sources, ec);
    for (const auto& pic : pictures) {
        const fs::path source = fs::path(sources) / pic.filename();
        const fs::path palette = fs::path(sources) / (pic.stem().string() + ".palette.png");
        const auto before = fs::file_size(pic, ec);
        fs::copy_file(pic, source, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return Fail("cannot copy " + pic.string() + ": " + ec.message());
        fs::remove(palette, ec);
        bool usePalette = false;
        kb::atlas::PictureDifference diff;
        const std::string quant = Quote(pngquant) + " --speed 1 --nofs --strip --force --output " +
                                  Quote(palette) + " " + Quote(source) + " >/dev/null 2>&1";
        if (std::system(quant.c_str()) == 0 && fs::exists(palette)) {
            SDL_Surface* a = IMG_Load(source.string().c_str());
            SDL_Surface* b = IMG_Load(palette.string().c_str());
            diff = kb::atlas::Compare(a, b);
            usePalette = kb::atlas::LooksTheSame(diff);
            SDL_FreeSurface(a);
            SDL_FreeSurface(b);
        }
        if (usePalette) {
            fs::copy_file(palette, pic, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return Fail("cannot write " + pic.string() + ": " + ec.message());
        }
        fs::remove(palette, ec);
        const std::string squeeze = Quote(optipng) + " -o2 -strip all -quiet " + Quote(pic);
        if (std::system(squeeze.c_str()) != 0)
            return Fail("optipng failed on " + pic.string());
        if (verbose)
            std::printf("%s: %ju -> %ju bytes, %s (max %d, mean %.2f)\n", pic.filename().c_str(),
                        static_cast<uintmax_t>(before), static_cast<uintmax_t>(fs::file_size(pic, ec)),
                        usePalette ? "palette" : "full colour", diff.maxChannel, diff.meanChannel);
    }
    return 0;
}
