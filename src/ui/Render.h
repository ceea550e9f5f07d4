#pragma once
// Drawing through SDL_Renderer. Every object submits triangles in tree order; consecutive triangles of
// the same texture and clip go out as one SDL_RenderGeometry call. Without a renderer (headless) the
// walk still happens but nothing is submitted. A context may record into a DrawList instead: the list
// can be compared with the frame drawn before (nothing changed: nothing needs drawing) and then drawn.
#include <cstdint>
#include <vector>

#include <SDL.h>

#include "engine/UiHost.h"
#include "ui/UITypes.h"

namespace kb::ui {

// GPU copies of the toolkit's surfaces (images, glyph runs), one per renderer.
class TextureCache {
public:
    static SDL_Texture* Get(SDL_Renderer* renderer, SDL_Surface* surface);
    // The surface is going away: drop its textures.
    static void Forget(SDL_Surface* surface);
    // Call before destroying a renderer.
    static void ReleaseRenderer(SDL_Renderer* renderer);
    // The renderer is already gone (its textures with it): drop the entries without touching them.
    static void ForgetRenderer(SDL_Renderer* renderer);
    static size_t Count();
    // Goes up whenever a surface is forgotten: a new surface at a freed one's address is not the same
    // picture, so a frame recorded before cannot be taken as unchanged.
    static uint64_t Epoch();
};

// How two recorded frames differ.
enum class FrameDiff { Same, DecorativeOnly, Changed };

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int objects = 0;
};

// One frame's drawing as recorded: geometry batches and clip changes in order.
class DrawList {
public:
    void Clear();
    bool empty() const { return commands_.empty(); }
    // Same batches, vertices, clips and texture epoch: the pictures on screen would be identical.
    // DecorativeOnly: every difference lies in batches drawn by decorative objects; `decorativeFps`
    // then receives the lowest rate among them.
    FrameDiff Compare(const DrawList& other, float* decorativeFps = nullptr) const;
    // Sends the list to the renderer; returns the number of geometry calls.
    int Submit(SDL_Renderer* renderer) const;
    size_t vertexCount() const { return vertices_.size(); }

private:
    friend class RenderContext;
    enum class Kind : uint8_t { Geometry, Clip, NoClip };
    struct Command {
        Kind kind = Kind::Geometry;
        float decorativeFps = 0; // 0: not decorative
        SDL_Surface* surface = nullptr;
        uint32_t first = 0, count = 0;
        SDL_Rect clip{};
    };
    std::vector<Command> commands_;
    std::vector<SDL_Vertex> vertices_;
    uint64_t epoch_ = 0;
};

class RenderContext {
public:
    RenderContext(SDL_Renderer* renderer, const engine::ViewTransform& view);
    // Records into `list` (cleared first) instead of drawing.
    RenderContext(DrawList& list, const engine::ViewTransform& view);
    ~RenderContext();

    bool headless() const { return renderer_ == nullptr && list_ == nullptr; }
    SDL_Renderer* renderer() const { return renderer_; }

    // Quad with corners given in design coordinates (top-left, top-right, bottom-right, bottom-left) and
    // texture coordinates u0,v0 .. u1,v1; texture may be null for a plain colour.
    void DrawQuad(SDL_Surface* texture, const Vec2 corners[4], float u0, float v0, float u1, float v1,
                  Color c);
    // Quad of the local rectangle under `m` (design coordinates).
    void DrawRect(SDL_Surface* texture, const Affine& m, const Rect& local, float u0, float v0, float u1,
                  float v1, Color c);
    // One textured triangle: points in design coordinates, texture coordinates per point.
    void DrawTriangle(SDL_Surface* texture, const Vec2 p[3], const Vec2 uv[3], Color c);
    // Triangle fan around the first point (design coordinates, already transformed), plain colour.
    void DrawFan(const std::vector<Vec2>& points, Color c);

    // Clip in design coordinates (intersected with the current one).
    void PushClip(const Rect& designRect);
    void PopClip();
    void Flush();
    // Batches drawn between these belong to decorative objects (they nest; the lowest rate holds).
    void EnterDecorative(float fps);
    void LeaveDecorative();

    RenderStats stats;
    bool grayed = false;         // while drawing a greyed subtree
    bool skipDecorative = false; // while drawing a window covered by a modal or full-screen one

private:
    void Begin(SDL_Surface* texture);
    void SetClip(const Rect* designRect);
    SDL_Vertex Vertex(Vec2 design, float u, float v, Color c) const;
    SDL_Renderer* renderer_;
    DrawList* list_ = nullptr;
    std::vector<float> decorative_; // the rate of each decorative object entered, innermost last
    engine::ViewTransform view_;
    SDL_Surface* batchSurface_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<Rect> clips_;
};

Color Tint(Color c, float alpha, bool grayed);

} // namespace kb::ui
