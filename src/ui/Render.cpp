/*
 * Turns widget drawing into batches of SDL triangles, either sent straight to a renderer or
 * recorded in a DrawList to be compared and submitted later. RenderContext maps points through the
 * view, gathers vertices while the picture stays the same, and flushes before a change of picture,
 * clip or decorative rate, so painting order holds. Flushing and submitting both get their
 * textures from one cache shared by the whole process, keyed by renderer and surface. Recording
 * stores surface pointers instead of textures, and the cache's epoch tells lists made before a
 * surface was forgotten from later ones.
 */
#include "ui/Render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace kb::ui {

namespace {
// Never destroyed: caches with static lifetime (the font manager's glyph runs) tell it about their
// surfaces from their own destructors at exit, in whatever order the statics go.
std::map<std::pair<SDL_Renderer*, SDL_Surface*>, SDL_Texture*>& Textures() {
    static auto* m = new std::map<std::pair<SDL_Renderer*, SDL_Surface*>, SDL_Texture*>();
    return *m;
}
// Goes up with each forgotten surface. A new surface may get a freed one's address, so equal
// pointers in two lists prove the same picture only if both lists carry the same epoch.
uint64_t g_epoch = 0;
} // namespace

// A texture belongs to the renderer that made it, so one surface can have an entry per renderer. A
// failed creation is stored as null too, and is not tried again until the entry is dropped.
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
    Textures()[key] = t;
    return t;
}

void TextureCache::Forget(SDL_Surface* surface) {
    // Counted even when no entry matches: a recorded list may name a surface that never became a
    // texture.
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

// Drops the entries without destroying the textures, for a renderer that is already gone: SDL
// frees a renderer's textures along with it, so destroying them again would touch freed memory.
void TextureCache::ForgetRenderer(SDL_Renderer* renderer) {
    std::erase_if(Textures(), [&](const auto& kv) { return kv.first.first == renderer; });
}

size_t TextureCache::Count() {
    return Textures().size();
}

uint64_t TextureCache::Epoch() {
    return g_epoch;
}

// ---- recorded frames --------------------------------------------------------------------------------

void DrawList::Clear() {
    commands_.clear();
    vertices_.clear();
    epoch_ = TextureCache::Epoch();
}

// Walks both lists in step. Any difference outside decorative geometry ends the walk as Changed
// and leaves the output rate unwritten. Otherwise the lowest rate among the differing commands is
// reported: differences at 30 and 12 give 12, and no difference gives 0.
FrameDiff DrawList::Compare(const DrawList& o, float* decorativeFps) const {
    if (epoch_ != o.epoch_ || commands_.size() != o.commands_.size())
        return FrameDiff::Changed;
    FrameDiff result = FrameDiff::Same;
    float fps = 0;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command &a = commands_[i], &b = o.commands_[i];
        bool same = a.kind == b.kind && a.decorativeFps == b.decorativeFps && a.surface == b.surface &&
                    a.count == b.count && a.clip.x == b.clip.x && a.clip.y == b.clip.y &&
                    a.clip.w == b.clip.w && a.clip.h == b.clip.h;
        // Each side uses its own start offset, since an earlier decorative command may hold a
        // different number of vertices in the two lists. The counts are already known to be equal
        // here, so the byte comparison stays within both arrays.
        if (same && a.kind == Kind::Geometry && a.count > 0)
            same = std::memcmp(vertices_.data() + a.first, o.vertices_.data() + b.first,
                               a.count * sizeof(SDL_Vertex)) == 0;
        if (same)
            continue;
        if (!(a.decorativeFps > 0 && b.decorativeFps > 0 && a.kind == Kind::Geometry &&
              b.kind == Kind::Geometry))
            return FrameDiff::Changed;
        result = FrameDiff::DecorativeOnly;
        const float f = std::min(a.decorativeFps, b.decorativeFps);
        fps = fps == 0 ? f : std::min(fps, f);
    }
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
            // Without its texture the geometry would come out as plain coloured shapes, so it is
            // skipped and not counted.
            if (c.surface && !tex)
                break;
            SDL_RenderGeometry(renderer, tex, vertices_.data() + c.first, static_cast<int>(c.count), nullptr,
                               0);
            ++calls;
            break;
        }
        }
    }
    // A list that ends clipped must not leave its clip on the renderer for whatever is drawn next.
    if (clipped)
        SDL_RenderSetClipRect(renderer, nullptr);
    return calls;
}

// Gray is the weighted brightness, cut to a whole number: (200, 100, 50) gives 124.2, so 124. The
// clamp keeps alpha within a byte for factors below 0 or above 1.
Color Tint(Color c, float alpha, bool grayed) {
    if (grayed) {
        auto l = static_cast<uint8_t>(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
        c.r = c.g = c.b = l;
    }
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
    // Clearing also stamps the list with the current epoch, which Compare relies on.
    list.Clear();
}

RenderContext::~RenderContext() {
    // The last batch goes out before the clip is lifted, so it is still cut by it.
    Flush();
    if (!clips_.empty())
        SetClip(nullptr);
}

SDL_Vertex RenderContext::Vertex(Vec2 p, float u, float v, Color c) const {
    SDL_Vertex out;
    out.position.x = p.x * view_.scale + view_.offsetX;
    out.position.y = p.y * view_.scale + view_.offsetY;
    out.color = {c.r, c.g, c.b, c.a};
    out.tex_coord.x = u;
    out.tex_coord.y = v;
    return out;
}

void RenderContext::Begin(SDL_Surface* texture) {
    if (texture != batchSurface_) {
        Flush();
        batchSurface_ = texture;
    }
}

void RenderContext::DrawQuad(SDL_Surface* texture, const Vec2 q[4], float u0, float v0, float u1, float v1,
                             Color c) {
    // Counted before the early return, so the figure includes quads that are fully transparent or
    // never drawn.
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
    // Corners run around the quad, and both triangles share the diagonal from the first corner to
    // the third.
    vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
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
    for (int i = 0; i < 3; ++i)
        vertices_.push_back(Vertex(p[i], uv[i].x, uv[i].y, c));
}

// Triangles all start at the first point, so five points give three. The outline must be convex,
// or at least wholly visible from that point.
void RenderContext::DrawFan(const std::vector<Vec2>& pts, Color c) {
    if (pts.size() < 3)
        return;
    stats.triangles += static_cast<int>(pts.size()) - 2;
    if (headless() || c.a == 0)
        return;
    Begin(nullptr);
    const SDL_Vertex center = Vertex(pts[0], 0, 0, c);
    SDL_Vertex prev = Vertex(pts[1], 0, 0, c);
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const SDL_Vertex next = Vertex(pts[i + 1], 0, 0, c);
        vertices_.insert(vertices_.end(), {center, prev, next});
        prev = next;
    }
}

void RenderContext::Flush() {
    if (list_ && !vertices_.empty()) {
        DrawList::Command cmd;
        cmd.decorativeFps = decorative_.empty() ? 0 : decorative_.back();
        cmd.surface = batchSurface_;
        cmd.first = static_cast<uint32_t>(list_->vertices_.size());
        cmd.count = static_cast<uint32_t>(vertices_.size());
        list_->vertices_.insert(list_->vertices_.end(), vertices_.begin(), vertices_.end());
        list_->commands_.push_back(cmd);
        ++stats.drawCalls;
    }
    // Reached when recording as well, where the vertices have just been copied into the list.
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
    // A nested mark can only lower the rate: 60 inside 30 stays 30, 12 inside 30 becomes 12. It is
    // pushed even when unchanged, so that each leave matches its enter.
    const float rate = decorative_.empty() ? fps : std::min(fps, decorative_.back());
    if (decorative_.empty() || rate != decorative_.back())
        Flush();
    decorative_.push_back(rate);
}

void RenderContext::LeaveDecorative() {
    if (decorative_.empty())
        return;
    const float rate = decorative_.back();
    if (decorative_.size() == 1 || rate != decorative_[decorative_.size() - 2])
        Flush(); // under the mark it was drawn with
    decorative_.pop_back();
}

// Does not flush, so callers do that first; otherwise waiting triangles would be cut by the new
// clip.
void RenderContext::SetClip(const Rect* c) {
    SDL_Rect px{};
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
    Flush();
    // A nested clip never reaches beyond its parent: 80 to 150 inside 0 to 100 leaves 80 to 100.
    Rect c = clips_.empty() ? r : clips_.back().Intersect(r);
    clips_.push_back(c);
    SetClip(&clips_.back());
}

void RenderContext::PopClip() {
    Flush();
    if (!clips_.empty())
        clips_.pop_back();
    SetClip(clips_.empty() ? nullptr : &clips_.back());
}

} // namespace kb::ui
