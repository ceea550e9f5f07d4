// Reused drawing: change marks reach the ancestors, a clean subtree is not walked again, and a frame
// drawn from the caches has the pixels of a full walk, on every component the game ships, through a
// scripted sequence of changes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "UiTestSupport.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"

namespace fs = std::filesystem;

namespace kb::ui::test {
namespace {

// A software target the size of a small phone screen, read back as pixels.
struct Target {
    // The software renderer draws straight into the surface's memory, so the pixels can be read
    // without asking the renderer for them. If the surface cannot be made, no renderer is made
    // either.
    Target(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    }
    // Order matters: cached textures belong to the renderer and are released before it, and the
    // renderer goes before the surface it draws into.
    ~Target() {
        if (renderer) {
            TextureCache::ReleaseRenderer(renderer);
            SDL_DestroyRenderer(renderer);
        }
        SDL_FreeSurface(surface);
    }
    void Clear() {
        // Both targets start from the same opaque colour, so pixels left from an earlier frame
        // cannot hide or cause a difference.
        SDL_SetRenderDrawColor(renderer, 40, 40, 48, 255);
        SDL_RenderClear(renderer);
    }
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out(static_cast<size_t>(surface->w) * surface->h);
        // Copied row by row because the surface's pitch may be larger than the width times 4
        // bytes, and the padding must not get into the comparison.
        for (int y = 0; y < surface->h; ++y)
            std::memcpy(out.data() + static_cast<size_t>(y) * surface->w,
                        static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, surface->w * 4u);
        return out;
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// Counts its own updates (a kind with its own Update, like the game's classes).
class Ticker : public GObject {
public:
    void Update(float) override { ++updates; }
    int updates = 0;
};

class DrawCacheTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The mode is global, so it is set to On before and after each test, whatever a test did
        // with it.
        DrawCaching::SetMode(DrawCaching::Mode::On);
    }
    void TearDown() override {
        DrawCaching::SetMode(DrawCaching::Mode::On);
        UiTest::TearDown();
    }
    // One frame drawn as the app draws it (from the caches), and the same frame walked in full: the
    // pixels must be the same.
    RenderStats Frame(const std::string& what) {
        cached_.Clear();
        // Prepare decides what is walked and what is reused, and Submit only draws the result. The
        // counts are copied between the two, so they describe the cached path and not the full
        // walk after it.
        root->Prepare(view_);
        const RenderStats stats = root->lastStats();
        root->Submit(cached_.renderer);
        full_.Clear();
        // Uses the same view and the same state of the tree, so any differing pixel comes from the
        // caches.
        root->SubmitFullWalk(full_.renderer, view_);
        const auto a = cached_.Pixels(), b = full_.Pixels();
        size_t differ = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differ += a[i] != b[i];
        EXPECT_EQ(differ, 0u) << what << ": pixels drawn from the caches differ from a full walk";
        reused_ += stats.reused;
        return stats;
    }
    // A quarter of 1080 by 1920 in each direction, small enough to compare every pixel for
    // thousands of frames. reused_ adds up over the frames of a test and shows that the caches
    // were in use at all.
    engine::ViewTransform view_ = GRoot::ComputeView(270, 480);
    Target cached_{270, 480}, full_{270, 480};
    long reused_ = 0;
};

// root > panel > row > (a, b); root > other
struct Tree {
    // The smallest tree that tells the cases apart: a chain of panel, row and leaf, a sibling of
    // that leaf, and a subtree outside the chain. The pointers only look into the tree, which
    // hangs on the root.
    explicit Tree(GRoot& root) {
        panel = new GComponent();
        panel->SetSize(600, 600);
        row = new GComponent();
        row->SetSize(600, 200);
        row->SetPosition(0, 100);
        a = new GGraph();
        a->DrawRect(100, 100, {255, 0, 0, 255});
        b = new GGraph();
        b->DrawRect(100, 100, {0, 0, 255, 255}, 20);
        b->SetPosition(200, 0);
        other = new GGraph();
        other->DrawRect(200, 200, {0, 255, 0, 255});
        other->SetPosition(700, 900);
        row->AddChild(a);
        row->AddChild(b);
        panel->AddChild(row);
        root.AddChild(panel);
        root.AddChild(other);
    }
    GComponent *panel, *row;
    GGraph *a, *b, *other;
};

TEST_F(DrawCacheTest, EverySetterOfADrawnPropertyMarksTheObjectAndItsAncestorsOnly) {
    Tree t(*root);
    auto* text = new GTextField();
    text->SetText("12");
    t.row->AddChild(text);
    auto* image = new GImage();
    image->SetItem(UIPackage::GetItemByURL("ui://Demo/star"));
    t.row->AddChild(image);
    auto* loader = new GLoader();
    loader->SetSize(50, 50);
    t.row->AddChild(loader);
    Controller& c = t.row->AddController("c");
    c.AddPage("one");
    c.AddPage("two");
    auto* gated = new GGraph();
    gated->DrawRect(10, 10, {1, 2, 3, 255});
    t.row->AddChild(gated);
    auto& gear = static_cast<GearDisplay&>(gated->EnsureGear(GearType::Display));
    gear.SetController(&c);
    // The object shows on page 0 only, so the switch to page 1 below hides it.
    gear.pages = {0};

    // target is the object that has to be marked, which need not be the one the change is made on:
    // for the controller page it is the object whose gear reacts.
    struct Case {
        const char* what;
        GObject* target;
        std::function<void()> change;
    };
    // The cases run in this order on one tree and their changes stay. Removing t.b disposes it, so
    // whatever uses t.b has to come before that case; t.a stays hidden from the "visible" case on,
    // and its later setters must still mark it.
    const std::vector<Case> cases = {
        {"position", t.a, [&] { t.a->SetPosition(5, 6); }},
        {"size", t.a, [&] { t.a->SetSize(90, 90); }},
        {"scale", t.a, [&] { t.a->SetScale(2, 2); }},
        {"rotation", t.a, [&] { t.a->SetRotation(30); }},
        {"alpha", t.a, [&] { t.a->SetAlpha(0.5f); }},
        {"visible", t.a, [&] { t.a->SetVisible(false); }},
        {"grayed", t.a, [&] { t.a->SetGrayed(true); }},
        {"pivot", t.a, [&] { t.a->SetPivot(0.5f, 0.5f); }},
        {"graph colour", t.b,
         [&] {
             t.b->SetColor({9, 9, 9, 255});
         }},
        {"graph shape", t.b,
         [&] {
             t.b->DrawEllipse(100, 100, {0, 0, 255, 255});
         }},
        {"text", text, [&] { text->SetText("345"); }},
        {"text colour", text,
         [&] {
             text->SetColor({200, 0, 0, 255});
         }},
        {"font size", text, [&] { text->SetFontSize(40); }},
        {"picture", image, [&] { image->SetItem(UIPackage::GetItemByURL("ui://Demo/bg")); }},
        {"picture fill", image, [&] { image->SetFillAmount(0.5f); }},
        {"picture tint", image,
         [&] {
             image->SetColor({10, 200, 10, 255});
         }},
        {"loader address", loader, [&] { loader->SetURL("ui://Demo/star"); }},
        {"sort order", t.row, [&] { t.row->SetChildIndex(t.a, 1); }},
        {"child added", t.row, [&] { t.row->AddChild(new GGraph()); }},
        {"child removed", t.row, [&] { t.row->RemoveChild(t.b, true); }},
        {"clipping", t.row, [&] { t.row->SetClipping(true); }},
        {"content offset", t.row,
         [&] {
             t.row->SetContentOffset({0, -20});
         }},
        {"controller page", gated, [&] { c.SetSelectedIndex(1); }},
        {"decorative", t.a, [&] { t.a->SetDecorative(true); }},
    };
    for (const Case& k : cases) {
        Frame(k.what);
        // The frame just drawn has to clear the marks, or the checks after the change would pass
        // on marks left over from before.
        ASSERT_FALSE(t.panel->changed()) << k.what;
        ASSERT_FALSE(t.other->changed()) << k.what;
        k.change();
        // The mark must climb through each ancestor: drawing starts at the root, and one unmarked
        // parent would have its old drawing reused with the change inside it.
        EXPECT_TRUE(k.target->changed()) << k.what;
        EXPECT_TRUE(t.row->changed()) << k.what;
        EXPECT_TRUE(t.panel->changed()) << k.what;
        EXPECT_FALSE(t.other->changed()) << k.what << ": a sibling subtree is not marked";
        Frame(std::string(k.what) + " shown");
    }
    // Setting a property to the value it has changes nothing.
    Frame("settled");
    // Code that sets the same value every frame would otherwise keep its subtree from ever being
    // reused.
    t.other->SetPosition(t.other->x(), t.other->y());
    t.other->SetAlpha(1);
    t.other->SetVisible(true);
    EXPECT_FALSE(t.other->changed());
}

TEST_F(DrawCacheTest, ACleanSubtreeIsNotWalkedAgainAndAChangedLeafWalksOnlyItsChain) {
    Tree t(*root);
    const RenderStats first = Frame("first");
    EXPECT_EQ(first.walked, 6); // panel, row, a, b, other and the top layer
    EXPECT_EQ(first.reused, 0);

    const RenderStats still = Frame("nothing changed");
    EXPECT_EQ(still.walked, 0);
    // Reuse is counted once for a whole subtree: the panel counts as one although row, a and b lie
    // below it. The number of objects drawn stays the same as in the first frame.
    EXPECT_EQ(still.reused, 3); // panel, other, the top layer
    EXPECT_EQ(still.objects, first.objects);

    t.b->SetPosition(300, 20); // the leaf moves: its chain is walked, its sibling reused
    const RenderStats moved = Frame("leaf moved");
    EXPECT_EQ(moved.walked, 3); // panel, row, b
    EXPECT_EQ(moved.reused, 3); // a, other, the top layer

    t.panel->SetPosition(40, 40); // the parent moves: every child is drawn under a new transform
    const RenderStats parentMoved = Frame("parent moved");
    // Panel, row, a and b are walked though only the panel changed, since their place on the
    // screen depends on its position. The other graph and the top layer are still reused.
    EXPECT_EQ(parentMoved.walked, 4);

    DrawCaching::InvalidateAll();
    EXPECT_EQ(Frame("all invalidated").walked, 6);
}

TEST_F(DrawCacheTest, TweensTransitionsAndControllerPagesShowUpInTheNextFrame) {
    Tree t(*root);
    Frame("first");
    t.b->TweenMove({500, 300}, 0.5f);
    // The tween lasts 0.5 s, or 30 frames of a sixtieth. Walking is demanded for the first 29
    // only, so rounding in the last frame does not matter, and the rest of the 40 frames run past
    // the end.
    for (int i = 0; i < 40; ++i) {
        Run(1.0f / 60);
        const RenderStats s = Frame("tween frame " + std::to_string(i));
        if (i < 29) {
            EXPECT_GT(s.walked, 0) << i; // the tween moved it, so it is drawn anew
        }
    }
    EXPECT_FLOAT_EQ(t.b->x(), 500);
    // A finished tween must stop marking its object, or the subtree would be walked for good.
    EXPECT_EQ(Frame("tween over").walked, 0);

    Transition& tr = t.panel->AddTransition("fade");
    TransitionItem fade;
    fade.type = TransitionAction::Alpha;
    fade.duration = 0.3f;
    // For alpha only the x of start and end is set: it runs from 1 to 0.2 in 0.3 s, about 18 of
    // the 25 frames below.
    fade.start.x = 1;
    fade.end.x = 0.2f;
    tr.AddItem(fade);
    tr.Play();
    for (int i = 0; i < 25; ++i) {
        Run(1.0f / 60);
        Frame("transition frame " + std::to_string(i));
    }
    EXPECT_NEAR(t.panel->alpha(), 0.2f, 1e-4);
    EXPECT_GT(reused_, 0); // the other subtree was reused all along
}

TEST_F(DrawCacheTest, TheUpdatePassWalksOnlySubtreesThatAnimateThemselves) {
    Tree t(*root);
    // Plain components and graphs do not count as updating. Ancestors hold the number of updating
    // objects below them, which lets the update pass leave out a subtree whose count is 0.
    EXPECT_EQ(t.panel->updatingObjects(), 0);
    EXPECT_EQ(root->updatingObjects(), 0);
    auto* ticker = new Ticker();
    t.row->AddChild(ticker);
    EXPECT_EQ(t.row->updatingObjects(), 1);
    EXPECT_EQ(t.panel->updatingObjects(), 1);
    EXPECT_EQ(root->updatingObjects(), 1);
    Run(0.1f);
    // A tenth of a second is six frames, and the ticker is updated once in each.
    EXPECT_EQ(ticker->updates, 6);
    auto* particles = new GParticleEffect();
    t.panel->AddChild(particles);
    EXPECT_EQ(root->updatingObjects(), 2);
    // Taken out without being disposed, so the ticker stays alive and can be added again below.
    // The counts drop at once along the whole chain, leaving only the particles.
    t.row->RemoveChild(ticker);
    EXPECT_EQ(root->updatingObjects(), 1);
    EXPECT_EQ(t.panel->updatingObjects(), 1);
    Run(0.1f);
    EXPECT_EQ(ticker->updates, 6); // off the tree, no longer updated
    t.row->AddChild(ticker);
    // The second argument disposes the row with everything in it, so the ticker must not be used
    // after this line.
    t.panel->RemoveChild(t.row, true); // disposing the subtree takes its updater with it
    EXPECT_EQ(root->updatingObjects(), 1);
    // Disposing an object that is still in the tree must lower the counts too, just as removing it
    // does.
    particles->Dispose();
    EXPECT_EQ(root->updatingObjects(), 0);
}

TEST_F(DrawCacheTest, ParticlesAndAFocusedInputAreDrawnAnewEveryFrame) {
    auto* particles = new GParticleEffect();
    particles->SetPosition(500, 500);
    particles->config.rate = 60;
    particles->Play();
    root->AddChild(particles);
    auto* input = new GTextInput();
    input->SetSize(400, 60);
    input->SetText("abc");
    root->AddChild(input);
    root->SetFocus(input);
    for (int i = 0; i < 20; ++i) {
        Run(1.0f / 60);
        // Nothing is changed by hand in this loop, so whatever is walked was marked by the objects
        // themselves.
        EXPECT_GT(Frame("particles " + std::to_string(i)).walked, 0);
    }
}

// Finds the built UI packages through the build directory and otherwise falls back to the folder
// that holds the demo package.
std::string ShippedUiDir() {
    if (const char* build = std::getenv("KB_BUILD_DIR"))
        return std::string(build) + "/ui";
    return fs::path(DemoPackageDir()).parent_path().string();
}

// Every component of every shipped package, on the root as a screen is, through a drag, its
// transitions, its controllers' pages, a text change, a hidden child and a resize of the root: every
// frame drawn from the caches has the pixels of a full walk.
TEST_F(DrawCacheTest, EveryShippedComponentDrawsFromTheCachesThePixelsOfAFullWalk) {
    const std::vector<std::string> packages = {"Common", "Preload", "Home", "Game", "Puzzle", "Shop", "Anim"};
    // All packages are loaded before the first component is built, so one that refers to another
    // package does not depend on the order of this list.
    for (const std::string& name : packages)
        ASSERT_NE(UIPackage::AddPackage(ShippedUiDir() + "/" + name), nullptr) << name;
    int components = 0;
    for (const std::string& name : packages) {
        UIPackage* pkg = UIPackage::GetByName(name);
        ASSERT_NE(pkg, nullptr);
        std::vector<std::string> items;
        for (auto& it : pkg->items())
            if (it->type == PackageItemType::Component)
                items.push_back(it->name);
        for (const std::string& item : items) {
            SCOPED_TRACE(name + "/" + item);
            GObject* obj = pkg->CreateObject(item);
            ASSERT_NE(obj, nullptr);
            ++components;
            // Put at index 0, below the root's other children, such as the top layer.
            root->AddChildAt(obj, 0);
            // Anything smaller than the design size in either direction is centred, so a small
            // component does not sit in the corner, and full-size screens stay where they are.
            if (obj->width() < GRoot::kDesignWidth || obj->height() < GRoot::kDesignHeight)
                obj->Center();
            Frame("built");
            // The first frame fills the caches and the second draws from them with nothing changed
            // in between.
            Frame("again");
            auto* comp = obj->As<GComponent>();
            if (comp && comp->numChildren() > 0) {
                // Takes the child in the middle of the list: with 5 children, the one at index 2.
                GObject* child = comp->GetChildAt(comp->numChildren() / 2);
                for (int i = 1; i <= 3; ++i) { // dragged across the screen
                    // The steps add up, so the child ends 186 to the right and 102 down after
                    // moves of 31, 62 and 93 by 17, 34 and 51.
                    child->SetPosition(child->x() + 31 * i, child->y() + 17 * i);
                    Frame("drag " + std::to_string(i));
                }
                for (auto& t : comp->transitions()) {
                    t->Play();
                    // Six steps of 0.05 s show the first 0.3 s. A longer transition is cut off by
                    // Stop, and the frame after that checks the state it leaves behind.
                    for (int i = 0; i < 6; ++i) {
                        Run(0.05f);
                        Frame("transition " + t->name());
                    }
                    t->Stop();
                    Frame("transition stopped");
                }
                for (int c = 0; c < comp->numControllers(); ++c) {
                    Controller* ctl = comp->GetControllerAt(c);
                    for (int p = 0; p < ctl->pageCount(); ++p) {
                        // Starts from the page already selected and wraps around, so every page is
                        // shown and the last step returns to the first one: from page 1 of 3 it
                        // goes to 2, 0 and 1.
                        ctl->SetSelectedIndex((ctl->selectedIndex() + 1) % ctl->pageCount());
                        Frame("page of " + ctl->name());
                    }
                }
                // Held in a std::function because the lambda calls itself. It searches depth first
                // and gives null when the component has no text, in which case the text step is
                // left out.
                std::function<GTextField*(GComponent*)> firstText = [&](GComponent* c) -> GTextField* {
                    for (GObject* o : c->children()) {
                        if (auto* tf = o->As<GTextField>())
                            return tf;
                        if (auto* sub = o->As<GComponent>())
                            if (GTextField* tf = firstText(sub))
                                return tf;
                    }
                    return nullptr;
                };
                if (GTextField* tf = firstText(comp)) {
                    tf->SetText(tf->text() + " 1234");
                    Frame("text changed");
                }
                GObject* first = comp->GetChildAt(0);
                // The flag is flipped, not set to false, so a first child that starts hidden is
                // shown and then hidden again, and still changes twice.
                first->SetVisible(!first->visible());
                Frame("child hidden");
                first->SetVisible(!first->visible());
                Frame("child shown");
            }
            root->SetDesignSize(GRoot::kDesignWidth, 2340);
            view_ = GRoot::ComputeView(270, 480);
            Frame("taller root");
            root->SetDesignSize(GRoot::kDesignWidth, GRoot::kDesignHeight);
            Frame("root back");
            Frame("still");
            // The component is gone before the next one is built, so each is compared on a root
            // without leftovers.
            obj->Dispose();
            Run(0.02f);
        }
    }
    // Guards against packages that load but turn out empty, which would let the loops pass without
    // drawing anything.
    EXPECT_GT(components, 50);
    // With caching off, both pictures would come from full walks and always agree; this count
    // shows that the comparison had something to compare.
    EXPECT_GT(reused_, 1000) << "the frames were drawn from the caches";
}

} // namespace
} // namespace kb::ui::test
