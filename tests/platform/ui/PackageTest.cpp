/*
 * Loads UI packages from a packed folder, a loose authored folder, a reader callback and an asset
 * bundle, and checks the objects and pictures that come out. Loaded packages, the picture scale,
 * the log sink and the font chain are shared by the whole process, so tests that change them
 * remove packages before loading afresh and put the other settings back at the end. Error
 * reporting is checked by routing the log into a shared list around calls that are expected to
 * fail.
 */
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DemoBinder.h"
#include "UiTestSupport.h"
#include "platform/engine/AssetBundle.h"
#include "platform/ui/UIBundle.h"
#include "util/LogUtil.h"

namespace kb::ui::test {
namespace {

using PackageTest = UiTest;

// How many pixels across the picture's decoded surface (or its part of an atlas page) holds.
float DecodedWidth(const Picture& p) {
    // An empty picture counts as 0. On an atlas page only the u range belongs to the picture: a
    // 512 wide page with u from 0.25 to 0.5 gives 128.
    return p ? static_cast<float>(p.surface->w) * (p.u1 - p.u0) : 0.0f;
}

// Shared by the tests and never emptied by the sink, so a test that counts lines must clear it
// first.
std::vector<std::string> g_errors;
// Collects lines of every level but Info. It has to be a plain function because its address is
// what SetSink takes, hence the list outside the fixture.
void Sink(Kestro::LogUtil::Level level, const std::string& line, void*) {
    if (level != Kestro::LogUtil::Level::Info)
        g_errors.push_back(line);
}

// On a screen at half the design size a picture is decoded at half size (a quarter of the memory) and
// still lays out, and nine-slices, at its own size.
TEST_F(PackageTest, PicturesAreDecodedAtTheSizeTheScreenDrawsThem) {
    UIPackage::RemoveAllPackages();
    // The scale is set while no package is loaded, so that everything decoded from here on uses
    // it.
    PackageItem::SetPictureScale(0.5f);
    ASSERT_NE(UIPackage::AddPackage(DemoPackageDir()), nullptr);
    PackageItem* star = UIPackage::GetItemByURL("ui://Demo/star");
    ASSERT_NE(star, nullptr);
    ASSERT_NE(star->image(), nullptr);
    EXPECT_EQ(star->width(), 128);
    // Half of 128: the surface shrinks while the item goes on reporting its own width.
    EXPECT_NEAR(DecodedWidth(star->picture()), 64, 0.5);
    auto* img = new GImage();
    img->SetItem(star);
    EXPECT_EQ(img->width(), 128) << "layout uses the picture's own size";
    // The image was never added to a parent, so the test owns it.
    delete img;
    PackageItem::SetPictureScale(1.0f);
    // Loading again makes the star decode afresh at full scale. It is also looked up anew below,
    // since the earlier pointer belonged to the removed package.
    UIPackage::RemoveAllPackages();
    ASSERT_NE(UIPackage::AddPackage(DemoPackageDir()), nullptr);
    EXPECT_NEAR(DecodedWidth(UIPackage::GetItemByURL("ui://Demo/star")->picture()), 128, 0.5);
}

// Large pictures (backgrounds) are decoded ahead on a worker thread when their package is added; what
// the screen gets is the same picture, at the same sizes, as a decode on first use.
TEST_F(PackageTest, ALargePictureDecodedAheadIsThePictureItself) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time apart, and the last folder, Big, becomes the
    // package name in the URLs below.
    const fs::path dir = fs::temp_directory_path() / ("kb-prefetch-" + std::to_string(::getpid())) / "Big";
    fs::create_directories(dir);
    // An opaque 600 x 700 gradient, stored as RGB like the shipped backgrounds.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 600, 700, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(src, nullptr);
    for (int y = 0; y < src->h; ++y)
        for (int x = 0; x < src->w; ++x) {
            // Rows may be padded, so a row is found by pitch, in bytes, and a pixel within it by
            // its 3 bytes.
            auto* p = static_cast<Uint8*>(src->pixels) + y * src->pitch + x * 3;
            // Each channel wraps at 256, so a wrong offset, swapped channels or a mixed-up row
            // shows: pixel (123, 456) holds 123, 200 and 67.
            p[0] = Uint8(x % 256), p[1] = Uint8(y % 256), p[2] = Uint8((x + y) % 256);
        }
    ASSERT_EQ(IMG_SavePNG(src, (dir / "bg.png").string().c_str()), 0);
    // A small picture goes into the same package, to check that it follows the scale just as the
    // large one does.
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(small, nullptr, SDL_MapRGB(small->format, 200, 10, 10));
    ASSERT_EQ(IMG_SavePNG(small, (dir / "dot.png").string().c_str()), 0);
    SDL_FreeSurface(small);
    // Each pass drops the package and sets the scale before adding it again, because the decode
    // may start as soon as the package is added.
    for (float scale : {1.0f, 0.5f}) {
        UIPackage::RemoveAllPackages();
        PackageItem::SetPictureScale(scale);
        ASSERT_NE(UIPackage::AddPackage(dir.string()), nullptr);
        PackageItem* bg = UIPackage::GetItemByURL("ui://Big/bg");
        ASSERT_NE(bg, nullptr);
        SDL_Surface* got = bg->image();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(bg->width(), 600);
        EXPECT_EQ(bg->height(), 700);
        // The item keeps reporting 600 by 700 in both passes; only the decoded surface halves, to
        // 300 wide.
        EXPECT_EQ(got->w, scale == 1.0f ? 600 : 300);
        EXPECT_EQ(got->format->format, SDL_PIXELFORMAT_ARGB8888);
        // Pixels can be compared one to one only at full scale; at half scale one decoded pixel
        // stands for several source pixels.
        if (scale == 1.0f) {
            for (auto [x, y] : {std::pair{0, 0}, {599, 0}, {123, 456}, {599, 699}}) {
                // Pitch is in bytes and ARGB8888 takes 4 per pixel, so pitch / 4 is the row step
                // for a Uint32 pointer. The format check above has to hold for this to be right.
                Uint32 px = static_cast<Uint32*>(got->pixels)[y * got->pitch / 4 + x];
                Uint8 r, g, b, a;
                SDL_GetRGBA(px, got->format, &r, &g, &b, &a);
                EXPECT_EQ(r, x % 256) << x << "," << y;
                EXPECT_EQ(g, y % 256) << x << "," << y;
                EXPECT_EQ(b, (x + y) % 256) << x << "," << y;
                // The source has no alpha channel, so the decoded picture must come out fully
                // opaque.
                EXPECT_EQ(a, 255);
            }
        }
        EXPECT_EQ(UIPackage::GetItemByURL("ui://Big/dot")->image()->w, scale == 1.0f ? 40 : 20);
    }
    // A package removed while its decode still runs frees the result (the leak checker watches).
    UIPackage::RemoveAllPackages();
    // No picture is asked for between adding and removing, so nothing here waits for the worker
    // first.
    ASSERT_NE(UIPackage::AddPackage(dir.string()), nullptr);
    UIPackage::RemoveAllPackages();
    PackageItem::SetPictureScale(1.0f);
    SDL_FreeSurface(src);
    // Removes the folder named after the process as well, not just Big inside it.
    fs::remove_all(dir.parent_path());
}

TEST_F(PackageTest, BoundClassGetsItsChildrenControllersAndTransitionsByName) {
    // Binding comes before the first instance, since the frame and its nested buttons are to be
    // built as their bound classes.
    DemoBinder::BindAll();
    UIDemoFrame* frame = UIDemoFrame::CreateInstance();
    ASSERT_NE(frame, nullptr);
    root->AddChild(frame);
    EXPECT_EQ(frame->constructed, 1);
    ASSERT_NE(frame->mode, nullptr);
    EXPECT_EQ(frame->mode->pageCount(), 2);
    ASSERT_NE(frame->title, nullptr);
    EXPECT_EQ(frame->title->text(), "Kestro Blocks");
    EXPECT_EQ(frame->title->fontSize(), 72);
    ASSERT_NE(frame->cjk, nullptr);
    ASSERT_NE(frame->info, nullptr);
    ASSERT_NE(frame->star, nullptr);
    EXPECT_EQ(frame->star->item(), UIPackage::GetItemByURL("ui://Demo/star"));
    EXPECT_EQ(frame->star->width(), 128);
    // Nested components are built as their own bound class.
    ASSERT_NE(frame->btnOK, nullptr);
    ASSERT_NE(frame->btnOK->title, nullptr);
    EXPECT_EQ(frame->btnOK->title->text(), "OK");
    EXPECT_EQ(frame->btnOK->icon(), "ui://Demo/star");
    EXPECT_EQ(frame->btnCancel->text(), "取消");
    EXPECT_EQ(frame->btnOK->resourceURL(), "ui://Demo/Button");
    ASSERT_NE(frame->list, nullptr);
    EXPECT_EQ(frame->list->numItems(), 3);
    EXPECT_EQ(frame->list->GetChildAt(1)->text(), "x25");
    ASSERT_NE(frame->bar, nullptr);
    EXPECT_FLOAT_EQ(frame->bar->value(), 65);
    EXPECT_EQ(frame->bar->GetChild("title")->text(), "65/100");
    // The bar's width follows the value: 65 of 100 on a full width of 800 gives 520.
    EXPECT_FLOAT_EQ(frame->bar->GetChild("bar")->width(), 800 * 0.65f);
    ASSERT_NE(frame->iptValue, nullptr);
    EXPECT_EQ(frame->iptValue->promptText(), "Type your name");
    ASSERT_NE(frame->spinner, nullptr);
    ASSERT_NE(frame->show, nullptr);
    EXPECT_FLOAT_EQ(frame->show->totalDuration(), 0.5f);
    // A dotted path steps into a nested component and must reach the very object the bound member
    // points to.
    EXPECT_EQ(frame->GetChildByPath("btnOK.title"), frame->btnOK->title);

    // Clicking the bound button reaches listeners on the class and on the frame.
    int clicks = 0;
    frame->btnOK->OnClick([&] { ++clicks; });
    // This point has to lie on btnOK, so it must change along with the button's place in the demo
    // frame.
    Tap(200, 1460);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PackageTest, UrlsResolveAndMissingItemsAreReported) {
    g_errors.clear();
    Kestro::LogUtil::SetSink(&Sink, nullptr);
    EXPECT_EQ(UIPackage::GetItemURL("Demo", "star"), "ui://Demo/star");
    PackageItem* star = UIPackage::GetItemByURL("ui://Demo/star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->type, PackageItemType::Image);
    EXPECT_EQ(UIPackage::GetItemByURL("ui://Demo/nothing"), nullptr);
    // With a single slash this is not a package URL, and the lookup gives null just as for an
    // unknown item.
    EXPECT_EQ(UIPackage::GetItemByURL("ui:/Demo"), nullptr);
    GObject* img = UIPackage::CreateObjectFromURL("ui://Demo/star");
    ASSERT_NE(img, nullptr);
    EXPECT_NE(img->As<GImage>(), nullptr);
    delete img;
    EXPECT_EQ(UIPackage::CreateObject("Demo", "Nothing"), nullptr);
    EXPECT_EQ(UIPackage::CreateObject("NoSuchPackage", "X"), nullptr);
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    // A lower bound, not an exact count: four lookups fail while the sink is set, and at least two
    // lines must come of them.
    EXPECT_GE(g_errors.size(), 2u);
}

// Reads the whole file unchanged, in binary so that picture bytes survive. A file that can't be
// opened gives an empty string.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(PackageTest, LoadsThroughAReaderAsFromABundle) {
    UIPackage::RemoveAllPackages();
    // The reader captures this map by reference, so it must live as long as the reader may be
    // called.
    std::map<std::string, std::string> entries;
    // Entries are keyed by bare file name, with no folder, as that is how the package asks for
    // them. The iterator does not descend into subfolders.
    for (auto& e : std::filesystem::directory_iterator(DemoPackageDir()))
        entries[e.path().filename().string()] = Slurp(e.path());
    std::vector<std::string> asked;
    UIPackage* pkg =
        UIPackage::AddPackage("Demo", [&](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            auto it = entries.find(name);
            // An empty optional tells the loader that there is no such entry, which an empty
            // string could not.
            if (it == entries.end())
                return std::nullopt;
            return it->second;
        });
    ASSERT_NE(pkg, nullptr);
    // The description is asked for first, under the package name plus .uipkg; the other entries
    // can only be known from it.
    EXPECT_EQ(asked.front(), "Demo.uipkg");
    GObject* frame = UIPackage::CreateObject("Demo", "DemoFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->As<GComponent>()->GetChildAs<GImage>("star")->width(), 128);
    delete frame;

    // A broken package file is refused and changes nothing that is loaded.
    g_errors.clear();
    Kestro::LogUtil::SetSink(&Sink, nullptr);
    EXPECT_EQ(UIPackage::AddPackage("Broken",
                                    [](const std::string&) -> std::optional<std::string> {
                                        // The XML breaks off inside a tag, and this reader gives
                                        // the same text whatever name is asked for.
                                        return std::string("<package name='Broken'><component name='A'");
                                    }),
              nullptr);
    EXPECT_EQ(
        UIPackage::AddPackage("Missing", [](const std::string&) { return std::optional<std::string>(); }),
        nullptr);
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    // Exactly one line for each refused package: one for the broken description, one for the
    // missing one.
    EXPECT_EQ(g_errors.size(), 2u);
    EXPECT_EQ(UIPackage::PackageNames(), std::vector<std::string>{"Demo"});
}

std::vector<uint8_t> Bytes(const std::filesystem::path& p) {
    std::string s = Slurp(p);
    return {s.begin(), s.end()};
}

TEST_F(PackageTest, LoadsFromAnAssetBundleThatIsUnloadedRightAfter) {
    UIPackage::RemoveAllPackages();
    std::vector<engine::BundleEntry> entries;
    for (auto& e : std::filesystem::directory_iterator(DemoPackageDir()))
        entries.push_back({e.path().filename().string(), Bytes(e.path())});
    // The two default fonts go in under their file names, the fallback second, matching its index
    // in the chain.
    entries.push_back({"DejaVuSans.ttf", Bytes(FontManager::DefaultChain()[0])});
    entries.push_back({"DroidSansFallbackFull.ttf", Bytes(FontManager::DefaultChain()[1])});
    auto bundle = engine::AssetBundle::LoadFromMemory(engine::EncodeBundle(entries), "demo");
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(AddPackageFromBundle("Demo", *bundle), nullptr);
    ASSERT_TRUE(UseFontsFromBundle(*bundle));
    // Unloading before anything is created shows that the package and the fonts no longer need the
    // bundle for what follows.
    bundle->Unload();
    GObject* frame = UIPackage::CreateObject("Demo", "DemoFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->As<GComponent>()->GetChildAs<GImage>("star")->width(), 128);
    EXPECT_EQ(FontManager::Get().FaceFor(0x4E2D), 1); // 中, from the bundled fallback font
    EXPECT_GT(FontManager::Get().MeasureRun("中", 1, 40), 30);
    delete frame;
    // The font manager is shared, so the default chain has to come back before another test
    // measures text.
    FontManager::Get().SetChain(FontManager::DefaultChain());
    EXPECT_EQ(AddPackageFromBundle("Nothing", *bundle), nullptr);
}

TEST_F(PackageTest, AuthoredFolderLoadsWithoutPacking) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("kb_ui_pkg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())) /
                   "Loose";
    fs::create_directories(dir);
    // Each temporary stream closes at the end of its statement, so the files are complete on disk
    // before the package is added.
    std::ofstream(dir / "Card.xml") << "<?xml version='1.0'?><component name='Card' width='300' height='200'>"
                                       "<graph name='bg' width='300' height='200' fill='#ff0000'/>"
                                       "<text name='label' text='hi' fontSize='30'/></component>";
    std::ofstream(dir / "Bad.xml") << "<component name='Bad'";
    // Loop refers to itself in two ways, as a direct child and as its list's item, so both ways of
    // building must stop.
    std::ofstream(dir / "Loop.xml")
        << "<component name='Loop' width='10' height='10'>"
           "<component name='inner' src='Loop'/><list name='l' item='Loop'><li/></list></component>";
    // Overwriting lets the test run again when an earlier run left its folder behind.
    fs::copy_file(fs::path(DemoPackageDir()) / "art" / "star.png", dir / "star.png",
                  fs::copy_options::overwrite_existing);
    Kestro::LogUtil::SetSink(&Sink, nullptr);
    UIPackage* pkg = UIPackage::AddPackage(dir.string());
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    // In a loose folder one unreadable component costs only itself: Bad is absent below, while
    // Card and the star load. A broken packed description, by contrast, refuses the whole package.
    ASSERT_NE(pkg, nullptr);
    EXPECT_EQ(pkg->name(), "Loose");
    GObject* card = UIPackage::CreateObject("Loose", "Card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->size(), Vec2(300, 200));
    EXPECT_EQ(card->As<GComponent>()->GetChild("label")->text(), "hi");
    delete card;
    // A loose picture becomes an item named after its file, without the extension, and needs no
    // entry in any XML.
    EXPECT_EQ(UIPackage::GetItemByURL("ui://Loose/star")->width(), 128);
    EXPECT_EQ(UIPackage::GetItemByURL("ui://Loose/Bad"), nullptr);
    // A component that contains itself is built once, with an empty inner copy, instead of recursing.
    Kestro::LogUtil::SetSink(&Sink, nullptr);
    GObject* loop = UIPackage::CreateObject("Loose", "Loop");
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    ASSERT_NE(loop, nullptr);
    // The outer Loop is real and only the copy inside it is empty, so the child still exists and
    // can be looked up by name.
    EXPECT_EQ(loop->As<GComponent>()->GetChildAs<GComponent>("inner")->numChildren(), 0);
    delete loop;
    fs::remove_all(dir.parent_path());
}

} // namespace
} // namespace kb::ui::test
