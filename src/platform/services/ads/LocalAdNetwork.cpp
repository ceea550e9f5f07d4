/*
 * Plays the part of an ad network inside the game: requests are answered from a timer after a set
 * latency, chance rolls decide between error, no fill and success, and the ads are drawn with the
 * game's own UI. Success puts the format and unit in ready_; Show spends that entry, while
 * ShowView needs it and leaves it in place. A full-screen ad runs from OpenFullScreen through Tick
 * to CloseFullScreen, which share secondsLeft_ and fullShowing_. Callbacks that capture this also
 * hold a life token and test it before touching a member. After a resize the views are disposed
 * and built again by BuildView.
 */
#include "platform/services/ads/LocalAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "defs/ScreenSize.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace kb::services {
namespace {
using platform::AdFormat;
using Key = std::pair<AdFormat, std::string>;

// House colours of the game's screens.
constexpr ui::Color kNight{27, 33, 64, 255};
constexpr ui::Color kPanel{48, 57, 107, 255};
constexpr ui::Color kCell{60, 72, 130, 255};
constexpr ui::Color kYellow{255, 196, 61, 255};
constexpr ui::Color kWhite{255, 255, 255, 255};
constexpr ui::Color kInk{43, 47, 74, 255};
constexpr ui::Color kBlockColours[] = {
    {255, 196, 61, 255}, {86, 204, 242, 255}, {235, 87, 87, 255}, {111, 207, 151, 255}, {187, 107, 217, 255}};

// The game's own modes and items, one per creative.
struct Creative {
    const char* headline;
    const char* line;
    const char* icon; // empty: a small board is drawn instead
};
// The order is the rotation: BuildView takes the running creative number modulo the count, so
// number 7 of these five gives index 2, the puzzle levels.
constexpr Creative kCreatives[] = {
    {"Kestro Blocks", "Fill rows and columns. Beat your best!", ""},
    {"Hell mode", "Harder shapes for the bold.", ""},
    {"Puzzle levels", "Hand-made boards, one answer each.", ""},
    {"Magnets", "Pull every block down and close the gaps.", "ui://Common/Icon_Magnet_big"},
    {"Rotate", "Turn any block until it fits.", "ui://Common/Icon_BlockRotate_big"},
};
constexpr int kCreativeCount = static_cast<int>(sizeof(kCreatives) / sizeof(kCreatives[0]));

// Hands the shape back so that a caller can attach a click handler to it or turn its touch off.
ui::GGraph* Rect(ui::GComponent* parent, float x, float y, float w, float h, ui::Color c, float radius = 0) {
    auto* g = new ui::GGraph();
    g->SetPosition(x, y);
    g->SetSize(w, h);
    g->DrawRect(w, h, c, radius);
    parent->AddChild(g);
    return g;
}

// The text shrinks to stay inside w by h on one line, so longer strings need no layout change. The
// label takes no touch, which leaves a tap to the shape below it.
ui::GTextField* Label(ui::GComponent* parent, float x, float y, float w, float h, const std::string& text,
                      int size, ui::Color c) {
    auto* t = new ui::GTextField();
    t->SetAutoSize(ui::AutoSizeType::Shrink);
    t->SetSingleLine(true);
    t->SetFontSize(size);
    t->SetColor(c);
    t->SetAlign(ui::AlignType::Center);
    t->SetVerticalAlign(ui::VertAlignType::Middle);
    t->SetPosition(x, y);
    t->SetSize(w, h);
    t->SetText(text);
    t->SetTouchable(false);
    parent->AddChild(t);
    return t;
}

// A small board of the game in progress, `cell` units a cell.
void Board(ui::GComponent* parent, float x, float y, float cell, int seed) {
    // With a cell of 66 the gap is 5.5 and ten cells with their gaps take 715. The frame starts
    // two gaps (11) before the first cell and is 715 + 16.5 wide; the last cell's own gap is
    // already in the 715, so the right margin is 11 as well.
    const float gap = cell / 12;
    Rect(parent, x - gap * 2, y - gap * 2, 10 * (cell + gap) + gap * 3, 10 * (cell + gap) + gap * 3, kNight,
         cell / 4);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            // The four bottom rows are filled except for every fourth cell, the rows above hold
            // about one cell in eleven. With seed 0, row 6 is empty at columns 2 and 6, and row 0
            // has a block at column 0 alone.
            bool filled = r >= 6 ? (c + r + seed) % 4 != 0 : ((c * 7 + r * 3 + seed) % 11 == 0);
            // Dividing the column by two gives neighbours such as columns 0 and 1 the same colour,
            // so the cells look like blocks rather than noise.
            ui::Color colour = filled ? kBlockColours[(c / 2 + r + seed) % 5] : kCell;
            Rect(parent, x + c * (cell + gap), y + r * (cell + gap), cell, cell, colour, cell / 6);
        }
}

// The visible design area: the root's logical size, which follows the screen's shape.
struct Area {
    float x, y, w, h;
};
// Asked for again at every build, so a view made after a resize is laid out for the new size.
Area Visible() {
    ScreenSize s = ScreenInfo::Get();
    return {0, 0, s.width, s.height};
}

// Banner and MREC go in the top layer's ad view layer, under the tips and whatever else is put there.
ui::GComponent* AdViewLayer(ui::GRoot* root) {
    ui::GComponent* top = root->topLayer();
    // The layer is found by its name, so whichever view comes first creates it and later ones
    // share it.
    if (auto* layer = top->GetChild(platform::kAdViewLayer); layer && layer->As<ui::GComponent>())
        return layer->As<ui::GComponent>();
    auto* layer = new ui::GComponent();
    layer->SetName(platform::kAdViewLayer);
    top->AddChildAt(layer, 0);
    return layer;
}
} // namespace

// A seed other than 0 repeats the same run of rolls. The seed is read from settings_, not from the
// parameter, which has been moved from by then; this relies on settings_ being declared before
// rng_.
LocalAdNetwork::LocalAdNetwork(LocalAdSettings settings)
    : settings_(std::move(settings)), rng_(settings_.seed ? settings_.seed : std::random_device{}()) {}

LocalAdNetwork::~LocalAdNetwork() {
    // The root may be gone before the network is, in which case the reference yields null and
    // there is no listener left to remove.
    if (auto* root = dynamic_cast<ui::GRoot*>(watchedRoot_.get()); root && resizeListener_)
        root->RemoveResizeListener(resizeListener_);
    // An ad still on screen has stopped the game's time; without this it would stay stopped after
    // the network is gone.
    if (fullShowing_)
        engine::Time::SetTimeScale(previousTimeScale_);
    for (auto& [key, ref] : views_)
        if (ui::GObject* v = ref.get())
            v->Dispose();
    if (ui::GObject* v = fullView_.get())
        v->Dispose();
}

void LocalAdNetwork::SetInitializedListener(std::function<void(const platform::AdSdkConfiguration&)> onInit) {
    onInit_ = std::move(onInit);
}

// The answer goes through a timer of zero delay, so the listener is not called from inside
// Initialize, and one that is set right after this call is still found.
void LocalAdNetwork::Initialize() {
    Kestro::OwnerRef alive = life_.alive();
    Kestro::Timer::Register(
        0,
        [this, alive] {
            if (alive.expired() || !onInit_)
                return;
            onInit_({true, settings_.countryCode, "NotApplicable"});
        },
        {}, false, true);
}

void LocalAdNetwork::SetListener(AdFormat format, platform::AdFormatListener listener) {
    listeners_[format] = std::move(listener);
}

// Rates at or beyond 0 and 1 are decided without drawing a number. With a fixed seed, changing a
// rate from 0 to something in between therefore shifts the results of the rolls after it.
bool LocalAdNetwork::Roll(float rate) {
    if (rate <= 0)
        return false;
    if (rate >= 1)
        return true;
    return std::uniform_real_distribution<float>(0, 1)(rng_) < rate;
}

platform::AdInfo LocalAdNetwork::Info(const std::string& placement) const {
    return {settings_.revenue, kNetworkName, placement};
}

void LocalAdNetwork::Load(AdFormat format, const std::string& unit) {
    Answer(format, unit, false);
}

// Only asks for the ad; nothing is drawn until ShowView. The position is not used, as BuildView
// places banner and MREC by format.
void LocalAdNetwork::CreateView(AdFormat format, const std::string& unit, platform::AdPosition) {
    Answer(format, unit, true);
}

// Shared by Load and CreateView; the view flag changes nothing but the placement name reported on
// success. The outcome is rolled when the timer fires, not when the request is made.
void LocalAdNetwork::Answer(AdFormat format, const std::string& unit, bool view) {
    Key key{format, unit};
    // A repeated request for a unit that is loaded or on its way is dropped without a callback of
    // its own.
    if (ready_.count(key) || pending_.count(key))
        return;
    pending_.insert(key);
    Kestro::OwnerRef alive = life_.alive();
    Kestro::Timer::Register(
        settings_.latency,
        [this, alive, key, view] {
            if (alive.expired())
                return;
            // Cleared before the listener runs: a listener that asks for the same unit again from
            // loadFailed would otherwise be taken for a duplicate and get no answer.
            pending_.erase(key);
            const auto& l = L(key.first);
            // The fill roll is made only for requests that passed the failure roll. With
            // loadFailRate 0.2 and fillRate 0.5, 20% end in an error, 40% in no fill and 40% (0.8
            // * 0.5) in an ad.
            if (Roll(settings_.loadFailRate)) {
                if (l.loadFailed)
                    l.loadFailed(key.second, {-1009, "network error (test mode)"});
            } else if (!Roll(settings_.fillRate)) {
                if (l.loadFailed)
                    l.loadFailed(key.second, {204, "no fill (test mode)"});
            } else {
                // Marked ready before the listener is told, so it can show the ad straight from
                // loaded.
                ready_.insert(key);
                if (l.loaded)
                    l.loaded(key.second, Info(view ? "bottom" : "fullscreen"));
            }
        },
        {}, false, true);
}

bool LocalAdNetwork::IsReady(AdFormat format, const std::string& unit) {
    return ready_.count({format, unit}) > 0;
}

// Either opens the ad or reports one displayFailed. The failure is sent from a timer, so the
// caller's listener is not entered while Show is still running.
void LocalAdNetwork::Show(AdFormat format, const std::string& unit) {
    Key key{format, unit};
    Kestro::OwnerRef alive = life_.alive();
    auto fail = [this, alive, key](platform::AdError error) {
        Kestro::Timer::Register(
            0,
            [this, alive, key, error] {
                if (alive.expired())
                    return;
                if (const auto& l = L(key.first); l.displayFailed)
                    l.displayFailed(key.second, error, Info("fullscreen"));
            },
            {}, false, true);
    };
    if (!ready_.count(key))
        return fail({-24, "no ad loaded for this unit"});
    // The loaded ad is spent before the remaining checks. A show refused because another ad is up,
    // or failed by the roll, uses it up too, and the unit has to be loaded again.
    ready_.erase(key);
    if (fullShowing_)
        return fail({-23, "another ad is on screen"});
    if (Roll(settings_.showFailRate))
        return fail({-5, "display failed (test mode)"});
    OpenFullScreen(format, unit);
}

bool LocalAdNetwork::IsFullScreenShowing() const {
    return fullShowing_;
}

// Builds the whole view for the current screen size but does not attach it: the caller adds it to
// a layer and keeps the reference. For a full-screen format it also points countdownText_ and
// closeButton_ at the new controls, so a Tick has to follow to fill them in. The unreduced
// creative number seeds the board, so numbers 0 and 5 share a headline but not a board.
ui::GComponent* LocalAdNetwork::BuildView(AdFormat format, int creative) {
    const Creative& c = kCreatives[creative % kCreativeCount];
    Area a = Visible();
    auto* v = new ui::GComponent();
    v->SetName(std::string("localAd") + (format == AdFormat::Reward         ? "Reward"
                                         : format == AdFormat::Interstitial ? "Interstitial"
                                         : format == AdFormat::Banner       ? "Banner"
                                                                            : "MREC"));
    Kestro::OwnerRef alive = life_.alive();
    auto clicked = [this, alive, format](ui::EventContext&) {
        if (alive.expired())
            return;
        // The unit is looked up at the moment of the tap: fullUnit_ for the full-screen ad on
        // show, the key in views_ for a banner or MREC.
        std::string unit = format == fullFormat_ && fullShowing_ ? fullUnit_ : std::string();
        for (const auto& [k, ref] : views_)
            if (k.first == format)
                unit = k.second;
        if (const auto& l = L(format); l.clicked)
            l.clicked(unit, Info("click"));
    };
    auto tag = [&](ui::GComponent* parent, float x, float y, float w, float h, int size) {
        Rect(parent, x, y, w, h, kYellow, h / 2);
        Label(parent, x, y, w, h, kLabel, size, kInk);
    };

    if (format == AdFormat::Banner || format == AdFormat::MREC) {
        bool banner = format == AdFormat::Banner;
        float w = banner ? a.w : kMrecWidth, h = banner ? kBannerHeight : kMrecHeight;
        v->SetSize(w, h);
        // The MREC sits 10 units above the banner's strip. On an area of 1080 by 1920 its top is
        // 1920 - 450 - 130 = 1340 and its bottom 1790, while the banner starts at 1800; it is
        // centred at x 270.
        v->SetPosition(banner ? a.x : a.x + (a.w - w) / 2, a.y + a.h - h - (banner ? 0 : kBannerHeight + 10));
        ui::GGraph* bg = Rect(v, 0, 0, w, h, kPanel, banner ? 0 : 24);
        bg->On(ui::EventType::Click, clicked);
        if (banner) {
            // A cell of 8.2 makes the board about 89 units high, which from y 14 fits the banner's
            // 120.
            Board(v, 30, 14, 8.2f, creative);
            Label(v, 160, 6, w - 380, 64, c.headline, 44, kWhite);
            Label(v, 160, 66, w - 380, 48, c.line, 30, kWhite);
            tag(v, w - 210, 28, 180, 64, 30);
        } else {
            tag(v, 24, 24, 190, 64, 30);
            if (*c.icon) {
                auto* icon = new ui::GLoader();
                icon->SetPosition((w - 200) / 2, 90);
                icon->SetSize(200, 200);
                icon->SetTouchable(false);
                icon->SetURL(c.icon);
                v->AddChild(icon);
            } else {
                // Ten cells of 18.5 with their gaps come to about 200, the size of the icon this
                // replaces.
                Board(v, (w - 200) / 2, 90, 18.5f, creative);
            }
            Label(v, 20, 300, w - 40, 80, c.headline, 52, kWhite);
            Label(v, 20, 380, w - 40, 56, c.line, 30, kWhite);
        }
        return v;
    }

    // Full screen: night background swallowing every touch, the label, countdown, close and the creative.
    v->SetPosition(a.x, a.y);
    v->SetSize(a.w, a.h);
    Rect(v, 0, 0, a.w, a.h, kNight);
    tag(v, 40, 60, 260, 90, 44);
    bool rewarded = format == AdFormat::Reward;
    ui::GComponent* card = new ui::GComponent();
    // On a taller screen than 9:16 the creative stays in the middle of the extra height.
    card->SetPosition((a.w - 900) / 2, 260 + std::max(0.0f, (a.h - 1920) / 2));
    card->SetSize(900, 1240);
    v->AddChild(card);
    ui::GGraph* cardBg = Rect(card, 0, 0, 900, 1240, kPanel, 48);
    cardBg->On(ui::EventType::Click, clicked);
    Label(card, 40, 50, 820, 120, c.headline, 96, kYellow);
    Label(card, 40, 170, 820, 80, c.line, 44, kWhite);
    if (*c.icon) {
        auto* icon = new ui::GLoader();
        icon->SetPosition(250, 340);
        icon->SetSize(400, 400);
        icon->SetTouchable(false);
        icon->SetURL(c.icon);
        card->AddChild(icon);
        Board(card, 200, 800, 44, creative);
    } else {
        Board(card, 95, 330, 66, creative);
    }
    // The button is only a picture: with its touch off, a tap on it is left to cardBg, which has
    // the click handler.
    Rect(card, 200, 1090, 500, 110, kYellow, 55)->SetTouchable(false);
    Label(card, 200, 1090, 500, 110, "Play free", 56, kInk);
    Label(v, 0, a.h - 200, a.w, 70,
          rewarded ? "Watch to the end to earn your reward" : "Kestro Blocks house ad", 40, kWhite);

    // Left empty here; Tick writes the text from secondsLeft_, both at the start and after a
    // rebuild.
    countdownText_ = Label(v, a.w - 460, 60, 300, 90, "", 44, kWhite);
    auto* close = new ui::GComponent();
    close->SetName("closeAd");
    close->SetPosition(a.w - 150, 50);
    close->SetSize(kCloseSize, kCloseSize);
    auto* ring = new ui::GGraph();
    ring->SetSize(kCloseSize, kCloseSize);
    ring->DrawEllipse(kCloseSize, kCloseSize, kWhite);
    close->AddChild(ring);
    Label(close, 0, 0, kCloseSize, kCloseSize, "X", 60, kInk);
    ring->On(ui::EventType::Click, [this, alive](ui::EventContext&) {
        if (!alive.expired())
            CloseFullScreen();
    });
    // Hidden until Tick finds the countdown at 0.
    close->SetVisible(false);
    v->AddChild(close);
    closeButton_ = close;
    return v;
}

// Sets the state of the ad before building anything, because the view's handlers, Tick and the
// timers all read it. Without a UI root no view is drawn, yet the countdown, the reward and the
// notifications still run.
void LocalAdNetwork::OpenFullScreen(AdFormat format, const std::string& unit) {
    fullFormat_ = format;
    fullUnit_ = unit;
    fullShowing_ = true;
    rewardGiven_ = false;
    float seconds = format == AdFormat::Reward ? settings_.rewardedSeconds : settings_.interstitialSeconds;
    // Rounded up to whole ticks: 2.5 seconds count down from 3. A setting of 0 stays 0, and the
    // first Tick then offers the close button at once.
    secondsLeft_ = static_cast<int>(std::ceil(seconds));
    // Has to be read before the scale is set to 0, since CloseFullScreen and the destructor
    // restore this value.
    previousTimeScale_ = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
    if (ui::GRoot* root = ui::GRoot::inst()) {
        // The number is kept so that a rebuild after a resize shows the same creative; the counter
        // itself is shared with banners and MRECs.
        fullCreative_ = creative_++;
        ui::GComponent* v = BuildView(format, fullCreative_);
        root->topLayer()->AddChild(v);
        fullView_ = v;
        WatchResize(root);
    }
    Kestro::LogUtil::LogFormat("local ad network: {0} test ad {1} on screen for {2} s",
                               format == AdFormat::Reward ? "rewarded" : "interstitial", unit, secondsLeft_);
    // Reported before the first Tick, so that even with a countdown of 0 the listener hears of the
    // display before the reward.
    if (const auto& l = L(format); l.displayed)
        l.displayed(unit, Info("fullscreen"));
    Tick();
    Kestro::OwnerRef watchAlive = life_.alive();
    // The work is done in the update callback, which looks at the key while the timer runs; the
    // timer repeats, so the watch does not end with its 3600 seconds. A press during the countdown
    // reaches CloseFullScreen and is ignored there.
    backKeyWatch_ = Kestro::Timer::Register(
        3600, {},
        [this, watchAlive](float) {
            if (!watchAlive.expired() && fullShowing_ && engine::Input::GetKeyDown(engine::kKeyBack))
                CloseFullScreen();
        },
        true, true);
    if (secondsLeft_ > 0) {
        Kestro::OwnerRef alive = life_.alive();
        countdownTimer_ = Kestro::Timer::Register(
            1,
            [this, alive] {
                if (alive.expired() || !fullShowing_)
                    return;
                --secondsLeft_;
                Tick();
            },
            {}, true, true);
    }
}

// Brings the controls in line with secondsLeft_. It is called on opening, after each second and
// after a rebuild, so everything it does must bear repeating.
void LocalAdNetwork::Tick() {
    bool rewarded = fullFormat_ == AdFormat::Reward;
    if (auto* t = dynamic_cast<ui::GTextField*>(countdownText_.get()))
        t->SetText(secondsLeft_ > 0 ? (rewarded ? "Reward in " : "Close in ") + std::to_string(secondsLeft_)
                                    : (rewarded ? "Reward earned" : ""));
    if (secondsLeft_ > 0)
        return;
    // The countdown timer repeats by itself; stopping it here keeps secondsLeft_ from going below
    // 0.
    if (countdownTimer_) {
        countdownTimer_->Cancel();
        countdownTimer_.reset();
    }
    if (ui::GObject* c = closeButton_.get())
        c->SetVisible(true);
    if (rewarded && !rewardGiven_) {
        // Set before the listener is called, so that no later Tick, such as the one after a
        // resize, pays the reward twice.
        rewardGiven_ = true;
        if (const auto& l = L(AdFormat::Reward); l.rewardReceived)
            l.rewardReceived(fullUnit_, "reward", 1, Info("fullscreen"));
    }
}

// The close button, the back key and outside callers all end here. Nothing happens without an ad
// on show or while seconds are left, so a rewarded ad cannot be closed before its reward.
void LocalAdNetwork::CloseFullScreen() {
    if (!fullShowing_ || secondsLeft_ > 0)
        return;
    fullShowing_ = false;
    if (backKeyWatch_) {
        backKeyWatch_->Cancel();
        backKeyWatch_.reset();
    }
    if (ui::GObject* v = fullView_.get())
        v->Dispose();
    fullView_.reset();
    // Restored before hidden is reported: a listener that shows the next ad from there would
    // otherwise have 0 saved as the scale to return to.
    engine::Time::SetTimeScale(previousTimeScale_);
    Kestro::LogUtil::Log("local ad network: test ad closed");
    if (const auto& l = L(fullFormat_); l.hidden)
        l.hidden(fullUnit_, Info("fullscreen"));
}

// Shows a view that was hidden, or builds it the first time. A unit that is not ready is ignored
// without a callback, and the ready mark stays, unlike in Show.
void LocalAdNetwork::ShowView(AdFormat format, const std::string& unit) {
    Key key{format, unit};
    if (!ready_.count(key))
        return;
    if (auto& ref = views_[key]; ref.get()) {
        ref.get()->SetVisible(true);
        return;
    }
    if (ui::GRoot* root = ui::GRoot::inst()) {
        // Remembered for each view so that ReanchorViews can draw the same creative again.
        viewCreative_[key] = creative_;
        ui::GComponent* v = BuildView(format, creative_++);
        AdViewLayer(root)->AddChild(v);
        views_[key] = v;
        WatchResize(root);
    }
}

void LocalAdNetwork::WatchResize(ui::GRoot* root) {
    // One listener for each root is enough, as it rebuilds all the views; a different root gets
    // its own.
    if (watchedRoot_.get() == root && resizeListener_)
        return;
    Kestro::OwnerRef alive = life_.alive();
    resizeListener_ = root->AddResizeListener([this, alive](float, float) {
        if (alive.expired())
            return;
        ReanchorViews();
        RelayoutFullScreen();
    });
    watchedRoot_ = ui::ObjRef(root);
}

void LocalAdNetwork::ReanchorViews() {
    ui::GRoot* root = ui::GRoot::inst();
    if (!root)
        return;
    for (auto& [key, ref] : views_) {
        ui::GObject* old = ref.get();
        if (!old)
            continue;
        // Read before the old view is disposed, so that a hidden banner stays hidden after the
        // resize.
        const bool shown = old->visible();
        old->Dispose();
        ui::GComponent* v = BuildView(key.first, viewCreative_[key]);
        v->SetVisible(shown);
        AdViewLayer(root)->AddChild(v);
        ref = v;
    }
}

void LocalAdNetwork::RelayoutFullScreen() {
    ui::GRoot* root = ui::GRoot::inst();
    ui::GObject* old = fullView_.get();
    if (!fullShowing_ || !root || !old)
        return;
    // It keeps its place among what else is on the top layer.
    ui::GComponent* layer = root->topLayer();
    // The index must be taken while the old view is still a child. Once it is disposed the layer
    // may have fewer children, hence the limit when the new one is inserted.
    const int at = old->parent() == layer ? layer->GetChildIndex(old) : layer->numChildren();
    old->Dispose();
    ui::GComponent* v = BuildView(fullFormat_, fullCreative_);
    layer->AddChildAt(v, std::min(at, layer->numChildren()));
    fullView_ = v;
    Tick(); // the countdown's text and, once it has ended, the close button; the reward is not paid again
}

// The view and its ready mark are kept, so ShowView brings the same ad back without a new request.
void LocalAdNetwork::HideView(AdFormat format, const std::string& unit) {
    if (auto it = views_.find({format, unit}); it != views_.end())
        if (ui::GObject* v = it->second.get())
            v->SetVisible(false);
}

// Drops the ready mark along with the view, so the unit needs a new CreateView before it can be
// shown again.
void LocalAdNetwork::DestroyView(AdFormat format, const std::string& unit) {
    RemoveView({format, unit});
    ready_.erase({format, unit});
}

void LocalAdNetwork::RemoveView(std::pair<AdFormat, std::string> key) {
    if (auto it = views_.find(key); it != views_.end()) {
        if (ui::GObject* v = it->second.get())
            v->Dispose();
        views_.erase(it);
    }
}

float LocalAdNetwork::AdaptiveBannerHeight(float) {
    // A network that fills nothing never shows a banner, so no screen keeps room for one.
    return settings_.fillRate > 0 ? kBannerHeight : 0;
}

} // namespace kb::services
