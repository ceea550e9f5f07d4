/*
 * Builds small widget trees under the root, renders them through SDL's software renderer into a
 * 540x960 memory surface, and reads pixels back to check what was drawn. The frame passes from the
 * widgets through root->Render or the Prepare and Submit pair, then into the surface, where Pixel
 * picks it up. Most tests add children, call Draw and compare a few pixels chosen well inside or
 * outside a shape. Design coordinates are halved on the way, so a point at design (150, 150) is
 * read at pixel (75, 75). The frame-change and animation tests look mainly at returned states and
 * counters instead of pixels.
 */
#include <SDL.h>

#include <functional>
#include <vector>

#include "DemoBinder.h"
#include "UiTestSupport.h"
#include "platform/ui/Render.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

class RenderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Pixel reads the surface as 32-bit words with red, green and blue in the low 24 bits, so
        // the format here and the mask there must change together.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        // Cached textures belong to the renderer and die with it, so the cache lets go of them
        // first. The surface is freed after the renderer that draws into it.
        TextureCache::ReleaseRenderer(renderer);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        UiTest::TearDown();
    }
    // Clears to opaque black first, so a pixel nothing covered reads as 0 and nothing is left over
    // from an earlier Draw. SDL may queue drawing commands until the present, so pixels are read
    // after it.
    void Draw() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        root->Render(renderer, GRoot::ComputeView(540, 960));
        SDL_RenderPresent(renderer);
    }
    // The pitch is in bytes, hence the division by 4 to step in pixels: with a pitch of 2160, (25,
    // 25) is word 25 * 540 + 25 = 13525. The mask drops alpha. Coordinates are not checked, so x
    // must stay below 540 and y below 960.
    uint32_t Pixel(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xffffff;
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// The frame loop presents only what changed: a frame is laid out and compared with the one on screen.
TEST_F(RenderTest, APreparedFrameTellsWhetherThePictureChanged) {
    const auto view = GRoot::ComputeView(540, 960);
    auto* box = new GGraph();
    box->DrawRect(200, 200, {255, 0, 0, 255});
    auto* label = new GTextField();
    label->SetSize(400, 80);
    label->SetText("Score 10");
    auto* shine = new GGraph();
    shine->DrawRect(50, 200, {255, 255, 255, 128});
    shine->SetDecorative(true);
    root->AddChild(box);
    root->AddChild(label);
    root->AddChild(shine);
    using C = engine::FrameChange;
    EXPECT_EQ(root->Prepare(view), C::Changed); // nothing on screen yet
    root->Submit(renderer);
    EXPECT_EQ(root->Prepare(view), C::None);
    EXPECT_EQ(root->Prepare(view), C::None) << "preparing again without drawing changes nothing";

    // One step of the sequence: a change to the widgets and the answer Prepare must give for it.
    struct Case {
        const char* what;
        std::function<void()> change;
        C expected;
    };
    // The steps run in order on the same widgets and their effects add up. The box stays hidden
    // after the third step, so the later ones move the label and the shine instead. One plain
    // change outweighs a decorative one in the same frame.
    const std::vector<Case> cases = {
        {"moved", [&] { box->SetX(10); }, C::Changed},
        {"faded", [&] { box->SetAlpha(0.5f); }, C::Changed},
        {"hidden", [&] { box->SetVisible(false); }, C::Changed},
        {"new text", [&] { label->SetText("Score 20"); }, C::Changed},
        {"decorative object moved", [&] { shine->SetX(shine->x() + 30); }, C::Decorative},
        {"decorative and plain moved", [&] { shine->SetX(shine->x() + 30), label->SetY(label->y() + 5); },
         C::Changed},
        {"moved back and forth", [&] { label->SetX(label->x() + 1), label->SetX(label->x() - 1); }, C::None},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(root->Prepare(view), c.expected) << c.what;
        // Submitting makes the prepared frame the one later frames are compared with. Without it,
        // the next step would be measured against an older picture and the check for None below
        // would fail.
        root->Submit(renderer);
        EXPECT_EQ(root->Prepare(view), C::None) << c.what << ", once drawn";
    }
    // A view of another size is another picture.
    EXPECT_EQ(root->Prepare(GRoot::ComputeView(1080, 1920)), C::Changed);
}

TEST_F(RenderTest, DrawsInTreeOrderAtTheWindowScale) {
    auto* under = new GGraph();
    under->DrawRect(200, 200, {255, 0, 0, 255});
    auto* over = new GGraph();
    over->DrawRect(100, 100, {0, 0, 255, 255});
    over->SetPosition(100, 100);
    root->AddChild(under);
    root->AddChild(over);
    Draw();
    // Design 50 lies in the red square (0 to 200) but before the blue one (100 to 200). Pixel 75
    // is design 150, inside both, and pixel 120 is design 240, past both.
    EXPECT_EQ(Pixel(25, 25), 0xff0000u); // design (50, 50) at half scale
    EXPECT_EQ(Pixel(75, 75), 0x0000ffu); // the later child covers the earlier one
    EXPECT_EQ(Pixel(120, 120), 0x000000u);
    EXPECT_EQ(root->lastStats().drawCalls, 1); // untextured quads share one batch

    // Each rectangle is taken away by a different means, zero alpha and the visible flag. Pixel
    // (75, 75) lies under both, so it turns black only if both means work.
    over->SetAlpha(0); // invisible objects draw nothing
    under->SetVisible(false);
    Draw();
    EXPECT_EQ(Pixel(25, 25), 0x000000u);
    EXPECT_EQ(Pixel(75, 75), 0x000000u);
}

TEST_F(RenderTest, RadialFillCoversItsShareClockwiseFromTheTop) {
    auto* img = new GImage();
    img->SetItem(UIPackage::GetItemByURL("ui://Demo/block"));
    // 400 design units become 200 pixels, which puts the centre at pixel (100, 100). In the
    // offsets below, a negative dy points up.
    img->SetSize(400, 400);
    img->SetFillMethod(FillMethod::Radial360);
    img->SetFillAmount(0.25f); // the top-right quarter
    root->AddChild(img);
    Draw();
    auto lit = [&](int dx, int dy) { return Pixel(100 + dx, 100 + dy) != 0; }; // centre at pixel (100, 100)
    EXPECT_TRUE(lit(60, -60));
    // This point is about 113 pixels from the centre, beyond the 100 pixels to an edge. A fill cut
    // as a circle of that radius would miss it, so the wedge must reach the corner of the square.
    EXPECT_TRUE(lit(80, -80)); // near the corner: not cut off
    EXPECT_FALSE(lit(-60, -60));
    EXPECT_FALSE(lit(60, 60));
    // Three quarters clockwise from the top is 270 degrees, which adds the bottom-right and
    // bottom-left quarters and leaves the top-left one dark.
    img->SetFillAmount(0.75f);
    Draw();
    EXPECT_TRUE(lit(60, 60));
    EXPECT_TRUE(lit(-60, 60));
    EXPECT_FALSE(lit(-60, -60));

    // A loader fills its picture the same way.
    img->SetVisible(false);
    auto* loader = new GLoader();
    loader->SetSize(400, 400);
    loader->SetURL("ui://Demo/block");
    loader->SetFillMethod(FillMethod::Horizontal);
    loader->SetFillAmount(0.5f);
    root->AddChild(loader);
    Draw();
    EXPECT_TRUE(lit(-50, 0));
    // Pixel (150, 100) is in the right half, which the horizontal fill leaves empty. The image's
    // 270 degree fill would light it, which is why the image is hidden before the loader is drawn.
    EXPECT_FALSE(lit(50, 0));
}

TEST_F(RenderTest, ClippedChildrenStayInsideTheirComponent) {
    auto* c = new GComponent();
    c->SetSize(100, 100);
    // The clip is 50 pixels wide on screen while the child would reach pixel 200. Pixel (100, 100)
    // would be green without clipping.
    c->SetClipping(true);
    auto* g = new GGraph();
    g->DrawRect(400, 400, {0, 255, 0, 255});
    c->AddChild(g);
    root->AddChild(c);
    Draw();
    EXPECT_EQ(Pixel(25, 25), 0x00ff00u);
    EXPECT_EQ(Pixel(100, 100), 0x000000u);
}

TEST_F(RenderTest, DemoFrameShowsTextImagesAndHeadlessSkipsDrawing) {
    DemoBinder::BindAll();
    UIDemoFrame* frame = UIDemoFrame::CreateInstance();
    ASSERT_NE(frame, nullptr);
    root->AddChild(frame);
    Draw();
    // The star picture (design 780..908 x 150..278) shows its yellow.
    uint32_t px = Pixel((780 + 64) / 2, (150 + 100) / 2);
    EXPECT_GT((px >> 16) & 0xff, 200u);
    EXPECT_GT((px >> 8) & 0xff, 150u);
    // Some pixels of the Chinese line are in its blue text colour.
    int blue = 0;
    // The bounds are design coordinates halved to pixels, so this scans x 50 to 449 and y 210 to
    // 244. Requiring low red as well as high blue keeps white or grey pixels out of the count.
    for (int y = 420 / 2; y < 490 / 2; ++y)
        for (int x = 100 / 2; x < 900 / 2; ++x)
            if ((Pixel(x, y) & 0xff) > 150 && ((Pixel(x, y) >> 16) & 0xff) < 100)
                ++blue;
    EXPECT_GT(blue, 200);
    int calls = root->lastStats().drawCalls;
    EXPECT_GT(calls, 0);

    // With no renderer the tree is still walked and its objects counted, but no draw call is made.
    // The stats describe the latest Render, so the call count of the drawn frame is read before
    // this.
    root->Render(nullptr, GRoot::ComputeView(540, 960));
    EXPECT_EQ(root->lastStats().drawCalls, 0);
    EXPECT_GT(root->lastStats().objects, 30);
}

TEST_F(RenderTest, SkeletalAnimationReportsCompletionOnceAndParticlesLive) {
    GObject* obj = UIPackage::CreateObject("Demo", "Spinner");
    ASSERT_NE(obj, nullptr);
    auto* anim = obj->As<UISkeletalAnim>();
    ASSERT_NE(anim, nullptr);
    root->AddChild(anim);
    EXPECT_EQ(anim->defaultAnimation(), "spin");
    EXPECT_EQ(anim->skin(), "gold");
    EXPECT_TRUE(anim->GetChild("goldStar")->internalVisible());
    anim->SetSkin("blue");
    EXPECT_FALSE(anim->GetChild("goldStar")->internalVisible());
    EXPECT_TRUE(anim->GetChild("blueBlock")->internalVisible());

    int done = 0;
    anim->GetController("loop")->SetSelectedIndex(1);
    ASSERT_TRUE(anim->PlayDefault(2, [&] { ++done; }));
    Run(0.3f);
    // 0.3 s at speed 2 and one turn per second gives 216 degrees. The tolerance of 5 allows for
    // the frame steps Run takes.
    EXPECT_NEAR(anim->GetChild("blueBlock")->rotation(), 0.3f * 2 * 360, 5);
    Run(3);
    EXPECT_EQ(done, 1); // looping: reported after the first pass only
    EXPECT_TRUE(anim->playing());
    anim->Stop();
    EXPECT_FALSE(anim->playing());
    // The counter carries on from the looping animation: 1 from its first pass plus 1 from this
    // one-shot makes 2, which leaves no room for an extra report from Stop.
    EXPECT_TRUE(anim->Play("pop", false, 1, [&] { ++done; }));
    Run(0.5f);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(anim->playing());
    EXPECT_FLOAT_EQ(anim->GetChild("goldStar")->scaleX(), 1);
    EXPECT_FALSE(anim->Play("nothing", false, 1));

    auto* fx = new GParticleEffect();
    // At 100 particles a second about 20 exist after 0.2 s, and none has reached its 0.3 s life,
    // so more than 10 is a wide margin. Emission ends at 0.5 s and the last particle dies near 0.8
    // s, well before the 1.2 s at which the effect must be empty and stopped.
    fx->config.rate = 100;
    fx->config.duration = 0.5f;
    fx->config.lifeMin = fx->config.lifeMax = 0.3f;
    root->AddChild(fx);
    fx->Play();
    Run(0.2f);
    EXPECT_GT(fx->liveCount(), 10);
    Draw();
    Run(1);
    EXPECT_EQ(fx->liveCount(), 0);
    EXPECT_FALSE(fx->playing());
}

} // namespace
} // namespace kb::ui::test
