/*
 * Plays a component's named transitions as its animations, and simulates and draws a small
 * particle emitter. The animation half keeps one transition playing at a time and numbers each
 * start, so that a completion belonging to an earlier start is ignored. The particle half takes
 * its settings in Setup, resets the emitter in Play, then spawns, moves and removes particles in
 * Update; DrawContent only reads the result. Update also requests the next frame while there is
 * something left to animate.
 */
#include "platform/ui/Effects.h"

#include <algorithm>
#include <cmath>

#include <pugixml.hpp>

#include "platform/ui/Controller.h"
#include "platform/ui/Render.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb::ui {

UISkeletalAnim::UISkeletalAnim() = default;

// Relies on transitions_ being filled already: without a "defaultAnim" attribute the first
// transition becomes the default.
void UISkeletalAnim::ConstructExtension(const pugi::xml_node& root, BuildContext&) {
    defaultAnim_ = root.attribute("defaultAnim").as_string();
    if (defaultAnim_.empty() && !transitions_.empty())
        defaultAnim_ = transitions_.front()->name();
    // PlayDefault reads this controller, so one is added when the package defines none. Page index
    // 1 means looping.
    if (!GetController("loop")) {
        Controller& c = AddController("loop");
        c.AddPage("0");
        c.AddPage("1");
    }
    if (Controller* s = GetController("skin"))
        skin_ = s->selectedPage();
    // The attribute wins over the controller page read above. An unknown name only logs a warning
    // and leaves that page in force.
    std::string skin = root.attribute("skin").as_string();
    if (!skin.empty())
        SetSkin(skin);
}

std::vector<std::string> UISkeletalAnim::AnimationNames() const {
    std::vector<std::string> out;
    for (auto& t : transitions_)
        out.push_back(t->name());
    return out;
}

bool UISkeletalAnim::HasAnimation(const std::string& name) const {
    return GetTransition(name) != nullptr;
}

void UISkeletalAnim::SetSkin(const std::string& name) {
    Controller* c = GetController("skin");
    if (!c || !c->HasPage(name)) {
        Kestro::LogUtil::LogWarningFormat("@UISkeletalAnim {0} has no skin {1}", name_, name);
        return;
    }
    skin_ = name;
    c->SetSelectedPage(name);
}

// An unknown name returns before Stop, so whatever is playing carries on. A time scale of zero or
// less is replaced by 1.
bool UISkeletalAnim::Play(const std::string& animation, bool loop, float timeScale, Callback onComplete) {
    Transition* t = GetTransition(animation);
    if (!t) {
        Kestro::LogUtil::LogWarningFormat("@UISkeletalAnim {0} has no animation {1}", name_, animation);
        return false;
    }
    Stop();
    current_ = animation;
    playingTransition_ = t;
    t->SetTimeScale(timeScale > 0 ? timeScale : 1);
    // The completion below keeps its own copy of this number. Any later Play or Stop raises
    // generation_, and the old completion then returns without touching the new state.
    int gen = ++generation_;
    t->Play([this, t, loop, gen, cb = std::move(onComplete)] {
        if (gen != generation_)
            return;
        // A loop is one reported pass followed by an endless, silent one. playingTransition_ stays
        // set for it, so that Stop can still reach it.
        if (loop)
            t->Play({}, -1); // later passes report nothing
        else
            playingTransition_ = nullptr;
        // Comes last because the callback may start another animation; clearing playingTransition_
        // after it would wipe out that new start.
        if (cb)
            cb();
    });
    return true;
}

bool UISkeletalAnim::PlayDefault(float timeScale, Callback onComplete) {
    Controller* loop = GetController("loop");
    return Play(defaultAnim_, loop && loop->selectedIndex() == 1, timeScale, std::move(onComplete));
}

// The number is raised first, so a completion that arrives because of this stop is already out of
// date. current_ keeps the last name.
void UISkeletalAnim::Stop() {
    ++generation_;
    if (playingTransition_)
        playingTransition_->Stop(false, false);
    playingTransition_ = nullptr;
}

bool UISkeletalAnim::playing() const {
    return playingTransition_ && playingTransition_->playing();
}

// ---- particles -----------------------------------------------------------------------------------

GParticleEffect::GParticleEffect() : rng_(1) {}

void GParticleEffect::Play() {
    // Reseeding makes every Play draw the same random sequence for the same seed. Particles still
    // alive from an earlier run are kept.
    rng_.seed(config.seed);
    textureItem_ = PictureRef(config.texture.empty() ? nullptr : UIPackage::GetItemByURL(config.texture));
    emitting_ = true;
    emitted_ = 0;
    elapsed_ = 0;
    MarkChanged();
}

// Without clear, live particles run out their lives in Update and only the spawning ends.
void GParticleEffect::Stop(bool clear) {
    emitting_ = false;
    if (clear && !particles_.empty()) {
        particles_.clear();
        MarkChanged();
    }
}

void GParticleEffect::Update(float dt) {
    // No time has passed, so nothing moves, but another frame is requested to keep the effect
    // going.
    if (dt <= 0) {
        if (emitting_ || !particles_.empty())
            UITime::WakeIn(0);
        return;
    }
    // Sorts the bounds, since the distribution requires the lower one first and a configuration
    // may have them swapped.
    auto uni = [&](float a, float b) {
        return std::uniform_real_distribution<float>(std::min(a, b), std::max(a, b))(rng_);
    };
    if (emitting_) {
        elapsed_ += dt;
        if (config.duration >= 0 && elapsed_ >= config.duration)
            emitting_ = false;
        // Fractions carry over between frames: at rate 30 a step of 0.05 s adds 1.5, which spawns
        // one particle and leaves 0.5. The step that reaches the duration still emits in full.
        emitted_ += config.rate * dt;
        while (emitted_ >= 1) {
            emitted_ -= 1;
            // The debt is already reduced, so particles refused at the limit are dropped and do
            // not burst out later.
            if (static_cast<int>(particles_.size()) >= config.maxParticles)
                continue;
            Particle p;
            float ang = uni(config.angleMin, config.angleMax) * 3.14159265f / 180;
            float sp = uni(config.speedMin, config.speedMax);
            p.vel = {std::cos(ang) * sp, std::sin(ang) * sp};
            p.life = uni(config.lifeMin, config.lifeMax);
            p.rotation = uni(0, 360);
            particles_.push_back(p);
        }
    }
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position: with gravity 600 and a step of 0.1 s, a resting
        // particle gains 60 and moves 6 in the same step.
        p.vel = p.vel + config.gravity * dt;
        p.pos = p.pos + p.vel * dt;
        p.rotation += config.spin * dt;
    }
    // Taken before the removal, so the frame in which the last particle vanishes is redrawn too.
    const bool hadParticles = !particles_.empty();
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (hadParticles)
        MarkChanged(); // they moved, or the last went
    // Particles move in this Update only: the loop is asked for the next frame while any live.
    if ((emitting_ || !particles_.empty()) && internalVisible())
        if (const double pace = RestPace(); pace >= 0)
            UITime::WakeIn(pace);
}

void GParticleEffect::DrawContent(RenderContext& ctx, const Affine& global, float alpha) {
    Picture tex = textureItem_ ? textureItem_->picture() : Picture{};
    for (const auto& p : particles_) {
        // Update has removed everything with age >= life, so life is above zero here.
        float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        float size = config.startSize + (config.endSize - config.startSize) * t;
        // The difference is computed as int, so falling channels work: 230 to 120 at half life
        // gives 175.
        auto lerp = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
        Color c{lerp(config.startColor.r, config.endColor.r), lerp(config.startColor.g, config.endColor.g),
                lerp(config.startColor.b, config.endColor.b), lerp(config.startColor.a, config.endColor.a)};
        Affine m = global * Affine::Translate(p.pos.x, p.pos.y) * Affine::Rotate(p.rotation);
        ctx.DrawRect(tex.surface, m, {-size / 2, -size / 2, size, size}, tex.u0, tex.v0, tex.u1, tex.v1,
                     Tint(c, alpha, ctx.grayed));
    }
}

void GParticleEffect::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GObject::Setup(node, ctx);
    ParticleConfig& c = config;
    // A bare item name is taken from the package being built. Missing attributes below keep the
    // values config already has.
    std::string tex = node.attribute("texture").as_string();
    if (!tex.empty() && tex.rfind("ui://", 0) != 0 && ctx.pkg)
        tex = UIPackage::GetItemURL(ctx.pkg->name(), tex);
    c.texture = tex;
    c.rate = node.attribute("rate").as_float(c.rate);
    c.maxParticles = node.attribute("maxParticles").as_int(c.maxParticles);
    c.duration = node.attribute("duration").as_float(c.duration);
    c.lifeMin = node.attribute("lifeMin").as_float(c.lifeMin);
    c.lifeMax = node.attribute("lifeMax").as_float(c.lifeMax);
    c.speedMin = node.attribute("speedMin").as_float(c.speedMin);
    c.speedMax = node.attribute("speedMax").as_float(c.speedMax);
    c.angleMin = node.attribute("angleMin").as_float(c.angleMin);
    c.angleMax = node.attribute("angleMax").as_float(c.angleMax);
    c.gravity.x = node.attribute("gravityX").as_float(c.gravity.x);
    c.gravity.y = node.attribute("gravityY").as_float(c.gravity.y);
    c.startSize = node.attribute("startSize").as_float(c.startSize);
    c.endSize = node.attribute("endSize").as_float(c.endSize);
    c.spin = node.attribute("spin").as_float(c.spin);
    c.seed = node.attribute("seed").as_uint(c.seed);
    if (auto a = node.attribute("startColor"))
        Color::Parse(a.as_string(), c.startColor);
    if (auto a = node.attribute("endColor"))
        Color::Parse(a.as_string(), c.endColor);
    // Must stay last, because Play reads the seed and the texture from config.
    if (node.attribute("autoPlay").as_bool(true))
        Play();
}

} // namespace kb::ui
