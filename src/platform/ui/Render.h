#pragma once
// Drawing through SDL_Renderer. Every object submits triangles in tree order; consecutive triangles of
// the same texture and clip go out as one SDL_RenderGeometry call. Without a renderer (headless) the
// walk still happens but nothing is submitted. A context may record into a DrawList instead: the list
// can be compared with the frame drawn before (nothing changed: nothing needs drawing) and then drawn.
//
// Recording contexts (and headless ones) reuse what a subtree drew last frame when nothing in it changed
// (GObject::MarkChanged) and it is drawn under the same transform, alpha and look: the subtree's part
// of the last frame's log is copied instead of walking it again (see DrawCache).
#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>

#include "platform/engine/UiHost.h"
#include "platform/ui/UITypes.h"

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
    // Objects walked (their drawing made again) and subtrees whose last drawing was reused.
    int walked = 0;
    int reused = 0;
};

// What a recorded frame fed into its context, in order, with the vertices it made: the draw list's
// batches are ranges of these vertices, and a subtree's drawing is a range of these steps. A frame's log
// stays alive while a cache points into it.
struct FrameLog {
    enum class Kind : uint8_t { Geometry, PushClip, PopClip, EnterDecorative, LeaveDecorative };
    struct Step {
        Kind kind = Kind::Geometry;
        float fps = 0;                  // EnterDecorative
        SDL_Surface* surface = nullptr; // Geometry
        uint32_t first = 0, count = 0;  // Geometry: vertices
        Rect clip;                      // PushClip, in design coordinates
    };
    FrameLog();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    std::vector<Step> steps;
    std::vector<SDL_Vertex> vertices;
    bool pooled = false; // kept for reuse by the draw lists (ui/Render.cpp)
    static size_t LiveCount();
};

// The last drawing of one object's subtree and what it was drawn under.
struct DrawCache {
    DrawCache();
    ~DrawCache();
    DrawCache(const DrawCache&) = delete;
    DrawCache& operator=(const DrawCache&) = delete;
    bool valid = false;
    std::shared_ptr<const FrameLog> log; // recording contexts: the frame it was drawn in
    uint32_t begin = 0, end = 0;         // steps of the log
    uint64_t generation = 0;
    Affine parent;
    float parentAlpha = 0;
    bool grayed = false, skipDecorative = false;
    int objects = 0, triangles = 0;
    // Every cache, so that all of them can let go of their logs at once.
    DrawCache* prev = nullptr;
    DrawCache* next = nullptr;
};

// The switch of reused drawing (on by default; KB_UI_DRAW_CACHE=off turns it off, =verify makes every
// recorded frame walk a second time without it and compare the two: a debug and test aid).
class DrawCaching {
public:
    enum class Mode { On, Off, Verify };
    static Mode mode();
    static void SetMode(Mode m);
    static bool enabled() { return mode() != Mode::Off; }
    // Every cache is dropped: the next frame walks everything.
    static void InvalidateAll();
    static uint64_t generation();
    // Frames of verify mode whose reused drawing differed from a full walk.
    static uint64_t mismatches();
    static void CountMismatch();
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
    // The same commands over the same vertices, byte for byte (whatever the texture epoch).
    bool Identical(const DrawList& other) const;
    // Sends the list to the renderer; returns the number of geometry calls.
    int Submit(SDL_Renderer* renderer) const;
    size_t vertexCount() const { return log_ ? log_->vertices.size() : 0; }
    size_t commandCount() const { return commands_.size(); }

private:
    friend class RenderContext;
    friend class GRoot;
    enum class Kind : uint8_t { Geometry, Clip, NoClip };
    struct Command {
        Kind kind = Kind::Geometry;
        float decorativeFps = 0; // 0: not decorative
        SDL_Surface* surface = nullptr;
        uint32_t first = 0, count = 0;
        SDL_Rect clip{};
    };
    std::vector<Command> commands_;
    std::shared_ptr<FrameLog> log_; // the frame's steps; batches are ranges of its vertices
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

    // Reused drawing (see DrawCache). Recording contexts and headless ones cache; direct drawing does not.
    bool caching() const { return caching_; }
    void SetCaching(bool on);
    // What was drawn depends on more than the object's properties (a caret blinking with the clock):
    // nothing enclosing it is kept.
    void MarkVolatile() { ++volatile_; }
    struct Recording {
        uint32_t step = 0;
        uint64_t volatileCount = 0;
        int objects = 0, triangles = 0;
    };
    Recording BeginRecording();
    // Keeps what was drawn since `r` in `cache` (made when null); `keep` false (changed during the
    // walk, or volatile) drops it.
    void EndRecording(const Recording& r, bool keep, std::unique_ptr<DrawCache>& cache, const Affine& parent,
                      float parentAlpha);
    // Draws the cached subtree again when it was drawn under the same conditions; false otherwise.
    bool Reuse(DrawCache& cache, const Affine& parent, float parentAlpha);

    RenderStats stats;
    bool grayed = false;         // while drawing a greyed subtree
    bool skipDecorative = false; // while drawing a window covered by a modal or full-screen one

private:
    void Begin(SDL_Surface* texture);
    // Vertices [first, end) of the log were appended under the batch's surface.
    void NoteGeometry(size_t first);
    void AddStep(const FrameLog::Step& step);
    void SetClip(const Rect* designRect);
    SDL_Vertex Vertex(Vec2 design, float u, float v, Color c) const;
    // Where vertices go: the frame log (recording) or the batch under way (direct drawing).
    std::vector<SDL_Vertex>& Out() { return log_ ? log_->vertices : vertices_; }
    SDL_Renderer* renderer_;
    DrawList* list_ = nullptr;
    FrameLog* log_ = nullptr;
    size_t batchStart_ = 0;
    bool stepBoundary_ = true;
    bool caching_ = false;
    uint64_t volatile_ = 0;
    uint64_t generation_ = 0;
    std::vector<float> decorative_; // the rate of each decorative object entered, innermost last
    engine::ViewTransform view_;
    SDL_Surface* batchSurface_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<Rect> clips_;
};

Color Tint(Color c, float alpha, bool grayed);

} // namespace kb::ui
