/*
 * Turns UI drawing calls into batches of SDL vertices, which either go straight to a renderer or
 * are recorded in a DrawList for later comparison and submission. RenderContext gathers vertices
 * until the surface, clip or decorative mark changes, then Flush closes the batch. While
 * recording, it also logs replayable steps in a FrameLog, and a DrawCache remembers the range of
 * steps drawn between BeginRecording and EndRecording so that Reuse can replay it in a later
 * frame. Logs are shared by reference count between lists, caches and a small pool. The texture
 * epoch and the cache generation, both global counters, tell when earlier drawing can no longer be
 * relied on.
 */
#include "platform/ui/Render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "platform/ui/UIPackage.h"

namespace kb::ui {

namespace {
// Never destroyed: caches with static lifetime (the font manager's glyph runs) tell it about their
// surfaces from their own destructors at exit, in whatever order the statics go.
std::map<std::pair<SDL_Renderer*, SDL_Surface*>, SDL_Texture*>& Textures() {
    // The renderer is part of the key because an SDL texture works only with the renderer that
    // created it.
    static auto* m = new std::map<std::pair<SDL_Renderer*, SDL_Surface*>, SDL_Texture*>();
    return *m;
}
// Counts Forget calls. Recorded drawing names surfaces by address, and a freed address can come
// back as another picture, so lists and caches compare this number before relying on a pointer.
uint64_t g_epoch = 0;
} // namespace

SDL_Texture* TextureCache::Get(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!renderer || !surface)
        return nullptr;
    auto key = std::make_pair(renderer, surface);
    auto it = Textures().find(key);
    if (it != Textures().end())
        return it->second;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
    if (t)
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // A failed creation is stored as null too, so it is not tried again on each draw; the entry
    // stays until its surface or renderer is dropped.
    Textures()[key] = t;
    return t;
}

void TextureCache::Forget(SDL_Surface* surface) {
    // Raised even when no texture is found: a recorded list or cache may name the surface without
    // it ever having been submitted.
    ++g_epoch;
    auto& m = Textures();
    for (auto it = m.begin(); it != m.end();) {
        if (it->first.second == surface) {
            if (it->second)
                SDL_DestroyTexture(it->second);
            it = m.erase(it);
        } else {
            ++it;
        }
    }
}

// Call this while the renderer still exists, since the textures are destroyed through it. The
// epoch stays as it is because the surfaces themselves remain valid.
void TextureCache::ReleaseRenderer(SDL_Renderer* renderer) {
    auto& m = Textures();
    for (auto it = m.begin(); it != m.end();) {
        if (it->first.first == renderer) {
            if (it->second)
                SDL_DestroyTexture(it->second);
            it = m.erase(it);
        } else {
            ++it;
        }
    }
}

// Drops the entries without destroying the textures. This suits a renderer that is already
// destroyed, because SDL frees a renderer's textures along with it and a second destroy would
// touch freed memory.
void TextureCache::ForgetRenderer(SDL_Renderer* renderer) {
    std::erase_if(Textures(), [&](const auto& kv) { return kv.first.first == renderer; });
}

size_t TextureCache::Count() {
    return Textures().size();
}

uint64_t TextureCache::Epoch() {
    return g_epoch;
}

// ---- reused drawing ---------------------------------------------------------------------------------

namespace {
size_t g_liveLogs = 0;
DrawCache* g_caches = nullptr; // every cache, linked
uint64_t g_generation = 1;
uint64_t g_mismatches = 0;
bool g_modeRead = false;
DrawCaching::Mode g_mode = DrawCaching::Mode::On;
// What every cache was drawn under besides its own key: a change walks everything again.
struct GlobalState {
    // The all-ones start value differs from the real epoch, so the first SetCaching that turns
    // caching on takes the path that stores the state and invalidates.
    uint64_t epoch = ~0ull;
    float scale = 0, offsetX = 0, offsetY = 0, pictureScale = 0;
    bool headless = false;
    bool operator==(const GlobalState&) const = default;
};
GlobalState g_state;
// Logs kept alive by caches (each about one frame of vertices): past this every cache lets go.
constexpr size_t kMaxLiveLogs = 6;
} // namespace

FrameLog::FrameLog() {
    ++g_liveLogs;
}
FrameLog::~FrameLog() {
    --g_liveLogs;
}
size_t FrameLog::LiveCount() {
    return g_liveLogs;
}

// Links the cache in at the head of the global list. Its neighbours hold its address, so a cache
// must stay where it was constructed until its destructor unlinks it.
DrawCache::DrawCache() : next(g_caches) {
    if (g_caches)
        g_caches->prev = this;
    g_caches = this;
}

DrawCache::~DrawCache() {
    if (prev)
        prev->next = next;
    else
        g_caches = next;
    if (next)
        next->prev = prev;
}

DrawCaching::Mode DrawCaching::mode() {
    // The environment is read once, on first use; an unset or unrecognised value leaves the mode
    // at On.
    if (!g_modeRead) {
        g_modeRead = true;
        if (const char* v = std::getenv("KB_UI_DRAW_CACHE")) {
            const std::string_view s = v;
            if (s == "off" || s == "0")
                g_mode = Mode::Off;
            else if (s == "verify")
                g_mode = Mode::Verify;
        }
    }
    return g_mode;
}

void DrawCaching::SetMode(Mode m) {
    // Marks the mode as read, so a later mode() call cannot replace this explicit choice with the
    // environment's.
    g_modeRead = true;
    if (m != g_mode)
        InvalidateAll();
    g_mode = m;
}

void DrawCaching::InvalidateAll() {
    // Clearing the flags alone would not be enough: a walk already under way can still finish
    // recordings afterwards. Those carry the older generation_, so the next context refuses them.
    ++g_generation;
    for (DrawCache* c = g_caches; c; c = c->next) {
        c->valid = false;
        c->log.reset();
    }
}

uint64_t DrawCaching::generation() {
    return g_generation;
}

uint64_t DrawCaching::mismatches() {
    return g_mismatches;
}

void DrawCaching::CountMismatch() {
    ++g_mismatches;
}

// ---- recorded frames --------------------------------------------------------------------------------

namespace {
// Logs whose vectors keep their capacity from frame to frame: one nobody else holds is free. A frame
// allocating its log afresh paid for growing a quarter of a megabyte of vertices in page faults.
constexpr size_t kPooledLogs = 6;
std::vector<std::shared_ptr<FrameLog>>& LogPool() {
    static auto* pool = new std::vector<std::shared_ptr<FrameLog>>();
    return *pool;
}
// Counts pooled logs held by the pool alone, which are idle and ready for reuse.
size_t FreeLogs() {
    size_t n = 0;
    for (auto& l : LogPool())
        n += l.use_count() == 1;
    return n;
}
} // namespace

void DrawList::Clear() {
    commands_.clear();
    // The log is reused unless a cache still reads from it (it holds an older frame's drawing).
    const long holders = log_ ? log_.use_count() - (log_->pooled ? 1 : 0) : 0;
    // The pool's own reference is left out of the count. A pooled log held by this list alone has
    // use_count 2, giving 1 holder, and is reused in place; a cache holding it too makes that 2,
    // and the list moves to another log so the cached steps stay intact.
    if (holders != 1) {
        log_.reset();
        for (auto& l : LogPool())
            if (l.use_count() == 1) {
                log_ = l;
                break;
            }
        if (!log_) {
            log_ = std::make_shared<FrameLog>();
            // With the pool full, the new log stays unpooled and is freed when its last holder
            // lets go.
            if (LogPool().size() < kPooledLogs) {
                log_->pooled = true;
                LogPool().push_back(log_);
            }
        }
    }
    // clear() keeps the vectors' capacity, which is what makes reusing a log worthwhile.
    log_->steps.clear();
    log_->vertices.clear();
    epoch_ = TextureCache::Epoch();
}

bool DrawList::Identical(const DrawList& o) const {
    if (commands_.size() != o.commands_.size() || vertexCount() != o.vertexCount())
        return false;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command &a = commands_[i], &b = o.commands_[i];
        if (a.kind != b.kind || a.decorativeFps != b.decorativeFps || a.surface != b.surface ||
            a.first != b.first || a.count != b.count || a.clip.x != b.clip.x || a.clip.y != b.clip.y ||
            a.clip.w != b.clip.w || a.clip.h != b.clip.h)
            return false;
    }
    // The count is tested first so that lists without vertices never reach through log_.
    return vertexCount() == 0 || std::memcmp(log_->vertices.data(), o.log_->vertices.data(),
                                             vertexCount() * sizeof(SDL_Vertex)) == 0;
}

FrameDiff DrawList::Compare(const DrawList& o, float* decorativeFps) const {
    // Across different epochs equal surface pointers may mean different pictures, so the lists
    // count as changed without looking further.
    if (epoch_ != o.epoch_ || commands_.size() != o.commands_.size())
        return FrameDiff::Changed;
    FrameDiff result = FrameDiff::Same;
    float fps = 0;
    const SDL_Vertex* va = log_ ? log_->vertices.data() : nullptr;
    const SDL_Vertex* vb = o.log_ ? o.log_->vertices.data() : nullptr;
    // From the end: what moves (a dragged shape, a popup) is drawn late, and one change settles it.
    for (size_t i = commands_.size(); i-- > 0;) {
        const Command &a = commands_[i], &b = o.commands_[i];
        // The offset `first` is deliberately not part of the test: a batch that merely moved
        // within the log still matches, as each side's vertices are read from its own offset.
        bool same = a.kind == b.kind && a.decorativeFps == b.decorativeFps && a.surface == b.surface &&
                    a.count == b.count && a.clip.x == b.clip.x && a.clip.y == b.clip.y &&
                    a.clip.w == b.clip.w && a.clip.h == b.clip.h;
        if (same && a.kind == Kind::Geometry && a.count > 0)
            same = std::memcmp(va + a.first, vb + b.first, a.count * sizeof(SDL_Vertex)) == 0;
        if (same)
            continue;
        // Only a geometry batch marked decorative on both sides may differ without the frame
        // counting as changed. The slowest rate among the differing batches is reported: pairs at
        // 30 and 12 give 12.
        if (!(a.decorativeFps > 0 && b.decorativeFps > 0 && a.kind == Kind::Geometry &&
              b.kind == Kind::Geometry))
            return FrameDiff::Changed;
        result = FrameDiff::DecorativeOnly;
        const float f = std::min(a.decorativeFps, b.decorativeFps);
        fps = fps == 0 ? f : std::min(fps, f);
    }
    // Written only when the result is not Changed; it is 0 when nothing differs.
    if (decorativeFps)
        *decorativeFps = fps;
    return result;
}

int DrawList::Submit(SDL_Renderer* renderer) const {
    if (!renderer)
        return 0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    int calls = 0;
    bool clipped = false;
    for (const Command& c : commands_) {
        switch (c.kind) {
        case Kind::Clip:
            SDL_RenderSetClipRect(renderer, &c.clip);
            clipped = true;
            break;
        case Kind::NoClip:
            SDL_RenderSetClipRect(renderer, nullptr);
            clipped = false;
            break;
        case Kind::Geometry: {
            SDL_Texture* tex = c.surface ? TextureCache::Get(renderer, c.surface) : nullptr;
            // Without this check a textured batch whose texture could not be made would be drawn
            // as plain coloured shapes.
            if (c.surface && !tex)
                break;
            SDL_RenderGeometry(renderer, tex, log_->vertices.data() + c.first, static_cast<int>(c.count),
                               nullptr, 0);
            ++calls;
            break;
        }
        }
    }
    if (clipped)
        SDL_RenderSetClipRect(renderer, nullptr);
    return calls;
}

Color Tint(Color c, float alpha, bool grayed) {
    if (grayed) {
        // Weighted brightness, truncated to a whole number: pure red (255, 0, 0) becomes 76 in all
        // three channels.
        auto l = static_cast<uint8_t>(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
        c.r = c.g = c.b = l;
    }
    // Clamped before the cast, because converting an out-of-range float to uint8_t is undefined.
    // An alpha of 200 at 0.5 gives 100.
    c.a = static_cast<uint8_t>(std::clamp(static_cast<float>(c.a) * alpha, 0.0f, 255.0f));
    return c;
}

RenderContext::RenderContext(SDL_Renderer* renderer, const engine::ViewTransform& view)
    : renderer_(renderer), view_(view) {
    vertices_.reserve(4096);
    if (renderer_)
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderContext::RenderContext(DrawList& list, const engine::ViewTransform& view)
    : renderer_(nullptr), list_(&list), view_(view) {
    // Clear may swap the list's log for another, so the raw log_ pointer is taken only afterwards.
    // The list must outlive this context and must not be cleared while it draws.
    list.Clear();
    log_ = list.log_.get();
}

void RenderContext::SetCaching(bool on) {
    // Drawing straight to a renderer leaves no log to replay, so caching is limited to recording
    // and headless contexts.
    caching_ = on && (list_ || headless()) && DrawCaching::enabled();
    if (!caching_)
        return;
    GlobalState now{TextureCache::Epoch(),       view_.scale, view_.offsetX, view_.offsetY,
                    PackageItem::pictureScale(), headless()};
    // Idle pooled logs do not count towards the limit: 9 live logs with 2 free make 7 in use,
    // which is over 6 and makes the caches let go.
    if (!(now == g_state) || FrameLog::LiveCount() - FreeLogs() > kMaxLiveLogs) {
        g_state = now;
        DrawCaching::InvalidateAll();
    }
    // Read after the possible invalidation, so that recordings made by this context carry the
    // current number.
    generation_ = g_generation;
}

RenderContext::Recording RenderContext::BeginRecording() {
    // Forces the next geometry into a new step. Otherwise it could be merged into a step before
    // r.step and fall outside the range the cache remembers.
    stepBoundary_ = true;
    return {log_ ? static_cast<uint32_t>(log_->steps.size()) : 0u, volatile_, stats.objects, stats.triangles};
}

void RenderContext::EndRecording(const Recording& r, bool keep, std::unique_ptr<DrawCache>& cache,
                                 const Affine& parent, float parentAlpha) {
    stepBoundary_ = true;
    // If volatile_ moved since BeginRecording, something inside the recording ruled out reuse, and
    // any older recording is dropped as well.
    if (!keep || volatile_ != r.volatileCount) {
        if (cache) {
            cache->valid = false;
            cache->log.reset();
        }
        return;
    }
    if (!cache)
        cache = std::make_unique<DrawCache>();
    DrawCache& c = *cache;
    // Headless contexts keep no log: what they reuse is the walk itself.
    if (log_)
        c.log = list_->log_;
    else
        c.log.reset();
    // Half-open range of step indices into the shared log; holding that log keeps the list from
    // clearing it for the next frame.
    c.begin = r.step;
    c.end = log_ ? static_cast<uint32_t>(log_->steps.size()) : 0u;
    c.valid = true;
    c.generation = generation_;
    c.parent = parent;
    c.parentAlpha = parentAlpha;
    c.grayed = grayed;
    c.skipDecorative = skipDecorative;
    // Stored as differences, so Reuse can add the same amounts without walking the objects again.
    c.objects = stats.objects - r.objects;
    c.triangles = stats.triangles - r.triangles;
}

// Replays a recorded range through the ordinary batching and clip calls, which also copies it into
// the current frame's log. Returns false before drawing anything if the cache does not fit, and
// the caller must then draw normally.
bool RenderContext::Reuse(DrawCache& c, const Affine& parent, float parentAlpha) {
    // A surface freed during this walk (a page decoded through a temporary) may have left its address
    // to another: from then on nothing drawn before is trusted.
    if (TextureCache::Epoch() != g_state.epoch)
        return false;
    // The match has to be exact because the stored vertices already contain the parent's transform
    // and the final colours.
    if (!c.valid || c.generation != generation_ || c.parentAlpha != parentAlpha || c.grayed != grayed ||
        c.skipDecorative != skipDecorative || !(c.parent == parent))
        return false;
    // A cache filled by a headless context has no steps to replay into a list.
    if (log_ && !c.log)
        return false;
    stepBoundary_ = true;
    const uint32_t begin = log_ ? static_cast<uint32_t>(log_->steps.size()) : 0u;
    if (log_) {
        const FrameLog& src = *c.log;
        for (uint32_t i = c.begin; i < c.end; ++i) {
            const FrameLog::Step& st = src.steps[i];
            switch (st.kind) {
            case FrameLog::Kind::Geometry: {
                // Called before the vertices are appended, so that pending ones of another surface
                // are flushed into their own command first.
                Begin(st.surface);
                std::vector<SDL_Vertex>& out = log_->vertices;
                const size_t first = out.size();
                out.insert(out.end(), src.vertices.begin() + st.first,
                           src.vertices.begin() + st.first + st.count);
                NoteGeometry(first);
                break;
            }
            case FrameLog::Kind::PushClip:
                PushClip(st.clip);
                break;
            case FrameLog::Kind::PopClip:
                PopClip();
                break;
            case FrameLog::Kind::EnterDecorative:
                EnterDecorative(st.fps);
                break;
            case FrameLog::Kind::LeaveDecorative:
                LeaveDecorative();
                break;
            }
        }
        // The cache now reads from this frame's log, so older logs can go.
        c.log = list_->log_;
        // The range must move together with the log, since the old indices mean nothing in the new
        // one.
        c.begin = begin;
        c.end = static_cast<uint32_t>(log_->steps.size());
    }
    stepBoundary_ = true;
    stats.objects += c.objects;
    stats.triangles += c.triangles;
    ++stats.reused;
    return true;
}

// Sends the last batch, then removes the clip if some PushClip was left without its PopClip.
RenderContext::~RenderContext() {
    Flush();
    if (!clips_.empty())
        SetClip(nullptr);
}

// Maps layout units to pixels: at scale 2 with offset 10, x = 5 lands on 20.
SDL_Vertex RenderContext::Vertex(Vec2 p, float u, float v, Color c) const {
    SDL_Vertex out;
    out.position.x = p.x * view_.scale + view_.offsetX;
    out.position.y = p.y * view_.scale + view_.offsetY;
    out.color = {c.r, c.g, c.b, c.a};
    out.tex_coord.x = u;
    out.tex_coord.y = v;
    return out;
}

// Must run before vertices are appended, because Flush assigns everything pending to the surface
// set at that moment.
void RenderContext::Begin(SDL_Surface* texture) {
    if (texture != batchSurface_) {
        Flush();
        batchSurface_ = texture;
    }
}

void RenderContext::AddStep(const FrameLog::Step& step) {
    if (log_)
        log_->steps.push_back(step);
    stepBoundary_ = false;
}

// `first` is the vertex count from before the caller appended, so the difference is what was just
// added.
void RenderContext::NoteGeometry(size_t first) {
    if (!log_)
        return;
    const auto count = static_cast<uint32_t>(log_->vertices.size() - first);
    if (count == 0)
        return;
    auto& steps = log_->steps;
    // A step grows while the same object (no recording began or ended) draws with the same surface.
    if (!stepBoundary_ && !steps.empty()) {
        FrameLog::Step& last = steps.back();
        // Any clip or decorative step in between becomes the last step and prevents merging. A
        // step with first 0 and count 6 grows to 12 when six more vertices start at 6.
        if (last.kind == FrameLog::Kind::Geometry && last.surface == batchSurface_ &&
            last.first + last.count == first) {
            last.count += count;
            return;
        }
    }
    FrameLog::Step st;
    st.kind = FrameLog::Kind::Geometry;
    st.surface = batchSurface_;
    st.first = static_cast<uint32_t>(first);
    st.count = count;
    AddStep(st);
}

void RenderContext::DrawQuad(SDL_Surface* texture, const Vec2 q[4], float u0, float v0, float u1, float v1,
                             Color c) {
    // Counted before the headless and transparency checks, so the statistics do not depend on
    // whether anything is really drawn.
    ++stats.triangles;
    ++stats.triangles;
    if (headless() || c.a == 0)
        return;
    Begin(texture);
    SDL_Vertex a = Vertex(q[0], u0, v0, c), b = Vertex(q[1], u1, v0, c), d = Vertex(q[2], u1, v1, c),
               e = Vertex(q[3], u0, v1, c);
    // Quads side by side (the slices of a nine-sliced picture) share edges; at scales that put those
    // edges between pixels the rasteriser leaves hairline gaps. Whole-pixel corners close them.
    for (SDL_Vertex* v : {&a, &b, &d, &e}) {
        v->position.x = std::round(v->position.x);
        v->position.y = std::round(v->position.y);
    }
    std::vector<SDL_Vertex>& out = Out();
    const size_t first = out.size();
    // The corners run around the outline, and the two triangles share the diagonal from q[0] to
    // q[2].
    out.insert(out.end(), {a, b, d, a, d, e});
    NoteGeometry(first);
}

void RenderContext::DrawRect(SDL_Surface* texture, const Affine& m, const Rect& r, float u0, float v0,
                             float u1, float v1, Color c) {
    Vec2 q[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.w, r.y}), m.Apply({r.x + r.w, r.y + r.h}),
                 m.Apply({r.x, r.y + r.h})};
    DrawQuad(texture, q, u0, v0, u1, v1, c);
}

void RenderContext::DrawTriangle(SDL_Surface* texture, const Vec2 p[3], const Vec2 uv[3], Color c) {
    ++stats.triangles;
    if (headless() || c.a == 0)
        return;
    Begin(texture);
    std::vector<SDL_Vertex>& out = Out();
    const size_t first = out.size();
    for (int i = 0; i < 3; ++i)
        out.push_back(Vertex(p[i], uv[i].x, uv[i].y, c));
    NoteGeometry(first);
}

// Fills an outline with triangles that all start at pts[0], so each point must be reachable from
// it in a straight line inside the shape. Five points give 3 triangles, or 9 vertices.
void RenderContext::DrawFan(const std::vector<Vec2>& pts, Color c) {
    if (pts.size() < 3)
        return;
    stats.triangles += static_cast<int>(pts.size()) - 2;
    if (headless() || c.a == 0)
        return;
    Begin(nullptr);
    std::vector<SDL_Vertex>& out = Out();
    const size_t first = out.size();
    out.resize(first + 3 * (pts.size() - 2));
    // The pointer holds only while the vector does not grow, so the resize above must cover all
    // vertices written in the loop.
    SDL_Vertex* v = out.data() + first;
    const SDL_Vertex center = Vertex(pts[0], 0, 0, c);
    SDL_Vertex prev = Vertex(pts[1], 0, 0, c);
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const SDL_Vertex next = Vertex(pts[i + 1], 0, 0, c);
        *v++ = center;
        *v++ = prev;
        *v++ = next;
        prev = next;
    }
    NoteGeometry(first);
}

void RenderContext::Flush() {
    // When recording, vertices stay in the log and the command refers to them by range, so
    // batchStart_ moves to the end instead of the vector being emptied.
    if (list_) {
        const size_t end = log_->vertices.size();
        if (end > batchStart_) {
            DrawList::Command cmd;
            cmd.decorativeFps = decorative_.empty() ? 0 : decorative_.back();
            cmd.surface = batchSurface_;
            cmd.first = static_cast<uint32_t>(batchStart_);
            cmd.count = static_cast<uint32_t>(end - batchStart_);
            list_->commands_.push_back(cmd);
            ++stats.drawCalls;
        }
        batchStart_ = end;
        return;
    }
    if (!renderer_ || vertices_.empty()) {
        vertices_.clear();
        return;
    }
    SDL_Texture* tex = batchSurface_ ? TextureCache::Get(renderer_, batchSurface_) : nullptr;
    if (!batchSurface_ || tex) {
        SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
        ++stats.drawCalls;
    }
    vertices_.clear();
}

// The batch under way is flushed before the mark changes, so it keeps the mark it was drawn under.
void RenderContext::EnterDecorative(float fps) {
    FrameLog::Step st;
    st.kind = FrameLog::Kind::EnterDecorative;
    st.fps = fps;
    AddStep(st);
    // A nested mark can only slow the rate: 12 inside 30 gives 12, while 30 inside 12 stays 12 and
    // needs no flush.
    const float rate = decorative_.empty() ? fps : std::min(fps, decorative_.back());
    if (decorative_.empty() || rate != decorative_.back())
        Flush();
    decorative_.push_back(rate);
}

void RenderContext::LeaveDecorative() {
    // A call without a matching EnterDecorative is ignored and leaves no step behind.
    if (decorative_.empty())
        return;
    FrameLog::Step st;
    st.kind = FrameLog::Kind::LeaveDecorative;
    AddStep(st);
    const float rate = decorative_.back();
    if (decorative_.size() == 1 || rate != decorative_[decorative_.size() - 2])
        Flush(); // under the mark it was drawn with
    decorative_.pop_back();
}

void RenderContext::SetClip(const Rect* c) {
    SDL_Rect px{};
    // The corner is rounded down and the size up. At scale 1.5 without offset, x = 3 and w = 5
    // become 4 and 8 pixels.
    if (c)
        px = SDL_Rect{static_cast<int>(std::floor(c->x * view_.scale + view_.offsetX)),
                      static_cast<int>(std::floor(c->y * view_.scale + view_.offsetY)),
                      static_cast<int>(std::ceil(c->w * view_.scale)),
                      static_cast<int>(std::ceil(c->h * view_.scale))};
    if (list_) {
        DrawList::Command cmd;
        cmd.kind = c ? DrawList::Kind::Clip : DrawList::Kind::NoClip;
        cmd.clip = px;
        list_->commands_.push_back(cmd);
    }
    if (renderer_)
        SDL_RenderSetClipRect(renderer_, c ? &px : nullptr);
}

void RenderContext::PushClip(const Rect& r) {
    FrameLog::Step st;
    st.kind = FrameLog::Kind::PushClip;
    // The step keeps the rectangle as given, not the intersection, because a replay goes through
    // PushClip again and intersects it with the clips open then.
    st.clip = r;
    AddStep(st);
    // Vertices already gathered belong to the previous clip, so they must go out before it
    // changes.
    Flush();
    Rect c = clips_.empty() ? r : clips_.back().Intersect(r);
    clips_.push_back(c);
    SetClip(&clips_.back());
}

void RenderContext::PopClip() {
    FrameLog::Step st;
    st.kind = FrameLog::Kind::PopClip;
    AddStep(st);
    Flush();
    if (!clips_.empty())
        clips_.pop_back();
    // Goes back to the enclosing clip, which is already intersected with those around it, or to no
    // clip at the outermost level.
    SetClip(clips_.empty() ? nullptr : &clips_.back());
}

} // namespace kb::ui
