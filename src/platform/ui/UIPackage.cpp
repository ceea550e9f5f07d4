/*
 * Loads UI packages from a folder or a reader callback, decodes their pictures on demand and
 * builds component trees from their XML. AddPackage fills a package with items and hands it to
 * Register, which retires a package of the same name and starts background decodes. CreateObject
 * then turns an item into an object, with ConstructFromItem calling back into CreateObject for
 * nested components. Items and atlas pages own the decoded surfaces, while use and user counts
 * record who still needs them. A count that falls to zero just raises a flag, so ReleaseUnused has
 * to be called for that memory to come back.
 */
#include "platform/ui/UIPackage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <system_error>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace fs = std::filesystem;
using Kestro::LogUtil;

namespace kb::ui {

namespace {
// Never destroyed: objects with static lifetime may still drop their uses of a package at exit.
std::vector<std::unique_ptr<UIPackage>>& Packages() {
    static auto* list = new std::vector<std::unique_ptr<UIPackage>>();
    return *list;
}
// Removed packages stay alive while objects made from them (components, counted pictures) are left:
// those keep pointing at their items and pictures.
std::vector<std::unique_ptr<UIPackage>>& Retired() {
    static auto* list = new std::vector<std::unique_ptr<UIPackage>>();
    return *list;
}
std::map<std::string, UIObjectFactory::Creator, std::less<>>& Extensions() {
    static std::map<std::string, UIObjectFactory::Creator, std::less<>> m;
    return m;
}
// Reads a whole file as raw bytes. An empty file gives an empty string, and nullopt means it could
// not be opened.
std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
bool SplitURL(std::string_view url, std::string_view& pkg, std::string_view& item) {
    if (url.rfind("ui://", 0) != 0)
        return false;
    url.remove_prefix(5);
    size_t slash = url.find('/');
    if (slash == std::string_view::npos)
        return false;
    pkg = url.substr(0, slash);
    item = url.substr(slash + 1);
    return !pkg.empty() && !item.empty();
}
} // namespace

// ---- items ---------------------------------------------------------------------------------------

std::string PackageItem::URL() const {
    return UIPackage::GetItemURL(owner ? owner->name() : "", name);
}

namespace {
// Scale applied to pictures when they are decoded. Layout keeps using the pictures' own sizes, so
// changing it alters the pixels held and not the geometry.
float g_pictureScale = 1.0f;
// Below this many pixels a side a picture is kept whole: the saving is nothing, the blur is visible.
constexpr int kMinScaledSide = 32;
// Number and bytes of the surfaces held by items and pages. They are plain variables without a
// lock, which is why a worker's result is counted when it is taken and not when it is decoded.
size_t g_surfaces = 0, g_bytes = 0;
// Raised when a use or user count reaches zero or a package is removed by name. ReleaseUnused does
// nothing while it is down.
bool g_releasePending = false;

// Bytes are row pitch times height, so a 100 x 50 ARGB surface with a pitch of 400 counts as
// 20000. Each surface must be added once and taken off once, or the unsigned totals drift or wrap.
void Track(SDL_Surface* s, bool add) {
    if (!s)
        return;
    size_t bytes = static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h);
    if (add) {
        ++g_surfaces;
        g_bytes += bytes;
    } else {
        --g_surfaces;
        g_bytes -= bytes;
    }
}

// For surfaces that went through Track; untracked temporaries go straight to SDL_FreeSurface. The
// texture cache is told before the surface is freed, while the pointer still names this picture.
// The caller's pointer is cleared, so a second call does nothing.
void FreeSurface(SDL_Surface*& s) {
    if (!s)
        return;
    Track(s, false);
    TextureCache::Forget(s);
    SDL_FreeSurface(s);
    s = nullptr;
}

// The picture's own size from its PNG header (no decoding); false when it is not a PNG.
bool PngSize(const std::string& bytes, int& w, int& h) {
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the 8-byte signature, the 4-byte chunk length, "IHDR" at offset 12, and the
    // width and height at 16 and 20.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSig, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    // PNG stores numbers with the high byte first: 00 00 02 00 is 512. Reading through unsigned
    // char keeps bytes of 0x80 and above from being sign-extended.
    auto be32 = [&](size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
    };
    uint32_t pw = be32(16), ph = be32(20);
    // A zero or very large size is refused, and w and h are left as they were, so callers may pass
    // their own fields directly.
    if (pw == 0 || ph == 0 || pw > 16384 || ph > 16384)
        return false;
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}

// One row of `src` (any format SDL decodes a PNG to: palette or direct colour, no colour key) from
// column x, n pixels, as ARGB8888 into `out`; false when the format cannot be read that way.
bool RowToArgb(SDL_Surface* src, int x, int y, int n, uint32_t* out) {
    const SDL_PixelFormat* f = src->format;
    const auto* row = static_cast<const uint8_t*>(src->pixels) + static_cast<size_t>(y) * src->pitch;
    if (f->format == SDL_PIXELFORMAT_INDEX8 && f->palette) {
        const SDL_Palette* pal = f->palette;
        for (int i = 0; i < n; ++i) {
            const int at = row[x + i];
            // An index past the palette's colours becomes opaque black instead of reading beyond
            // the array.
            const SDL_Color c = at < pal->ncolors ? pal->colors[at] : SDL_Color{0, 0, 0, 255};
            out[i] = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | uint32_t{c.b};
        }
        return true;
    }
    // Packed palette formats, with several pixels to a byte, cannot be addressed by x *
    // BytesPerPixel as the line below does.
    if (SDL_ISPIXELFORMAT_INDEXED(f->format))
        return false;
    return SDL_ConvertPixels(n, 1, f->format, row + static_cast<size_t>(x) * f->BytesPerPixel, src->pitch,
                             SDL_PIXELFORMAT_ARGB8888, out, n * 4) == 0;
}

// Bilinear scaling of the `r` part of `src` (as decoded: palette or direct colour) into the whole of
// `dst` (ARGB8888), two source rows at a time: no full-size copy of the picture is ever made, so a
// background decoded at half scale costs its packed pixels and the result, not four times the result
// in full-size colour on top. False when `src` cannot be read row by row (a colour key).
bool ScaleInto(SDL_Surface* src, const SDL_Rect& r, SDL_Surface* dst) {
    if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > src->w || r.y + r.h > src->h ||
        dst->w <= 0 || dst->h <= 0 || SDL_HasColorKey(src) || dst->format->format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    // Centre-aligned sample positions, as a stretch that keeps the picture's edges in place.
    struct Tap {
        int a, b;
        uint32_t f; // weight of b, in 1/256
    };
    // For each target pixel, finds the two neighbouring source pixels and the weight of the
    // second. Going from 4 to 2, k is 2: pixel 0 samples at 0.5, giving a = 0, b = 1, f = 128, and
    // pixel 1 samples at 2.5, giving a = 2, b = 3, f = 128. The clamps keep both ends inside the
    // source, so at the last pixel a and b are the same.
    auto taps = [](int from, int to) {
        std::vector<Tap> t(static_cast<size_t>(to));
        const double k = static_cast<double>(from) / to;
        for (int i = 0; i < to; ++i) {
            const double at = std::clamp((i + 0.5) * k - 0.5, 0.0, static_cast<double>(from - 1));
            const int a = static_cast<int>(at);
            t[static_cast<size_t>(i)] = {a, std::min(a + 1, from - 1),
                                         static_cast<uint32_t>(std::lround((at - a) * 256.0))};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(r.w, dst->w), ys = taps(r.h, dst->h);
    std::vector<uint32_t> rows[2] = {std::vector<uint32_t>(static_cast<size_t>(r.w)),
                                     std::vector<uint32_t>(static_cast<size_t>(r.w))};
    // Both start at -1, which matches no row, so the first two requests always convert.
    int held[2] = {-1, -1}; // the source row each buffer holds
    auto row = [&](int y) -> const uint32_t* {
        for (int i = 0; i < 2; ++i)
            if (held[i] == y)
                return rows[i].data();
        // Rows are asked for in rising order: replace the lower one.
        const int i = held[0] < held[1] ? 0 : 1;
        if (!RowToArgb(src, r.x, r.y + y, r.w, rows[i].data()))
            return nullptr;
        held[i] = y;
        return rows[i].data();
    };
    // Each channel (a * (256 - f) + b * f + 128) >> 8, two channels at a time in 16-bit lanes (a lane
    // holds at most 255 * 256 + 128, so nothing carries into the next).
    auto mix = [](uint32_t p, uint32_t q, uint32_t f) {
        // f runs from 0 to 256 inclusive, so a weight of 256 takes q alone and 0 takes p alone.
        const uint32_t g = 256 - f;
        const uint32_t rb = ((p & 0x00ff00ffu) * g + (q & 0x00ff00ffu) * f + 0x00800080u) >> 8;
        const uint32_t ag = (((p >> 8) & 0x00ff00ffu) * g + ((q >> 8) & 0x00ff00ffu) * f + 0x00800080u) >> 8;
        return (rb & 0x00ff00ffu) | ((ag & 0x00ff00ffu) << 8);
    };
    for (int y = 0; y < dst->h; ++y) {
        const Tap& ty = ys[static_cast<size_t>(y)];
        const uint32_t* top = row(ty.a);
        const uint32_t* bottom = top ? row(ty.b) : nullptr;
        // Earlier rows of dst may already be written at this point, so on false the caller has to
        // discard or redo dst.
        if (!top || !bottom)
            return false;
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) +
                                                static_cast<size_t>(y) * dst->pitch);
        for (int x = 0; x < dst->w; ++x) {
            const Tap& tx = xs[static_cast<size_t>(x)];
            // Blends across within both rows first, then down between the two results.
            out[x] = mix(mix(top[tx.a], top[tx.b], tx.f), mix(bottom[tx.a], bottom[tx.b], tx.f), ty.f);
        }
    }
    return true;
}

// PNG bytes -> an ARGB surface, at `scale` unless `scaled` is false; nullptr (logged) when it cannot be
// decoded. `w`, `h`: its own size. `asDecoded`: the surface as the decoder made it (any format; for
// ScaleInto). Touches no shared state, so it runs on any thread.
SDL_Surface* DecodeBytes(const std::string& bytes, const std::string& pkg, const std::string& file, int& w,
                         int& h, bool scaled, float k, bool asDecoded = false) {
    // SDL reads from the string's own memory without copying it, so bytes must stay alive until
    // the decode ends, which it does inside this call. The 1 passed to IMG_Load_RW makes it close
    // the stream, on failure too.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* raw = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!raw) {
        LogUtil::LogErrorFormat("@UIPackage {0}: picture {1} is not a readable PNG: {2}", pkg, file,
                                IMG_GetError());
        return nullptr;
    }
    // The size is reported before any scaling: a 100 x 50 picture at scale 0.5 returns a 50 x 25
    // surface but w = 100 and h = 50.
    w = raw->w;
    h = raw->h;
    if (asDecoded)
        return raw;
    // Both sides must reach the minimum, so a 31 x 400 strip stays whole. Sizes round up: 101
    // pixels at 0.5 become 51.
    if (scaled && k < 0.99f && w >= kMinScaledSide && h >= kMinScaledSide) {
        // Scaled straight from the decoded rows (a palette picture stays one byte a pixel until then).
        int sw = std::max(1, static_cast<int>(std::ceil(static_cast<float>(w) * k)));
        int sh = std::max(1, static_cast<int>(std::ceil(static_cast<float>(h) * k)));
        SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (small && ScaleInto(raw, SDL_Rect{0, 0, w, h}, small)) {
            SDL_FreeSurface(raw);
            return small;
        }
        SDL_FreeSurface(small);
    }
    // Reached when no scaling is wanted, or when the row-by-row route refused the picture. In the
    // second case the whole picture is converted to ARGB first and scaled from that, at the cost
    // of a full-size copy. If even that fails, the full-size surface is returned.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (!surface)
        return nullptr;
    if (scaled && k < 0.99f && w >= kMinScaledSide && h >= kMinScaledSide) {
        int sw = std::max(1, static_cast<int>(std::ceil(static_cast<float>(w) * k)));
        int sh = std::max(1, static_cast<int>(std::ceil(static_cast<float>(h) * k)));
        SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
        if (small && ScaleInto(surface, SDL_Rect{0, 0, w, h}, small)) {
            SDL_FreeSurface(surface);
            surface = small;
        } else if (small) {
            SDL_FreeSurface(small);
        }
    }
    return surface;
}

// Decodes a PNG entry, at the window's scale unless `scaled` is false; nullptr (logged) when it cannot.
// `w`, `h`: its own size.
SDL_Surface* Decode(const UIPackage* pkg, const std::string& file, int& w, int& h, bool scaled = true,
                    bool asDecoded = false) {
    auto bytes = pkg ? pkg->ReadEntry(file) : std::nullopt;
    if (!bytes) {
        LogUtil::LogErrorFormat("@UIPackage {0}: cannot read picture {1}", pkg ? pkg->name() : "", file);
        return nullptr;
    }
    SDL_Surface* surface = DecodeBytes(*bytes, pkg->name(), file, w, h, scaled, g_pictureScale, asDecoded);
    Track(surface, true);
    return surface;
}

// Result of a background decode, handed over through the future. Its surface is not in the totals
// until picture() takes it.
struct Decoded {
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0; // the picture's own size
};

// A picture of at least this many pixels (a 512 x 512 square) is decoded ahead on a worker thread.
constexpr long kPrefetchPixels = 512L * 512L;
} // namespace

// Owns a background decode until picture() takes the result. Taking it with get() leaves the
// future invalid, so the destructor then frees nothing. Otherwise the destructor waits for the
// worker to finish, including its wait for the decodes queued before it.
struct PackageItem::Pending {
    std::future<Decoded> result;
    ~Pending() {
        // A decode nobody took (the package or the picture went first) still owns its surface.
        if (result.valid())
            if (SDL_Surface* s = result.get().surface)
                SDL_FreeSurface(s);
    }
};

// Starts decoding a large picture before it is first shown. Pictures on an atlas page, references,
// small pictures and those already decoded, tried or under way are left alone. A failure here just
// leaves the work to picture(), which logs what is wrong.
void PackageItem::Prefetch() {
    if (type != PackageItemType::Image || !ref.empty() || page_ >= 0 || surface_ || loadTried_ || pending_ ||
        !owner)
        return;
    // The picture index gives the size; a folder's loose picture tells it in its PNG header.
    int w = width_, h = height_;
    std::optional<std::string> bytes;
    if (w <= 0 || h <= 0) {
        bytes = owner->ReadEntry(file);
        if (!bytes || !PngSize(*bytes, w, h))
            return;
    }
    // 640 x 480 is 307200 pixels and is decoded ahead; 600 x 400 is 240000 and waits until it is
    // shown.
    if (static_cast<long>(w) * h < kPrefetchPixels)
        return;
    if (!bytes)
        bytes = owner->ReadEntry(file);
    if (!bytes)
        return;
    IMG_Init(IMG_INIT_PNG); // the decoder's one-time set-up stays on this thread
    // One decode at a time, in the order asked: a full-size decode holds the picture twice for a moment,
    // and two at once would add up in the peak memory.
    static std::shared_future<void> previous;
    // Each worker waits on the future of the one started before it and fulfils its own promise
    // when its decode is done, which forms the queue. The first has an invalid future and starts
    // at once.
    auto done = std::make_shared<std::promise<void>>();
    auto after = previous;
    auto pending = std::make_shared<Pending>();
    try {
        // The worker gets its own copies of the bytes, names and scale, so it does not touch the
        // item or the package. A later change of scale does not reach a decode already started.
        pending->result = std::async(std::launch::async, [bytes = std::move(*bytes), scale = g_pictureScale,
                                                          pkg = owner->name(), f = file, after, done] {
            if (after.valid())
                after.wait();
            Decoded d;
            d.surface = DecodeBytes(bytes, pkg, f, d.width, d.height, true, scale);
            done->set_value();
            return d;
        });
    } catch (const std::system_error& e) {
        // No thread to be had: the picture is decoded when first shown, as any other.
        LogUtil::LogWarningFormat("@UIPackage {0}: picture {1} is decoded on first use ({2})", owner->name(),
                                  file, e.what());
        return;
    }
    previous = done->get_future().share();
    pending_ = std::move(pending);
}

// Takes effect for decodes started from now on. Surfaces already held and background decodes
// already started keep their scale until they are freed and decoded again.
void PackageItem::SetPictureScale(float scale) {
    g_pictureScale = std::clamp(scale, 0.05f, 1.0f);
}

float PackageItem::pictureScale() {
    return g_pictureScale;
}

// Follows a reference by exactly one step: the target must be a picture that is not itself a
// reference, which rules out cycles. For a reference item loadTried_ serves to log the failure
// once, and the lookup itself is repeated on each call.
const PackageItem* PackageItem::Target() const {
    const PackageItem* t = UIPackage::GetItemByURL(ref);
    if (!t || t == this || !t->ref.empty() || t->type != PackageItemType::Image) {
        if (!loadTried_)
            LogUtil::LogErrorFormat("@UIPackage {0}: picture {1} refers to {2}, which is not a picture",
                                    owner ? owner->name() : "", name, ref);
        loadTried_ = true;
        return nullptr;
    }
    return t;
}

// Gives the surface to draw from and, for an atlas picture, which part of it. References go to
// their target, atlas pictures to their page, and others are decoded on the first call. An empty
// Picture means there is nothing to draw.
Picture PackageItem::picture() const {
    if (type != PackageItemType::Image)
        return {};
    if (!ref.empty()) {
        const PackageItem* t = refUse_ ? refUse_ : Target();
        return t ? t->picture() : Picture{};
    }
    if (page_ >= 0) {
        SDL_Surface* s = owner ? owner->PageSurface(page_) : nullptr;
        if (!s)
            return {};
        // The part is given as fractions of the decoded page: a drawRect_ of 128, 0, 64, 64 on a
        // 512 x 256 page gives 0.25 to 0.375 across and 0 to 0.25 down. PageSurface has to run
        // first because it fills drawRect_.
        const float pw = static_cast<float>(s->w), ph = static_cast<float>(s->h);
        const SDL_Rect& r = drawRect_;
        return {s, static_cast<float>(r.x) / pw, static_cast<float>(r.y) / ph,
                static_cast<float>(r.x + r.w) / pw, static_cast<float>(r.y + r.h) / ph};
    }
    if (!surface_ && !loadTried_) {
        // Set before the attempt, so a broken picture is read and logged once and not at each
        // draw. Free clears it again.
        loadTried_ = true;
        int w = 0, h = 0;
        if (pending_) {
            // Waits if the worker is not done yet. The surface belongs to this item from here on
            // and is counted now.
            Decoded d = pending_->result.get();
            pending_.reset();
            surface_ = d.surface;
            w = d.width, h = d.height;
            Track(surface_, true);
        } else {
            surface_ = Decode(owner, file, w, h);
        }
        if (surface_) {
            // These are the picture's own size, not that of the possibly scaled surface.
            width_ = w;
            height_ = h;
        }
    }
    return surface_ ? Picture{surface_} : Picture{};
}

// Sizes a picture without decoding it where possible: from the index, else from the PNG header,
// which fills width_ and height_ together. An unresolved reference is 0 wide.
int PackageItem::width() const {
    if (!ref.empty()) {
        const PackageItem* t = refUse_ ? refUse_ : Target();
        return t ? t->width() : 0;
    }
    if (width_ == 0 && type == PackageItemType::Image && owner) {
        auto bytes = owner->ReadEntry(file);
        if (!bytes || !PngSize(*bytes, width_, height_))
            picture(); // not a PNG we can size without decoding: decoding logs what is wrong
    }
    return width_;
}

int PackageItem::height() const {
    if (!ref.empty()) {
        const PackageItem* t = refUse_ ? refUse_ : Target();
        return t ? t->height() : 0;
    }
    // Called for its side effect: it fills height_ when the size is not known yet.
    width();
    return height_;
}

void PackageItem::AddUse() const {
    // A picture shown from another package counts as a user of that one too, which therefore stays
    // decoded and alive while this is shown. The target is fixed while any use lasts.
    if (!ref.empty()) {
        // Resolved on the first use and kept, so that DropUse reaches the same target even if its
        // package is replaced by name in between.
        if (uses_ == 0)
            refUse_ = Target();
        if (refUse_)
            refUse_->AddUse();
    }
    ++uses_;
    // Marks the picture as managed by use counts. ReleaseUnused leaves alone pictures that were
    // drawn without ever being counted.
    counted_ = true;
    if (owner)
        owner->AddUser();
}

// Undoes one AddUse, on the reference's target as well; an extra call at zero is ignored. Nothing
// is freed here, so a picture hidden and shown again before the next ReleaseUnused is not decoded
// twice.
void PackageItem::DropUse() const {
    if (uses_ <= 0)
        return;
    if (refUse_) {
        const PackageItem* target = refUse_;
        if (uses_ == 1)
            refUse_ = nullptr;
        target->DropUse();
    }
    if (--uses_ == 0)
        g_releasePending = true;
    if (owner)
        owner->DropUser();
}

// Drops the pixels but keeps the item, so the next picture() decodes afresh. Resetting pending_
// may wait for a running decode.
void PackageItem::Free() const {
    pending_.reset();
    FreeSurface(surface_);
    loadTried_ = false;
}

// ---- packages ------------------------------------------------------------------------------------

UIPackage::~UIPackage() {
    for (auto& it : items_)
        it->Free();
    for (Page& p : pages_)
        FreeSurface(p.surface);
}

void UIPackage::DropUser() {
    // The last user gone: its atlas pages go too at the next release (a removed package goes whole).
    if (users_ > 0 && --users_ == 0)
        g_releasePending = true;
}

// Decodes an atlas page on first need and sets drawRect_ for the pictures on it. At full scale the
// page is used as decoded and drawRect_ equals the index's rectangle. Below that, a smaller page
// is assembled picture by picture and the full one is freed. Returns null for an unknown page or
// one that failed.
SDL_Surface* UIPackage::PageSurface(int page) {
    if (page < 0 || static_cast<size_t>(page) >= pages_.size())
        return nullptr;
    Page& p = pages_[static_cast<size_t>(page)];
    if (p.surface || p.tried)
        return p.surface;
    // Set before the work, so a page that fails is not read and logged again for each of its
    // pictures. ReleaseUnused clears it once the package has no users.
    p.tried = true;
    int w = 0, h = 0;
    const float k = g_pictureScale;
    // Scaled pages read their pictures straight from the decoded rows; a page at full size is kept as is.
    SDL_Surface* full = Decode(this, p.file, w, h, false, k < 0.99f);
    if (!full)
        return nullptr;
    // LoadAtlasIndex checked the pictures' rectangles against the size in the index, so they fit
    // the surface only if the real page has that size.
    if (w != p.width || h != p.height) {
        LogUtil::LogErrorFormat(
            "@UIPackage {0}: atlas page {1} is {2}x{3}, its index says {4}x{5}; its pictures "
            "are not drawn",
            name_, p.file, w, h, p.width, p.height);
        FreeSurface(full);
        return nullptr;
    }
    std::vector<PackageItem*> onPage;
    for (auto& it : items_)
        if (it->page_ == page)
            onPage.push_back(it.get());
    if (k < 0.99f && SDL_HasColorKey(full)) {
        // A colour key cannot be read row by row: such a page is kept whole, as at full scale.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(full, SDL_PIXELFORMAT_ARGB8888, 0);
        FreeSurface(full);
        if (!argb)
            return nullptr;
        Track(argb, true);
        for (PackageItem* it : onPage)
            it->drawRect_ = {it->rectX_, it->rectY_, it->width_, it->height_};
        p.surface = argb;
        return p.surface;
    }
    if (k >= 0.99f) {
        for (PackageItem* it : onPage)
            it->drawRect_ = {it->rectX_, it->rectY_, it->width_, it->height_};
        p.surface = full;
        return p.surface;
    }
    // At the window's scale each picture is scaled on its own, into its place on a page scaled as a
    // whole: the pixels are those the picture would have decoded alone, whatever the scale.
    auto scaled = [k](int v) { return std::max(1, static_cast<int>(std::ceil(static_cast<float>(v) * k))); };
    SDL_Surface* small =
        SDL_CreateRGBSurfaceWithFormat(0, scaled(w), scaled(h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!small) {
        LogUtil::LogErrorFormat("@UIPackage {0}: no memory for atlas page {1}", name_, p.file);
        FreeSurface(full);
        return nullptr;
    }
    SDL_FillRect(small, nullptr, 0);
    // The border shrinks with the page: at scale 0.75 it is 1 pixel, at 0.4 it is 0.
    const int pad = std::clamp(static_cast<int>(std::floor(2.0f * k)), 0, 2); // half the gap between pictures
    for (PackageItem* it : onPage) {
        SDL_Rect src{it->rectX_, it->rectY_, it->width_, it->height_};
        // Positions round down and sizes round up. At scale 0.5 a picture at x = 101 with width 51
        // lands at x = 50 with width 26. The two lines after this cut off what rounding pushes
        // past the page's edge.
        SDL_Rect dst{static_cast<int>(std::floor(static_cast<float>(src.x) * k)),
                     static_cast<int>(std::floor(static_cast<float>(src.y) * k)), scaled(src.w),
                     scaled(src.h)};
        dst.w = std::min(dst.w, small->w - dst.x);
        dst.h = std::min(dst.h, small->h - dst.y);
        // Stored even when nothing is copied below. A picture whose scaling fails then shows the
        // transparent fill of its area.
        it->drawRect_ = dst;
        if (dst.w <= 0 || dst.h <= 0)
            continue;
        // Scaled by the same filter as a picture decoded alone, straight from its part of the page.
        SDL_Surface* oneSmall = SDL_CreateRGBSurfaceWithFormat(0, dst.w, dst.h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (oneSmall && ScaleInto(full, src, oneSmall)) {
            // Copy in with its edge pixels repeated `pad` pixels outwards, so filtering never bleeds.
            auto at = [](SDL_Surface* s, int x, int y) -> uint32_t& {
                return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
            };
            for (int y = -pad; y < dst.h + pad; ++y)
                for (int x = -pad; x < dst.w + pad; ++x) {
                    int px = dst.x + x, py = dst.y + y;
                    if (px < 0 || py < 0 || px >= small->w || py >= small->h)
                        continue;
                    // The clamps make the border repeat the nearest edge: with a width of 26 and
                    // pad 1, column -1 reads column 0 and column 26 reads column 25.
                    at(small, px, py) =
                        at(oneSmall, std::clamp(x, 0, dst.w - 1), std::clamp(y, 0, dst.h - 1));
                }
        }
        SDL_FreeSurface(oneSmall);
    }
    // The full page goes off the totals and the small one is added, since surfaces created
    // directly through SDL are not counted by themselves.
    FreeSurface(full);
    Track(small, true);
    p.surface = small;
    return p.surface;
}

size_t UIPackage::decodedPages() const {
    return static_cast<size_t>(
        std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.surface != nullptr; }));
}

size_t UIPackage::DecodedSurfaces() {
    return g_surfaces;
}

size_t UIPackage::DecodedBytes() {
    return g_bytes;
}

size_t UIPackage::RetiredCount() {
    return Retired().size();
}

// Frees what the counts say nobody needs, in active and removed packages alike. A Picture kept
// across this call stays valid only while something holds a use or user count for it. It returns
// at once when no count has reached zero and no package was removed by name since the last run.
void UIPackage::ReleaseUnused() {
    if (!g_releasePending)
        return;
    g_releasePending = false;
    auto freeUnused = [](UIPackage& pkg) {
        // Pictures on a page own no surface and go with the page. Others go one by one, even while
        // the package still has users.
        for (auto& it : pkg.items_)
            if (it->counted_ && it->uses_ == 0 && it->page_ < 0 && it->surface_)
                it->Free();
        // Nothing made from the package is left (its screens closed): its pages are decoded again when
        // one of its pictures is next shown, so a session that comes back to a screen keeps no more.
        if (pkg.users_ == 0)
            for (Page& page : pkg.pages_) {
                FreeSurface(page.surface);
                page.tried = false;
            }
    };
    for (auto& p : Packages())
        freeUnused(*p);
    for (auto& p : Retired())
        freeUnused(*p);
    // Runs after the loops above, which still visit these packages. Destroying a package frees its
    // remaining surfaces and its XML documents.
    std::erase_if(Retired(), [](const std::unique_ptr<UIPackage>& p) { return p->users_ == 0; });
}

// Reads the picture index line by line: "page file width height", "item name page x y width
// height" or "alone name file width height". Pages are numbered from 0 in the order they are
// accepted, and a page line must come before the items that refer to it. A line that does not
// parse is logged and skipped; false is returned only when the entry cannot be read.
bool UIPackage::LoadAtlasIndex(const std::string& entry) {
    auto text = ReadEntry(entry);
    if (!text) {
        LogUtil::LogErrorFormat("@UIPackage {0}: no picture index {1}", name_, entry);
        return false;
    }
    std::istringstream in(*text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind.empty() || kind == "kestro-atlas")
            continue;
        auto bad = [&] {
            LogUtil::LogErrorFormat("@UIPackage {0}: {1} line {2} is not understood and is skipped", name_,
                                    entry, lineNo);
        };
        if (kind == "page") {
            Page p;
            if (!(ls >> p.file >> p.width >> p.height) || p.width <= 0 || p.height <= 0) {
                bad();
                continue;
            }
            pages_.push_back(std::move(p));
            continue;
        }
        auto item = std::make_unique<PackageItem>();
        item->owner = this;
        bool ok = false;
        if (kind == "item") {
            int page = -1;
            // The rectangle must lie inside the page: "item hero 0 10 20 64 64" needs page 0 to be
            // at least 74 wide and 84 high. PageSurface relies on this when it cuts the page up.
            ok = static_cast<bool>(ls >> item->name >> page >> item->rectX_ >> item->rectY_ >> item->width_ >>
                                   item->height_) &&
                 page >= 0 && static_cast<size_t>(page) < pages_.size() && item->rectX_ >= 0 &&
                 item->rectY_ >= 0 && item->width_ > 0 && item->height_ > 0 &&
                 item->rectX_ + item->width_ <= pages_[static_cast<size_t>(page)].width &&
                 item->rectY_ + item->height_ <= pages_[static_cast<size_t>(page)].height;
            item->page_ = page;
        } else if (kind == "alone") {
            ok = static_cast<bool>(ls >> item->name >> item->file >> item->width_ >> item->height_) &&
                 item->width_ > 0 && item->height_ > 0;
        }
        if (!ok) {
            bad();
            continue;
        }
        // The map holds a bare pointer into the item, which stays put when items_ grows because
        // the vector holds unique_ptrs. With a repeated name the later item wins the lookup, while
        // the earlier one stays in items_.
        byName_[item->name] = item.get();
        items_.push_back(std::move(item));
    }
    return true;
}

// Last step of each successful load. The older package of that name is retired and not destroyed,
// so objects built from it keep working while new lookups find this one. A load that fails before
// this step leaves the older package in place.
UIPackage* UIPackage::Register(std::unique_ptr<UIPackage> pkg) {
    RemovePackage(pkg->name_);
    for (auto& item : pkg->items_)
        item->Prefetch();
    Packages().push_back(std::move(pkg));
    return Packages().back().get();
}

void UIPackage::AddComponentNode(pugi::xml_node node) {
    std::string name = node.attribute("name").as_string();
    if (name.empty()) {
        LogUtil::LogErrorFormat("@UIPackage {0}: a component without a name is skipped", name_);
        return;
    }
    auto item = std::make_unique<PackageItem>();
    item->owner = this;
    item->name = name;
    item->type = PackageItemType::Component;
    // A handle into the parsed document and not a copy, so the caller must store that document in
    // docs_ for as long as the item lives.
    item->xml = node;
    item->extends = node.attribute("extends").as_string();
    byName_[item->name] = item.get();
    items_.push_back(std::move(item));
}

// Turns the packed form into items. False means the text is not XML or has no package element, and
// the package is then dropped by the caller. Problems with single entries do not fail the load.
bool UIPackage::LoadPackageDocument(const std::string& text) {
    auto doc = std::make_unique<pugi::xml_document>();
    auto res = doc->load_buffer(text.data(), text.size());
    if (!res) {
        LogUtil::LogErrorFormat("@UIPackage {0}: package file is not valid XML: {1}", name_,
                                res.description());
        return false;
    }
    pugi::xml_node root = doc->child("package");
    if (!root) {
        LogUtil::LogErrorFormat("@UIPackage {0}: package file has no <package> element", name_);
        return false;
    }
    for (pugi::xml_node n : root.children()) {
        std::string tag = n.name();
        if (tag == "atlas") {
            LoadAtlasIndex(n.attribute("file").as_string());
        } else if (tag == "image") {
            auto item = std::make_unique<PackageItem>();
            item->owner = this;
            item->name = n.attribute("name").as_string();
            item->file = n.attribute("file").as_string();
            item->ref = n.attribute("ref").as_string();
            // An image needs a name and either a file or a reference to another picture; otherwise
            // it is left out without a message.
            if (item->name.empty() || (item->file.empty() && item->ref.empty()))
                continue;
            byName_[item->name] = item.get();
            items_.push_back(std::move(item));
        } else if (tag == "component") {
            AddComponentNode(n);
        }
    }
    // Component items point into this document. Moving the unique_ptr leaves the document itself
    // where it is, so those nodes stay valid.
    docs_.push_back(std::move(doc));
    return true;
}

// Loads a package folder named after its last part. A packed file in it takes precedence, and if
// that one is broken the load fails without trying the loose files.
UIPackage* UIPackage::AddPackage(const std::string& folder) {
    fs::path dir(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        LogUtil::LogErrorFormat("@UIPackage no package folder {0}", folder);
        return nullptr;
    }
    std::string name = dir.filename().string();
    // A trailing slash leaves an empty file name, so "ui/Main/" takes "Main" from its parent path.
    if (name.empty())
        name = dir.parent_path().filename().string();
    auto pkg = std::unique_ptr<UIPackage>(new UIPackage());
    pkg->name_ = name;
    pkg->reader_ = [dir](const std::string& entry) -> std::optional<std::string> {
        if (entry.empty() || entry.find("..") != std::string::npos || entry.find('/') != std::string::npos)
            return std::nullopt; // entries are plain names inside the folder
        return ReadFile(dir / entry);
    };
    if (auto packed = ReadFile(dir / (name + ".uipkg"))) {
        if (!pkg->LoadPackageDocument(*packed))
            return nullptr;
        return Register(std::move(pkg));
    }
    // The authored layout: every XML file is a component, every PNG a picture.
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec))
        files.push_back(e.path());
    // Directory order is unspecified. Sorting makes it repeatable which item wins when two share a
    // name, and in what order pictures are queued for decoding.
    std::sort(files.begin(), files.end());
    for (auto& p : files) {
        if (p.extension() == ".png") {
            auto item = std::make_unique<PackageItem>();
            item->owner = pkg.get();
            item->name = p.stem().string();
            item->file = p.filename().string();
            pkg->byName_[item->name] = item.get();
            pkg->items_.push_back(std::move(item));
        } else if (p.extension() == ".xml") {
            auto text = ReadFile(p);
            auto doc = std::make_unique<pugi::xml_document>();
            auto res = text ? doc->load_buffer(text->data(), text->size()) : pugi::xml_parse_result();
            if (!text || !res || !doc->child("component")) {
                LogUtil::LogErrorFormat("@UIPackage {0}: {1} is not a component document", name,
                                        p.filename().string());
                continue;
            }
            pkg->AddComponentNode(doc->child("component"));
            pkg->docs_.push_back(std::move(doc));
        }
    }
    return Register(std::move(pkg));
}

// Loads a package whose entries come from a callback, which must serve name.uipkg right away. The
// callback is kept in the package and called again later for pictures, so what it refers to has to
// outlive the package.
UIPackage* UIPackage::AddPackage(const std::string& name, Reader reader) {
    auto pkg = std::unique_ptr<UIPackage>(new UIPackage());
    pkg->name_ = name;
    pkg->reader_ = std::move(reader);
    auto text = pkg->ReadEntry(name + ".uipkg");
    if (!text) {
        LogUtil::LogErrorFormat("@UIPackage {0}: no entry {0}.uipkg", name);
        return nullptr;
    }
    if (!pkg->LoadPackageDocument(*text))
        return nullptr;
    return Register(std::move(pkg));
}

UIPackage* UIPackage::GetByName(std::string_view name) {
    for (auto& p : Packages())
        if (p->name_ == name)
            return p.get();
    return nullptr;
}

// Takes the package out of lookup by name but does not destroy it, even when it has no users. That
// is left to the next ReleaseUnused, for which the flag is raised.
void UIPackage::RemovePackage(std::string_view name) {
    auto& list = Packages();
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->name_ == name) {
            (*it)->retired_ = true;
            g_releasePending = true;
            Retired().push_back(std::move(*it));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

// Unlike RemovePackage, this destroys packages without users right here, so pointers to their
// items are invalid on return.
void UIPackage::RemoveAllPackages() {
    for (auto& p : Packages()) {
        p->retired_ = true;
        Retired().push_back(std::move(p));
    }
    Packages().clear();
    // A package some object still uses stays until that object goes (then ReleaseUnused frees it).
    std::erase_if(Retired(), [](const std::unique_ptr<UIPackage>& p) { return p->users_ == 0; });
}

std::vector<std::string> UIPackage::PackageNames() {
    std::vector<std::string> out;
    for (auto& p : Packages())
        out.push_back(p->name_);
    return out;
}

PackageItem* UIPackage::GetItem(std::string_view name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// A full address may lead to another package, while a bare name is looked up in this one alone.
PackageItem* UIPackage::Resolve(std::string_view src) {
    if (src.rfind("ui://", 0) == 0)
        return GetItemByURL(src);
    return GetItem(src);
}

std::string UIPackage::GetItemURL(std::string_view pkgName, std::string_view itemName) {
    return "ui://" + std::string(pkgName) + "/" + std::string(itemName);
}

PackageItem* UIPackage::GetItemByURL(std::string_view url) {
    std::string_view p, i;
    if (!SplitURL(url, p, i))
        return nullptr;
    UIPackage* pkg = GetByName(p);
    return pkg ? pkg->GetItem(i) : nullptr;
}

GObject* UIPackage::CreateObject(std::string_view pkgName, std::string_view itemName) {
    UIPackage* pkg = GetByName(pkgName);
    if (!pkg) {
        LogUtil::LogErrorFormat("@UIPackage package {0} is not loaded", pkgName);
        return nullptr;
    }
    return pkg->CreateObject(itemName);
}

GObject* UIPackage::CreateObjectFromURL(std::string_view url) {
    std::string_view p, i;
    if (!SplitURL(url, p, i)) {
        LogUtil::LogErrorFormat("@UIPackage not a ui:// address: {0}", url);
        return nullptr;
    }
    return CreateObject(p, i);
}

GObject* UIPackage::CreateObject(std::string_view itemName) {
    PackageItem* item = GetItem(itemName);
    if (!item) {
        LogUtil::LogErrorFormat("@UIPackage {0} has no item {1}", name_, itemName);
        return nullptr;
    }
    return CreateObject(*item);
}

// Builds an image object or a whole component tree for an item. The component class comes from the
// factory and its content from ConstructFromItem, which reaches this function again for nested
// components.
GObject* UIPackage::CreateObject(PackageItem& item) {
    if (item.type == PackageItemType::Image) {
        auto* img = new GImage();
        img->SetItem(&item);
        return img;
    }
    // A component that contains itself (directly or through others) would never finish building.
    static std::vector<const PackageItem*> building;
    // The list holds the components under construction right now, across packages. If A contains B
    // and B contains A, the second A is found here and becomes an empty component. The depth limit
    // also stops long chains of different components, with the same message.
    if (std::find(building.begin(), building.end(), &item) != building.end() || building.size() > 64) {
        LogUtil::LogErrorFormat("@UIPackage {0}: component {1} contains itself; the inner copy is left empty",
                                name_, item.name);
        return new GComponent();
    }
    building.push_back(&item);
    GComponent* c = UIObjectFactory::NewComponent(item);
    c->ConstructFromItem(item, *this);
    // Removed once built, so the same component can be used again by a sibling.
    building.pop_back();
    return c;
}

// ---- object factory ------------------------------------------------------------------------------

void UIObjectFactory::SetPackageItemExtension(const std::string& url, Creator creator) {
    Extensions()[url] = std::move(creator);
}

void UIObjectFactory::ClearExtensions() {
    Extensions().clear();
}

// Chooses the class for a component. A creator registered for its address comes first, and if that
// returns null the extends attribute decides. The kind "particle" gives a plain component without
// a warning.
GComponent* UIObjectFactory::NewComponent(const PackageItem& item) {
    auto it = Extensions().find(item.URL());
    if (it != Extensions().end() && it->second)
        if (GComponent* c = it->second())
            return c;
    const std::string& e = item.extends;
    if (e == "button")
        return new GButton();
    if (e == "label")
        return new GLabel();
    if (e == "progress")
        return new GProgressBar();
    if (e == "combobox")
        return new GComboBox();
    if (e == "skeletal")
        return new UISkeletalAnim();
    if (e == "list")
        return new GList();
    if (!e.empty() && e != "component" && e != "particle")
        LogUtil::LogWarningFormat("@UIPackage {0}: unknown kind {1}, built as a plain component", item.name,
                                  e);
    return new GComponent();
}

// ---- building a component ------------------------------------------------------------------------

namespace {

// Creates the object for one child element without setting it up. Null means the tag is unknown,
// and the caller skips the element. A component that cannot be found gives an empty one instead,
// so the child still gets its set-up and its place in the list.
GObject* NewChild(const pugi::xml_node& n, BuildContext& ctx) {
    std::string tag = n.name();
    if (tag == "image")
        return new GImage();
    if (tag == "graph")
        return new GGraph();
    if (tag == "text")
        return new GTextField();
    if (tag == "richtext")
        return new GRichTextField();
    if (tag == "input")
        return new GTextInput();
    if (tag == "loader")
        return new GLoader();
    if (tag == "list")
        return new GList();
    if (tag == "group")
        return new GGroup();
    if (tag == "particles")
        return new GParticleEffect();
    if (tag == "component") {
        std::string src = n.attribute("src").as_string();
        PackageItem* item = ctx.pkg ? ctx.pkg->Resolve(src) : UIPackage::GetItemByURL(src);
        if (!item || item->type != PackageItemType::Component) {
            LogUtil::LogErrorFormat("@UIPackage {0}: component {1} not found (child {2})",
                                    ctx.pkg ? ctx.pkg->name() : "", src, n.attribute("name").as_string());
            auto* placeholder = new GComponent();
            return placeholder;
        }
        // Built by the package that owns the item, so bare names inside it are looked up there and
        // not in the package that refers to it.
        return item->owner->CreateObject(*item);
    }
    return nullptr;
}

// Matching is exact, including case. On an unknown name the result is just a filler, so the caller
// must check ok before using it.
TransitionAction ParseAction(std::string_view s, bool& ok) {
    ok = true;
    if (s == "XY")
        return TransitionAction::XY;
    if (s == "Size")
        return TransitionAction::Size;
    if (s == "Scale")
        return TransitionAction::Scale;
    if (s == "Rotation")
        return TransitionAction::Rotation;
    if (s == "Alpha")
        return TransitionAction::Alpha;
    if (s == "Visible")
        return TransitionAction::Visible;
    if (s == "Pivot")
        return TransitionAction::Pivot;
    ok = false;
    return TransitionAction::XY;
}

// Reads up to four comma-separated numbers and stops at the first text that is not one; components
// not given keep their defaults. "10,20" sets the first two. A null text gives the default value.
TweenValue ParseValue(const char* text, TransitionAction type) {
    TweenValue v;
    if (!text)
        return v;
    if (type == TransitionAction::Visible) {
        std::string s = text;
        v.x = (s == "true" || s == "1") ? 1.0f : 0.0f;
        return v;
    }
    char* end = const_cast<char*>(text);
    for (int i = 0; i < 4 && *end; ++i) {
        char* start = end;
        v[i] = std::strtof(start, &end);
        if (end == start)
            break;
        if (*end == ',')
            ++end;
    }
    // A single number scales both axes: "1.5" becomes 1.5, 1.5.
    if (type == TransitionAction::Scale && !std::strchr(text, ','))
        v.y = v.x;
    return v;
}

} // namespace

// Fills this component from its XML in a fixed order: geometry, controllers, children,
// transitions, the extension's part, then the controllers' effects. Each stage may depend on the
// ones before it. Transitions, for example, bind to children by name and need them in place.
void GComponent::ConstructFromItem(const PackageItem& item, UIPackage& pkg) {
    building_ = true;
    // The component counts as one user of its item's package. Dropping the old count first is
    // harmless even when it is the same package, because DropUser raises a flag and frees nothing.
    if (packageItem_ && packageItem_->owner)
        packageItem_->owner->DropUser();
    packageItem_ = &item;
    if (item.owner)
        item.owner->AddUser();
    resourceURL_ = item.URL();
    const pugi::xml_node root = item.xml;
    BuildContext ctx{&pkg, this};

    // The root's own geometry (not its name: the instance's element names it).
    SetSize(root.attribute("width").as_float(0), root.attribute("height").as_float(0));
    sourceSize_ = size();
    if (auto a = root.attribute("clip"))
        clipping_ = a.as_bool();
    if (auto a = root.attribute("opaque"))
        opaque_ = a.as_bool();
    if (auto a = root.attribute("pivot")) {
        float px = 0, py = 0;
        std::sscanf(a.as_string(), "%f,%f", &px, &py);
        SetPivot(px, py, root.attribute("anchor").as_bool(false));
    }
    if (auto a = root.attribute("data"))
        data_ = a.as_string();

    for (pugi::xml_node c : root.children("controller")) {
        Controller& ctrl = AddController(c.attribute("name").as_string());
        std::string pages = c.attribute("pages").as_string();
        size_t start = 0;
        // "up,down" adds two pages, and "up," adds "up" and an unnamed page because start may
        // equal the length. An empty attribute adds none.
        while (start <= pages.size() && !pages.empty()) {
            size_t comma = pages.find(',', start);
            ctrl.AddPage(pages.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        int sel = c.attribute("selected").as_int(0);
        // An index outside the pages is ignored. The choice is made silently as there are no
        // children yet to act on; ApplyAllControllers does that near the end.
        if (sel >= 0 && sel < ctrl.pageCount())
            ctrl.SetSelectedIndexSilently(sel);
    }

    std::vector<std::pair<pugi::xml_node, GObject*>> built;
    pugi::xml_node display = root.child("displayList");
    // Children may also stand directly under the root. This is why the loop passes over controller
    // and transition elements.
    pugi::xml_node listNode = display ? display : root;
    for (pugi::xml_node n : listNode.children()) {
        std::string tag = n.name();
        if (tag == "controller" || tag == "transition" || tag == "displayList")
            continue;
        GObject* obj = NewChild(n, ctx);
        if (!obj) {
            LogUtil::LogWarningFormat("@UIPackage {0}/{1}: unknown element <{2}> skipped", pkg.name(),
                                      item.name, tag);
            continue;
        }
        obj->Setup(n, ctx);
        AddChild(obj);
        built.emplace_back(n, obj);
    }
    // A second pass, run when all the children have been added, so that set-up here can refer to
    // siblings that come later in the XML.
    for (auto& [n, obj] : built)
        obj->SetupAfterAdd(n, ctx);

    for (pugi::xml_node t : root.children("transition")) {
        Transition& tr = AddTransition(t.attribute("name").as_string());
        tr.autoPlay = t.attribute("autoPlay").as_bool(false);
        tr.autoPlayTimes = t.attribute("times").as_int(1);
        tr.autoPlayDelay = t.attribute("delay").as_float(0);
        for (pugi::xml_node it : t.children("item")) {
            bool ok = false;
            TransitionItem ti;
            ti.type = ParseAction(it.attribute("type").as_string(), ok);
            if (!ok) {
                LogUtil::LogWarningFormat("@UIPackage {0}/{1}: transition {2} has an unknown item type {3}",
                                          pkg.name(), item.name, tr.name(), it.attribute("type").as_string());
                continue;
            }
            ti.time = std::max(0.0f, it.attribute("time").as_float(0));
            ti.duration = std::max(0.0f, it.attribute("duration").as_float(0));
            ti.targetName = it.attribute("target").as_string();
            ti.ease = ParseEase(it.attribute("ease").as_string("Quad.Out"));
            const char* start = it.attribute("start").as_string(nullptr);
            const char* end = it.attribute("end").as_string(nullptr);
            // A keyframe without duration may give its value as "value" instead of "start". With a
            // duration the attribute is not read, and a missing start leaves hasStart false.
            if (!start && ti.duration == 0)
                start = it.attribute("value").as_string(nullptr);
            ti.hasStart = start != nullptr;
            ti.start = ParseValue(start, ti.type);
            // Without an end the item stays at its start: an Alpha keyframe with value 0.5 has 0.5
            // for both.
            ti.end = end ? ParseValue(end, ti.type) : ti.start;
            tr.AddItem(ti);
        }
        tr.ResolveTargets();
    }

    // The extension's part comes after children and transitions exist, and the controllers are
    // applied after it, so their page settings have the last word. OnConstruct runs with building_
    // already cleared.
    ConstructExtension(root, ctx);
    ApplyAllControllers();
    building_ = false;
    OnConstruct();
    // Started last, so a transition begins from the finished state. A times value of 0 in the XML
    // means forever and is passed on as -1.
    for (auto& t : transitions_)
        if (t->autoPlay)
            t->Play({}, t->autoPlayTimes == 0 ? -1 : t->autoPlayTimes, t->autoPlayDelay);
}

} // namespace kb::ui
