// Pictures as the game ships them: small ones packed into atlas pages and drawn as parts of a page,
// large ones decoded while a window shows them, removed packages freed with everything they hold.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TempDir.h"
#include "UiTestSupport.h"
#include "platform/engine/AssetBundle.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIBundle.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace fs = std::filesystem;

namespace kb::ui::test {
namespace {

std::string BuildDir() {
    const char* b = std::getenv("KB_BUILD_DIR");
    return b ? b : fs::path(DemoPackageDir()).parent_path().parent_path().string();
}
std::string SourceDir() {
    const char* s = std::getenv("KB_SOURCE_DIR");
    return s ? s : "";
}

// The same package as the build made it, but every picture a PNG of its own (the authored layout:
// component XML files and "<item>.png"), as packages were before atlases.
std::string SeparatePictures(const kbtest::TempDir& tmp, const std::string& name,
                             const std::string& authored) {
    fs::path dir = tmp.path() / name;
    fs::create_directories(dir);
    for (auto& e : fs::directory_iterator(authored))
        if (e.path().extension() == ".xml")
            fs::copy_file(e.path(), dir / e.path().filename());
    for (auto& e : fs::directory_iterator(fs::path(BuildDir()) / "ui" / name / "art"))
        if (e.path().extension() == ".png")
            fs::copy_file(e.path(), dir / e.path().filename());
    return dir.string();
}

class PictureMemoryTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        UIPackage::RemoveAllPackages();
        FontManager::Get().ClearCaches();
    }
    void TearDown() override {
        EndRenderer();
        PackageItem::SetPictureScale(1.0f);
        UiTest::TearDown();
    }
    void StartRenderer(int w, int h) {
        EndRenderer();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
        view_ = GRoot::ComputeView(w, h);
        PackageItem::SetPictureScale(view_.scale);
    }
    void EndRenderer() {
        if (renderer_) {
            TextureCache::ReleaseRenderer(renderer_);
            FontManager::Get().ClearCaches();
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (surface_)
            SDL_FreeSurface(surface_);
        surface_ = nullptr;
    }
    // Draws the root as the frame loop does and returns the frame's pixels.
    std::vector<uint32_t> Draw() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        root->Prepare(view_);
        root->Submit(renderer_);
        SDL_RenderPresent(renderer_);
        std::vector<uint32_t> px(static_cast<size_t>(surface_->w * surface_->h));
        for (int y = 0; y < surface_->h; ++y)
            for (int x = 0; x < surface_->w; ++x)
                px[static_cast<size_t>(y * surface_->w + x)] =
                    static_cast<const uint32_t*>(surface_->pixels)[y * surface_->pitch / 4 + x];
        return px;
    }
    uint32_t At(const std::vector<uint32_t>& px, int x, int y) const {
        return px[static_cast<size_t>(y * surface_->w + x)] & 0xffffff;
    }
    GComponent* Show(const std::string& pkg, const std::string& item) {
        GObject* o = UIPackage::CreateObject(pkg, item);
        EXPECT_NE(o, nullptr) << pkg << "/" << item;
        auto* c = o ? o->As<GComponent>() : nullptr;
        if (c)
            Add(c);
        return c;
    }
    void Add(GObject* o) {
        root->AddChild(o);
        shown_.push_back(o);
    }
    void HideAll() {
        for (GObject* o : shown_)
            o->Dispose();
        shown_.clear();
    }
    std::vector<GObject*> shown_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    engine::ViewTransform view_;
};

struct Difference {
    size_t differing = 0; // pixels with a channel more than `tolerance` apart
    double meanAbs = 0;   // mean channel difference over all pixels
};
Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    Difference d;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16}) {
            int ca = static_cast<int>((a[i] >> shift) & 0xff), cb = static_cast<int>((b[i] >> shift) & 0xff);
            worst = std::max(worst, std::abs(ca - cb));
            sum += std::abs(ca - cb);
        }
        if (worst > tolerance)
            ++d.differing;
    }
    d.meanAbs = sum / (3.0 * static_cast<double>(a.size()));
    return d;
}

// Pixels of `a` whose colour is found in `b` neither at the same place nor one pixel away. The software
// renderer used here samples a picture drawn as a part of a larger texture up to one texel apart from
// the same picture drawn whole (a GPU does not); a wrong part of the page, slice or offset shows here.
size_t Unmatched(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int tolerance) {
    const int h = static_cast<int>(a.size()) / w;
    auto close = [&](uint32_t p, uint32_t q) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)) >
                tolerance)
                return false;
        return true;
    };
    size_t n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = a[static_cast<size_t>(y * w + x)];
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    int qx = x + dx, qy = y + dy;
                    found = qx >= 0 && qy >= 0 && qx < w && qy < h &&
                            close(p, b[static_cast<size_t>(qy * w + qx)]);
                }
            n += found ? 0 : 1;
        }
    return n;
}

size_t DistinctColours(const std::vector<uint32_t>& px) {
    std::vector<uint32_t> c(px);
    for (auto& v : c)
        v &= 0xffffff;
    std::sort(c.begin(), c.end());
    return static_cast<size_t>(std::unique(c.begin(), c.end()) - c.begin());
}

// Nine-sliced panel and buttons, tinted and rotated pictures, loaders (list icons, button icons), an
// inline picture in rich text and pictures filled horizontally and radially: drawn from the atlas
// page they look as they did drawn from pictures of their own, at the design scale and at half of it.
TEST_F(PictureMemoryTest, ComponentsDrawTheSamePixelsFromAtlasPagesAsFromSeparatePictures) {
    kbtest::TempDir tmp;
    const std::string separate = SeparatePictures(tmp, "Demo", SourceDir() + "/tests/platform/ui/demo/Demo");
    for (int width : {1080, 540}) {
        SCOPED_TRACE(width);
        std::vector<uint32_t> frames[2];
        size_t textures[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            StartRenderer(width, width * 16 / 9);
            ASSERT_NE(UIPackage::AddPackage(k == 0 ? DemoPackageDir() : separate), nullptr);
            ASSERT_EQ(UIPackage::GetByName("Demo")->pageCount(), k == 0 ? 1u : 0u);
            Show("Demo", "DemoFrame");
            for (auto [method, amount, x] : {std::tuple{"horizontal", 0.6f, 100.0f},
                                             {"radial360", 0.7f, 300.0f},
                                             {"vertical", 0.4f, 500.0f}}) {
                auto* fill = new GImage();
                pugi::xml_document d;
                auto n = d.append_child("image");
                n.append_attribute("src") = "star";
                n.append_attribute("fillMethod") = method;
                n.append_attribute("fillAmount") = amount;
                BuildContext ctx{UIPackage::GetByName("Demo"), nullptr};
                fill->Setup(n, ctx);
                fill->SetPosition(x, 1540);
                Add(fill);
            }
            frames[k] = Draw();
            textures[k] = TextureCache::Count();
            HideAll();
            Draw();
            UIPackage::RemoveAllPackages();
            EndRenderer();
        }
        EXPECT_GT(DistinctColours(frames[0]), 50u) << "the frame shows the pictures";
        Difference d = Compare(frames[0], frames[1], 24);
        EXPECT_LE(d.differing, frames[0].size() / 200) << "pixels that differ: " << d.differing;
        EXPECT_LT(d.meanAbs, 0.5);
        const size_t unmatched =
            Unmatched(frames[0], frames[1], width, 24) + Unmatched(frames[1], frames[0], width, 24);
        EXPECT_LE(unmatched, frames[0].size() / 2000) << "pixels with no match nearby: " << unmatched;
        EXPECT_LT(textures[0], textures[1]) << "one page stands for four pictures";
    }
}

// The home screen (Common and Home as shipped) looks the same drawn from atlases and makes fewer
// textures.
TEST_F(PictureMemoryTest, TheHomeScreenNeedsFewerTexturesFromAtlasesAndLooksTheSame) {
    kbtest::TempDir tmp;
    const std::string commonSeparate = SeparatePictures(tmp, "Common", SourceDir() + "/assets/ui/Common");
    const std::string homeSeparate = SeparatePictures(tmp, "Home", SourceDir() + "/assets/ui/Home");
    std::vector<uint32_t> frames[2];
    size_t textures[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        StartRenderer(540, 960);
        ASSERT_NE(UIPackage::AddPackage(k == 0 ? BuildDir() + "/ui/Common" : commonSeparate), nullptr);
        ASSERT_NE(UIPackage::AddPackage(k == 0 ? BuildDir() + "/ui/Home" : homeSeparate), nullptr);
        Show("Home", "HomeFrame");
        frames[k] = Draw();
        textures[k] = TextureCache::Count();
        HideAll();
        Draw();
        UIPackage::RemoveAllPackages();
        EndRenderer();
    }
    std::printf("home screen textures: %zu from atlases, %zu from separate pictures\n", textures[0],
                textures[1]);
    EXPECT_LT(textures[0], textures[1]);
    EXPECT_GT(DistinctColours(frames[0]), 100u);
    Difference d = Compare(frames[0], frames[1], 24);
    EXPECT_LE(d.differing, frames[0].size() / 2000) << "pixels that differ: " << d.differing;
    EXPECT_LE(Unmatched(frames[0], frames[1], 540, 24), frames[0].size() / 2000);
}

// A full-screen background is decoded while a window shows it and freed (pixels and texture) when the
// last such window goes; shown again, it is decoded again and draws. Atlas pages stay.
TEST_F(PictureMemoryTest, ABackgroundIsFreedWithTheLastWindowShowingItAndDecodedAgainWhenShownAgain) {
    StartRenderer(540, 960);
    ASSERT_NE(UIPackage::AddPackage(BuildDir() + "/ui/Common"), nullptr);
    ASSERT_NE(UIPackage::AddPackage(BuildDir() + "/ui/Home"), nullptr);
    const PackageItem* bg = UIPackage::GetItemByURL("ui://Home/Home_bg");
    ASSERT_NE(bg, nullptr);
    ASSERT_FALSE(bg->inAtlas());
    const size_t surfacesBefore = UIPackage::DecodedSurfaces();

    GComponent* first = Show("Home", "HomeFrame");
    GComponent* second = Show("Home", "HomeFrame");
    const auto shown = Draw();
    ASSERT_TRUE(bg->decoded());
    const size_t surfacesShown = UIPackage::DecodedSurfaces(), bytesShown = UIPackage::DecodedBytes();
    const size_t texturesShown = TextureCache::Count();
    const uint32_t corner = At(shown, 4, 4);

    first->Dispose();
    Draw();
    EXPECT_TRUE(bg->decoded()) << "another window still shows it";
    EXPECT_GT(UIPackage::GetByName("Home")->decodedPages(), 0u)
        << "atlas pages stay while a window shows them";
    second->Dispose();
    const auto empty = Draw();
    EXPECT_FALSE(bg->decoded());
    EXPECT_LT(UIPackage::DecodedSurfaces(), surfacesShown);
    EXPECT_LE(UIPackage::DecodedBytes() + 540u * 960u * 4u, bytesShown) << "the background's pixels are gone";
    EXPECT_LT(TextureCache::Count(), texturesShown) << "and its texture";
    EXPECT_EQ(UIPackage::GetByName("Home")->decodedPages(), 0u)
        << "nothing of the package is shown: its pages go";
    EXPECT_EQ(UIPackage::GetByName("Common")->decodedPages(), 0u);
    EXPECT_EQ(UIPackage::DecodedSurfaces(), surfacesBefore);
    EXPECT_NE(At(empty, 4, 4), corner);

    Show("Home", "HomeFrame");
    const auto again = Draw();
    EXPECT_TRUE(bg->decoded());
    EXPECT_GT(UIPackage::GetByName("Home")->decodedPages(), 0u) << "decoded again when shown again";
    EXPECT_EQ(UIPackage::DecodedSurfaces(), surfacesShown);
    EXPECT_EQ(At(again, 4, 4), corner) << "drawn again after decoding again";
    EXPECT_EQ(Compare(shown, again, 0).differing, 0u);
}

std::vector<std::string> g_logged;
void Keep(Kestro::LogUtil::Level level, const std::string& line, void*) {
    if (level != Kestro::LogUtil::Level::Info)
        g_logged.push_back(line);
}

// A damaged picture index or page: every bad line is logged and skipped, pictures of a page that does
// not match its index are not drawn (never a wrong part of it), the rest of the package works.
TEST_F(PictureMemoryTest, ABadPictureIndexIsLoggedAndSkippedAndTheRestStillDraws) {
    std::ifstream in(BuildDir() + "/ui/Demo/Demo_atlas0.png", std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    ASSERT_FALSE(page.str().empty());
    std::map<std::string, std::string> entries = {
        {"Bad.uipkg",
         "<package name='Bad'><atlas file='Bad.atlas'/><image name='alias' ref='ui://Bad/nothing'/>"
         "<component name='Frame' width='10' height='10'/></package>"},
        {"Bad.atlas", "kestro-atlas 1\n"
                      "page Demo_atlas0.png 460 132\n"
                      "page wrong.png 400 132\n"
                      "page broken.png -1 4\n"
                      "item star 0 2 2 128 128\n"
                      "item outside 0 400 100 128 128\n"
                      "item noPage 7 0 0 4 4\n"
                      "item onWrong 1 0 0 4 4\n"
                      "alone big missing.png 0 10\n"
                      "what is this\n"},
        {"Demo_atlas0.png", page.str()},
        {"wrong.png", page.str()}, // not the size its index says
    };
    g_logged.clear();
    Kestro::LogUtil::SetSink(&Keep, nullptr);
    UIPackage* pkg = UIPackage::AddPackage("Bad", [&](const std::string& e) -> std::optional<std::string> {
        auto it = entries.find(e);
        return it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    ASSERT_NE(pkg, nullptr);
    EXPECT_EQ(pkg->pageCount(), 2u);
    EXPECT_EQ(pkg->GetItem("outside"), nullptr);
    EXPECT_EQ(pkg->GetItem("noPage"), nullptr);
    EXPECT_EQ(pkg->GetItem("big"), nullptr);
    ASSERT_NE(pkg->GetItem("star"), nullptr);
    EXPECT_TRUE(pkg->GetItem("star")->picture());
    ASSERT_NE(pkg->GetItem("onWrong"), nullptr);
    EXPECT_FALSE(pkg->GetItem("onWrong")->picture());
    ASSERT_NE(pkg->GetItem("alias"), nullptr);
    EXPECT_FALSE(pkg->GetItem("alias")->picture());
    EXPECT_EQ(pkg->GetItem("alias")->width(), 0);
    GObject* frame = UIPackage::CreateObject("Bad", "Frame");
    EXPECT_NE(frame, nullptr);
    delete frame;
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    int skipped = 0, wrongPage = 0, alias = 0;
    for (const std::string& l : g_logged) {
        skipped += l.find("is not understood and is skipped") != std::string::npos;
        wrongPage += l.find("atlas page wrong.png is 460x132, its index says") != std::string::npos;
        alias += l.find("refers to ui://Bad/nothing") != std::string::npos;
    }
    EXPECT_EQ(skipped, 5) << "the broken page, outside, noPage, big and the stray line";
    EXPECT_EQ(wrongPage, 1);
    EXPECT_EQ(alias, 1) << "logged once";
}

// A picture shown from another package counts as a user of that package's picture: it stays decoded,
// and its package alive after removal, while shown; then both go.
TEST_F(PictureMemoryTest, APictureShownFromAnotherPackageKeepsThatPictureAndPackageWhileShown) {
    StartRenderer(540, 960);
    std::ifstream in(BuildDir() + "/ui/Demo/art/star.png", std::ios::binary);
    std::ostringstream png;
    png << in.rdbuf();
    std::map<std::string, std::string> a = {
        {"A.uipkg", "<package name='A'><atlas file='A.atlas'/></package>"},
        {"A.atlas", "kestro-atlas 1\nalone big star.png 128 128\n"},
        {"star.png", png.str()}};
    std::map<std::string, std::string> b = {
        {"B.uipkg", "<package name='B'><image name='shown' ref='ui://A/big'/></package>"}};
    auto reader = [](const std::map<std::string, std::string>& m) {
        return [&m](const std::string& e) -> std::optional<std::string> {
            auto it = m.find(e);
            return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    };
    ASSERT_NE(UIPackage::AddPackage("A", reader(a)), nullptr);
    ASSERT_NE(UIPackage::AddPackage("B", reader(b)), nullptr);
    const PackageItem* big = UIPackage::GetItemByURL("ui://A/big");
    auto* img = new GImage();
    img->SetItem(UIPackage::GetItemByURL("ui://B/shown"));
    EXPECT_EQ(img->width(), 128);
    Add(img);
    const auto shown = Draw();
    EXPECT_TRUE(big->decoded());
    EXPECT_EQ(big->uses(), 1);
    UIPackage::RemovePackage("A");
    Draw();
    EXPECT_EQ(UIPackage::RetiredCount(), 1u) << "still shown through B";
    EXPECT_TRUE(big->decoded());
    EXPECT_EQ(Compare(shown, Draw(), 0).differing, 0u);
    HideAll();
    Draw();
    EXPECT_EQ(UIPackage::RetiredCount(), 0u);
    EXPECT_EQ(UIPackage::DecodedSurfaces(), 0u);
}

// Reads a built package's files (its package file and what the atlas tool wrote) into a bundle.
std::shared_ptr<engine::AssetBundle> BundleOf(const std::string& name) {
    fs::path dir = fs::path(BuildDir()) / "ui" / name;
    std::vector<fs::path> files{dir / (name + ".uipkg")};
    std::ifstream list(dir / (name + ".files"));
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            files.emplace_back(line);
    std::vector<engine::BundleEntry> entries;
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string bytes = ss.str();
        entries.push_back({f.filename().string(), std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
    return engine::AssetBundle::LoadFromMemory(engine::EncodeBundle(entries), name);
}

// The preload package, removed once start-up is done, frees its pictures, atlas page, textures, the
// bytes read from its bundle and its data as soon as its window has gone.
TEST_F(PictureMemoryTest, ARemovedPackageFreesItsPicturesTexturesBytesAndDataOnceItsWindowIsGone) {
    StartRenderer(540, 960);
    ASSERT_NE(UIPackage::AddPackage(BuildDir() + "/ui/Common"), nullptr);
    Draw();
    const size_t surfacesBefore = UIPackage::DecodedSurfaces(), texturesBefore = TextureCache::Count();
    const size_t commonPagesBefore = UIPackage::GetByName("Common")->decodedPages();

    auto bundle = BundleOf("Preload");
    ASSERT_NE(bundle, nullptr);
    std::weak_ptr<const std::vector<uint8_t>> page, packageFile;
    {
        auto a = bundle->LoadAsset<engine::TextAsset>("Preload_atlas0.png");
        auto b = bundle->LoadAsset<engine::TextAsset>("Preload.uipkg");
        ASSERT_TRUE(a && b);
        page = a->sharedBytes();
        packageFile = b->sharedBytes();
    }
    ASSERT_NE(AddPackageFromBundle("Preload", *bundle), nullptr);
    bundle->Unload(); // what UITool does when the package is removed
    bundle.reset();
    GComponent* window = Show("Preload", "PreloadFrame");
    Draw();
    EXPECT_GT(UIPackage::DecodedSurfaces(), surfacesBefore);
    EXPECT_EQ(UIPackage::GetByName("Preload")->decodedPages(), 1u);

    UIPackage::RemovePackage("Preload");
    EXPECT_EQ(UIPackage::GetByName("Preload"), nullptr);
    auto stillShown = Draw();
    EXPECT_EQ(UIPackage::RetiredCount(), 1u) << "its window still shows it";
    EXPECT_FALSE(page.expired());

    window->Dispose();
    Draw();
    EXPECT_EQ(UIPackage::RetiredCount(), 0u) << "the package's data is freed";
    EXPECT_TRUE(page.expired()) << "the bytes read from the bundle are freed";
    EXPECT_TRUE(packageFile.expired());
    const size_t commonPagesNow = UIPackage::GetByName("Common")->decodedPages();
    EXPECT_EQ(UIPackage::DecodedSurfaces(), surfacesBefore + (commonPagesNow - commonPagesBefore))
        << "its pictures and atlas page are freed, and the shared logo with the window";
    FontManager::Get().ClearCaches();
    EXPECT_LE(TextureCache::Count(), texturesBefore + (commonPagesNow - commonPagesBefore));
}

} // namespace
} // namespace kb::ui::test
