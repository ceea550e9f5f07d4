#pragma once
// Animation stand-ins: UISkeletalAnim plays named keyframe animations of its parts (the stand-in for a
// skeletal-animation runtime), GParticleEffect is a small emitter of textured or plain particles.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/GComponent.h"
#include "platform/ui/UIPackage.h"

namespace kb::ui {

class PackageItem;
class Transition;

// A component of the animation package. Its transitions are its animations; its controller "skin"
// (when present) picks the skin, its controller "loop" (page 1 = loop) the default looping.
class UISkeletalAnim : public GComponent {
public:
    using Callback = std::function<void()>;
    UISkeletalAnim();

    const std::string& defaultAnimation() const { return defaultAnim_; }
    void SetDefaultAnimation(const std::string& name) { defaultAnim_ = name; }
    std::vector<std::string> AnimationNames() const;
    bool HasAnimation(const std::string& name) const;

    const std::string& skin() const { return skin_; }
    void SetSkin(const std::string& name);

    // Completion is reported once: at the end of a single play, after the first pass of a loop.
    bool Play(const std::string& animation, bool loop, float timeScale, Callback onComplete = {});
    // The default animation, looping when the controller "loop" is on page 1.
    bool PlayDefault(float timeScale = 1, Callback onComplete = {});
    void Stop();
    bool playing() const;
    const std::string& currentAnimation() const { return current_; }

protected:
    void ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) override;

private:
    std::string defaultAnim_, skin_, current_;
    Transition* playingTransition_ = nullptr;
    int generation_ = 0;
};

struct ParticleConfig {
    std::string texture; // "ui://Package/Item"; plain squares when empty
    float rate = 30;     // particles per second
    int maxParticles = 100;
    float duration = -1; // seconds of emission; -1 = until stopped
    float lifeMin = 0.6f, lifeMax = 1.2f;
    float speedMin = 150, speedMax = 400;
    float angleMin = 0, angleMax = 360; // degrees, 0 = right, clockwise
    Vec2 gravity{0, 600};
    float startSize = 24, endSize = 4;
    Color startColor{255, 230, 90, 255};
    Color endColor{255, 120, 40, 0};
    float spin = 180; // degrees per second
    uint32_t seed = 1;
};

class GParticleEffect : public GObject {
public:
    GParticleEffect();
    ParticleConfig config;
    void Play();
    void Stop(bool clear = false);
    bool playing() const { return emitting_; }
    int liveCount() const { return static_cast<int>(particles_.size()); }
    void Update(float dt) override;
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;
    GObject* HitTest(const Affine&, Vec2) override { return nullptr; }

protected:
    void DrawContent(RenderContext& ctx, const Affine& global, float alpha) override;

private:
    struct Particle {
        Vec2 pos, vel;
        float age = 0, life = 1, rotation = 0;
    };
    std::vector<Particle> particles_;
    std::mt19937 rng_;
    bool emitting_ = false;
    float emitted_ = 0, elapsed_ = 0;
    PictureRef textureItem_;
};

} // namespace kb::ui
