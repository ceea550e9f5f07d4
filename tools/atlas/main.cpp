// kb-atlas: packs a UI package's small pictures into atlas pages.
//   kb-atlas --name <Package> --out <folder> [--max-side N] [--page-width N] [--padding N] stem=file.png...
// Writes "<Package>_atlas<N>.png" for every page, copies each picture too big for a page to
// "<Package>_<stem>.png", and writes the index "<Package>.atlas":
//   kestro-atlas 1
//   page <file> <width> <height>
//   item <stem> <page> <x> <y> <width> <height>
//   alone <stem> <file> <width> <height>
// and "<Package>.files", the paths of everything it wrote (the bundle takes them from there).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "Packer.h"

namespace fs = std::filesystem;

namespace {

// Holds one command line picture. `pixels` is a raw pointer filled after loading, and main frees
// it once the pages are saved.
struct Input {
    std::string stem;
    std::string path;
    SDL_Surface* pixels = nullptr;
};

int Fail(const std::string& what) {
    std::fprintf(stderr, "kb-atlas: %s\n", what.c_str());
    return 1;
}

// `pitch` is the row length in bytes and may exceed width times 4, so the row offset is added to a
// byte pointer before the cast. This holds only for surfaces with 32 bits per pixel, which main
// ensures for pictures and pages alike.
uint32_t& At(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// The picture at (x, y) and its edge pixels repeated `pad` pixels outwards (corners included).
void Blit(SDL_Surface* page, SDL_Surface* pic, int x, int y, int pad) {
    // For a picture 10 wide and `pad` 2, `px` runs from -2 to 11, and the clamp turns -2 and -1
    // into column 0 and 10 and 11 into column 9. The caller must leave `pad` pixels free around
    // (x, y), as Pack does.
    for (int py = -pad; py < pic->h + pad; ++py)
        for (int px = -pad; px < pic->w + pad; ++px) {
            int sx = std::clamp(px, 0, pic->w - 1), sy = std::clamp(py, 0, pic->h - 1);
            At(page, x + px, y + py) = At(pic, sx, sy);
        }
}

// Binary mode keeps each '\n' a single byte on every platform, so the text reaches the file
// unchanged.
bool Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    std::string name, outDir;
    kb::atlas::PackOptions opt;
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Reads the number after an option and moves `i` onto it, so the loop does not take it for
        // an argument of its own. A missing or negative value gives false. Refusing negatives also
        // keeps the padding used by Blit equal to the one Pack works with.
        auto value = [&](int& into) {
            if (i + 1 >= argc)
                return false;
            into = std::atoi(argv[++i]);
            return into >= 0;
        };
        if (a == "--name" && i + 1 < argc)
            name = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else if (a == "--max-side") {
            if (!value(opt.maxItemSide))
                return Fail("--max-side needs a number");
        } else if (a == "--page-width") {
            if (!value(opt.pageWidth))
                return Fail("--page-width needs a number");
        } else if (a == "--padding") {
            if (!value(opt.padding))
                return Fail("--padding needs a number");
        } else if (auto eq = a.find('='); eq != std::string::npos && eq > 0) {
            // The split is at the first '=', so a path may contain more of them, while the stem
            // cannot be empty.
            inputs.push_back({a.substr(0, eq), a.substr(eq + 1)});
        } else {
            return Fail("unknown argument " + a);
        }
    }
    if (name.empty() || outDir.empty())
        return Fail("usage: kb-atlas --name <Package> --out <folder> stem=file.png...");
    std::error_code ec;
    fs::create_directories(outDir, ec);

    std::vector<kb::atlas::PackSize> sizes;
    for (Input& in : inputs) {
        SDL_Surface* raw = IMG_Load(in.path.c_str());
        if (!raw)
            return Fail("cannot read " + in.path + ": " + IMG_GetError());
        // One common pixel format lets Blit copy whole 32-bit values without converting them. The
        // result is a separate surface, so the loaded one can be freed at once.
        in.pixels = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        if (!in.pixels)
            return Fail("cannot convert " + in.path);
        // Sizes are added in the order of `inputs`, which makes `placements[i]` belong to
        // `inputs[i]` further down.
        sizes.push_back({in.pixels->w, in.pixels->h});
    }
    kb::atlas::PackResult packed = kb::atlas::Pack(sizes, opt);

    std::ostringstream index, written;
    index << "kestro-atlas 1\n";
    std::vector<SDL_Surface*> pages;
    for (size_t p = 0; p < packed.pages.size(); ++p) {
        SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, packed.pages[p].w, packed.pages[p].h, 32,
                                                           SDL_PIXELFORMAT_ARGB8888);
        if (!page)
            return Fail("cannot make a page");
        // Areas that no picture or border covers stay fully transparent.
        SDL_FillRect(page, nullptr, 0);
        pages.push_back(page);
        std::string file = name + "_atlas" + std::to_string(p) + ".png";
        // All page lines go into the index before the first item line, and an item refers to its
        // page by this position, counted from 0.
        index << "page " << file << ' ' << page->w << ' ' << page->h << '\n';
    }
    // Pages are only drawn here and saved in a later loop, since pictures from anywhere in the
    // input can share a page.
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        const kb::atlas::Placement& pl = packed.placements[i];
        if (pl.page >= 0) {
            Blit(pages[static_cast<size_t>(pl.page)], in.pixels, pl.x, pl.y, opt.padding);
            index << "item " << in.stem << ' ' << pl.page << ' ' << pl.x << ' ' << pl.y << ' ' << in.pixels->w
                  << ' ' << in.pixels->h << '\n';
        } else {
            std::string file = name + "_" + in.stem + ".png";
            // The source file is copied as it is, without encoding it again; the decoded surface
            // only supplies the size for the index. Overwriting lets the tool run again into the
            // same folder.
            fs::copy_file(in.path, fs::path(outDir) / file, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return Fail("cannot copy " + in.path + ": " + ec.message());
            written << (fs::path(outDir) / file).string() << '\n';
            index << "alone " << in.stem << ' ' << file << ' ' << in.pixels->w << ' ' << in.pixels->h << '\n';
        }
    }
    for (size_t p = 0; p < pages.size(); ++p) {
        // The name must be built just as in the index loop above, or the page lines would point to
        // files that do not exist.
        std::string file = (fs::path(outDir) / (name + "_atlas" + std::to_string(p) + ".png")).string();
        if (IMG_SavePNG(pages[p], file.c_str()) != 0)
            return Fail("cannot write " + file + ": " + IMG_GetError());
        written << file << '\n';
        SDL_FreeSurface(pages[p]);
    }
    for (Input& in : inputs)
        SDL_FreeSurface(in.pixels);
    fs::path indexPath = fs::path(outDir) / (name + ".atlas");
    if (!Write(indexPath, index.str()))
        return Fail("cannot write the index");
    // The list names the copied pictures, then the pages, then the index, but not itself.
    written << indexPath.string() << '\n';
    if (!Write(fs::path(outDir) / (name + ".files"), written.str()))
        return Fail("cannot write the file list");
    return 0;
}
