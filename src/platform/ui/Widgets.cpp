/*
 * Implements the toolkit's pictures, shapes, groups, loaders, labels, buttons, progress bars,
 * combo boxes and lists. Building from XML runs through ConstructExtension, which finds named
 * children and hooks up listeners, and Setup, which applies the attributes of one placed instance.
 * Drawing goes from DrawContent to shared helpers that cut a picture into slices, strips or wedges
 * in local coordinates and map them by the global transform. Input travels as events: a click on a
 * row becomes the list's ClickItem, which an open combo box turns into a new selection and a
 * Changed event. Lists recycle their rows through a pool keyed by resource URL, so a row must be
 * detached and unwired before it is stored there.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <SDL.h>
#include <pugixml.hpp>

#include "platform/ui/Controller.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb::ui {

// An unknown name gives None, so the picture is drawn whole.
static FillMethod ParseFillMethod(std::string_view m) {
    return m == "horizontal"  ? FillMethod::Horizontal
           : m == "vertical"  ? FillMethod::Vertical
           : m == "radial360" ? FillMethod::Radial360
                              : FillMethod::None;
}

namespace {
constexpr float kPi = 3.14159265358979f;

// The part (u0, v0)..(u1, v1) of the picture (fractions across it) into `dst`: an atlas picture is a
// part of its page, so the fractions are taken within that part.
void DrawPart(RenderContext& ctx, const Picture& p, const Affine& m, const Rect& dst, float u0, float v0,
              float u1, float v1, Color c) {
    ctx.DrawRect(p.surface, m, dst, p.U(u0), p.V(v0), p.U(u1), p.V(v1), c);
}

// Nine-slice (or plain) picture into the local rectangle `dst`; the slice grid is in the picture's own
// pixels (`source`), whatever size its surface was decoded at.
void DrawPicture(RenderContext& ctx, const Picture& p, Vec2 source, const Affine& m, Rect dst,
                 const float s9[4], Color c) {
    // Without a stated size the picture's share of its page is used: a page 1024 wide with u from
    // 0.25 to 0.5 gives 256.
    float sw = source.x > 0 ? source.x : static_cast<float>(p.surface->w) * (p.u1 - p.u0);
    float sh = source.y > 0 ? source.y : static_cast<float>(p.surface->h) * (p.v1 - p.v0);
    // The slice order is left, top, right, bottom. With no borders one quad is enough.
    if (s9[0] + s9[1] + s9[2] + s9[3] <= 0) {
        DrawPart(ctx, p, m, dst, 0, 0, 1, 1, c);
        return;
    }
    // Borders keep their pixel size until they would cross, then each stops at half the target.
    // Borders of 20 and 20 in a width of 30 become 15 and 15, which leaves the middle column
    // empty.
    float l = std::min(s9[0], dst.w / 2), r = std::min(s9[2], dst.w / 2);
    float t = std::min(s9[1], dst.h / 2), b = std::min(s9[3], dst.h / 2);
    float xs[4] = {dst.x, dst.x + l, dst.x + dst.w - r, dst.x + dst.w};
    float ys[4] = {dst.y, dst.y + t, dst.y + dst.h - b, dst.y + dst.h};
    // The texture cuts use the full borders even where the drawn ones were limited above, so a
    // small target shows the whole corner squeezed instead of cropped. A border of 20 on a picture
    // 100 wide cuts at 0.2.
    float us[4] = {0, s9[0] / sw, 1 - s9[2] / sw, 1};
    float vs[4] = {0, s9[1] / sh, 1 - s9[3] / sh, 1};
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix) {
            Rect cell{xs[ix], ys[iy], xs[ix + 1] - xs[ix], ys[iy + 1] - ys[iy]};
            // Columns and rows that the limits above reduced to nothing are skipped.
            if (cell.w <= 0 || cell.h <= 0)
                continue;
            DrawPart(ctx, p, m, cell, us[ix], vs[iy], us[ix + 1], vs[iy + 1], c);
        }
}

// Gives 36 points in local coordinates, nine on each corner arc, going clockwise on screen from
// the top of the right upper arc. The straight sides come from joining the end of one arc to the
// start of the next.
std::vector<Vec2> RoundRectOutline(float w, float h, float r) {
    std::vector<Vec2> pts;
    // The radius stops at half the shorter side: 30 asked for on 100 by 40 becomes 20, which makes
    // the short sides half circles.
    r = std::clamp(r, 0.0f, std::min(w, h) / 2);
    const int seg = 8;
    Vec2 centers[4] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    // Angles grow clockwise because y points down, so -90 is straight up. Each start belongs to
    // the centre of the same index.
    float starts[4] = {-90, 0, 90, 180};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= seg; ++i) {
            float a = (starts[k] + 90.0f * static_cast<float>(i) / seg) * kPi / 180;
            pts.push_back({centers[k].x + r * std::cos(a), centers[k].y + r * std::sin(a)});
        }
    return pts;
}
} // namespace

// ---- GImage --------------------------------------------------------------------------------------

void GImage::SetItem(const PackageItem* item) {
    if (item_ != item)
        MarkChanged();
    item_ = PictureRef(item);
    // The picture's own size is taken over only while the image has no size, so swapping the
    // picture of a sized image keeps its layout.
    if (item_ && width_ == 0 && height_ == 0)
        SetSize(static_cast<float>(item_->width()), static_cast<float>(item_->height()));
}

void GImage::SetFillAmount(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    // Compared after clamping, so pushing a full image from 1 to 1.5 doesn't count as a change.
    if (a != fillAmount_) {
        fillAmount_ = a;
        MarkChanged();
    }
}

void GImage::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    // Read before the base Setup, so any size set there replaces the picture's own size.
    if (const char* src = node.attribute("src").as_string(nullptr)) {
        // Inside a package the source is resolved by that package; without one it has to be a URL
        // that can be looked up globally.
        item_ = PictureRef(ctx.pkg ? ctx.pkg->Resolve(src) : UIPackage::GetItemByURL(src));
        if (!item_)
            Kestro::LogUtil::LogWarningFormat("@GImage picture {0} not found", src);
        else
            SetSize(static_cast<float>(item_->width()), static_cast<float>(item_->height()));
    }
    GObject::Setup(node, ctx);
    // Parse leaves its output alone on bad text, so the earlier tint survives a malformed colour.
    if (auto a = node.attribute("color"))
        Color::Parse(a.as_string(), color_);
    if (const char* g = node.attribute("scale9").as_string(nullptr)) {
        // Reads up to four numbers separated by commas. At the end of the text strtof converts
        // nothing and gives 0, so "10,20" becomes 10, 20, 0, 0. The cast is there for strtof's end
        // pointer; the text itself isn't written to.
        float v[4] = {0, 0, 0, 0};
        char* end = const_cast<char*>(g);
        for (float& x : v) {
            x = std::strtof(end, &end);
            if (*end == ',')
                ++end;
        }
        SetScale9(v[0], v[1], v[2], v[3]);
    }
    if (auto a = node.attribute("fillMethod"))
        fillMethod_ = ParseFillMethod(a.as_string());
    if (auto a = node.attribute("fillAmount"))
        SetFillAmount(a.as_float(1));
}

namespace {
// A picture into (0, 0, width_, height_) under `global`, whole, nine-sliced or partly filled.
void DrawFilled(RenderContext& ctx, const Picture& s, Vec2 source, const Affine& global, float width_,
                float height_, FillMethod fillMethod_, float fillAmount_, const float s9_[4], Color c) {
    switch (fillMethod_) {
    case FillMethod::None:
        // Slices apply in this case alone; the partial fills below stretch the picture as a whole.
        DrawPicture(ctx, s, source, global, {0, 0, width_, height_}, s9_, c);
        break;
    case FillMethod::Horizontal:
        // Keeps the left part. Rectangle and texture are cut at the same fraction, so the picture
        // is uncovered and not squeezed.
        DrawPart(ctx, s, global, {0, 0, width_ * fillAmount_, height_}, 0, 0, fillAmount_, 1, c);
        break;
    case FillMethod::Vertical:
        // Fills from the bottom up: a height of 100 at 0.25 covers y from 75 to 100 with the
        // lowest quarter of the texture.
        DrawPart(ctx, s, global, {0, height_ * (1 - fillAmount_), width_, height_ * fillAmount_}, 0,
                 1 - fillAmount_, 1, 1, c);
        break;
    case FillMethod::Radial360: {
        // A full circle is the whole rectangle, so one quad replaces the wedges.
        if (fillAmount_ >= 1) {
            DrawPart(ctx, s, global, {0, 0, width_, height_}, 0, 0, 1, 1, c);
            break;
        }
        // Clockwise from the top: wedges from the centre to the picture's edge, textured where they lie.
        const int steps = std::max(2, static_cast<int>(std::ceil(64 * fillAmount_)));
        float cx = width_ / 2, cy = height_ / 2;
        // Takes the nearer of the distances to the vertical and the horizontal side; 1e9 stands
        // for a side the ray runs parallel to. In a picture of 100 by 60, angle 0 reaches the
        // right side after 50 and gives (100, 30).
        auto edgePoint = [&](float deg) {
            float a = deg * kPi / 180;
            float dx = std::cos(a), dy = std::sin(a);
            // Where the ray from the centre leaves the rectangle.
            float tx = dx != 0 ? (dx > 0 ? (width_ - cx) / dx : -cx / dx) : 1e9f;
            float ty = dy != 0 ? (dy > 0 ? (height_ - cy) / dy : -cy / dy) : 1e9f;
            float t = std::min(tx, ty);
            return Vec2{cx + dx * t, cy + dy * t};
        };
        // Wedge edges at even steps plus at the corners, so no corner is cut off.
        std::vector<float> angles;
        // The sweep starts straight up at -90, so a quarter fill ends at 0, pointing right.
        float end = -90 + 360 * fillAmount_;
        // The number of steps grows with the filled part: 0.5 gives 32 wedges, and a tiny amount
        // still gets 2.
        for (int i = 0; i <= steps; ++i)
            angles.push_back(-90 + 360 * fillAmount_ * static_cast<float>(i) / static_cast<float>(steps));
        for (Vec2 corner : {Vec2{width_, 0}, Vec2{width_, height_}, Vec2{0, height_}, Vec2{0, 0}}) {
            // The corner angles depend on the proportions of the picture and are 45 degrees off
            // the axes only in a square.
            float deg = std::atan2(corner.y - cy, corner.x - cx) * 180 / kPi;
            // atan2 answers from -180 to 180 while the sweep runs from -90 up to 270. The top left
            // corner of a square comes out as -135 and has to become 225 to sort into its place.
            while (deg < -90)
                deg += 360;
            // Corners the sweep hasn't reached are left out, and so are those exactly on its two
            // ends, which are in the list already.
            if (deg > -90 && deg < end)
                angles.push_back(deg);
        }
        std::sort(angles.begin(), angles.end());
        for (size_t i = 0; i + 1 < angles.size(); ++i) {
            float d0 = angles[i], d1 = angles[i + 1];
            // A corner can fall on an even step, as in a square filled to 0.5, where 45 degrees is
            // step 24. The wedge between two equal angles has no area.
            if (d1 - d0 < 1e-4f)
                continue;
            Vec2 local[3] = {{cx, cy}, edgePoint(d0), edgePoint(d1)};
            Vec2 pts[3], uv[3];
            for (int k = 0; k < 3; ++k) {
                pts[k] = global.Apply(local[k]);
                // Texture coordinates come from the local position before the transform, so the
                // picture stands still while the filled part grows.
                uv[k] = {s.U(local[k].x / width_), s.V(local[k].y / height_)};
            }
            ctx.DrawTriangle(s.surface, pts, uv, c);
        }
        break;
    }
    }
}
} // namespace

void GImage::DrawContent(RenderContext& ctx, const Affine& global, float alpha) {
    // An amount of 0 hides the image under each fill method, None included.
    if (!item_ || fillAmount_ <= 0)
        return;
    Picture s = item_->picture();
    // The item may have no picture to give at the moment; the image then draws nothing and asks
    // again on the next draw.
    if (!s)
        return;
    DrawFilled(ctx, s, {static_cast<float>(item_->width()), static_cast<float>(item_->height())}, global,
               width_, height_, fillMethod_, fillAmount_, s9_, Tint(color_, alpha, ctx.grayed));
}

// ---- GGraph --------------------------------------------------------------------------------------

void GGraph::DrawRect(float w, float h, Color fill, float cornerRadius) {
    // The Draw methods of this class only store size, colour and shape; DrawContent does the
    // painting later. The change is marked without a comparison, since a new colour at the same
    // size matters too.
    MarkChanged();
    SetSize(w, h);
    fill_ = fill;
    radius_ = cornerRadius;
    // A positive radius is what selects the rounded shape, so one method serves both kinds of
    // rectangle.
    shape_ = cornerRadius > 0 ? Shape::RoundRect : Shape::Rect;
}

void GGraph::DrawEllipse(float w, float h, Color fill) {
    MarkChanged();
    SetSize(w, h);
    fill_ = fill;
    // radius_ keeps the value of an earlier shape. It is part of the outline cache's key but has
    // no influence on the ellipse's points.
    shape_ = Shape::Ellipse;
}

void GGraph::DrawStar(float w, float h, Color fill) {
    MarkChanged();
    SetSize(w, h);
    fill_ = fill;
    shape_ = Shape::Star;
}

void GGraph::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GObject::Setup(node, ctx);
    std::string type = node.attribute("type").as_string("rect");
    // A missing or unknown type ends up as a plain rectangle.
    shape_ = type == "empty"       ? Shape::Empty
             : type == "roundrect" ? Shape::RoundRect
             : type == "ellipse"   ? Shape::Ellipse
             : type == "star"      ? Shape::Star
                                   : Shape::Rect;
    if (auto a = node.attribute("fill"))
        Color::Parse(a.as_string(), fill_);
    radius_ = node.attribute("radius").as_float(0);
    lineSize_ = node.attribute("lineSize").as_float(0);
    if (auto a = node.attribute("lineColor"))
        Color::Parse(a.as_string(), lineColor_);
}

GObject* GGraph::HitTest(const Affine& parentGlobal, Vec2 p) {
    // An empty graph can serve as an invisible touch area. It drops out of hit testing when it
    // isn't touchable.
    if (shape_ == Shape::Empty && !touchable_)
        return nullptr;
    return GObject::HitTest(parentGlobal, p);
}

void GGraph::DrawContent(RenderContext& ctx, const Affine& m, float alpha) {
    if (shape_ == Shape::Empty)
        return;
    Color c = Tint(fill_, alpha, ctx.grayed);
    // A borderless rectangle is a single quad and needs no outline.
    if (shape_ == Shape::Rect && lineSize_ <= 0) {
        ctx.DrawRect(nullptr, m, {0, 0, width_, height_}, 0, 0, 1, 1, c);
        return;
    }
    // The outline is kept in local coordinates and rebuilt when shape, size or radius changes.
    // Colours, line width and the transform are applied on each draw and so aren't part of the
    // key. A new value that shapes the points has to be added to both the test and the
    // assignments.
    if (shape_ != outlineShape_ || width_ != outlineW_ || height_ != outlineH_ || radius_ != outlineR_) {
        outlineShape_ = shape_, outlineW_ = width_, outlineH_ = height_, outlineR_ = radius_;
        outline_.clear();
        if (shape_ == Shape::Rect) {
            // Reached only with a border, as the borderless case has returned above.
            outline_ = {{0, 0}, {width_, 0}, {width_, height_}, {0, height_}};
        } else if (shape_ == Shape::RoundRect) {
            outline_ = RoundRectOutline(width_, height_, radius_);
        } else if (shape_ == Shape::Star) {
            // Points up; the inner corners at 0.4 of the outer radius. Every point is seen from the
            // centre, so the centred fan fills it.
            for (int i = 0; i < 10; ++i) {
                // One point each 36 degrees, starting straight up; even indexes are the outer
                // tips.
                const float a = -kPi / 2 + kPi * static_cast<float>(i) / 5;
                const float r = (i % 2 == 0) ? 1.0f : 0.4f;
                // Without the shift a star of height 100 would reach from y 0 to about 90.5,
                // because its lower tips lie at 54 degrees. Moving it down by 5 leaves nearly
                // equal room above and below.
                outline_.push_back({width_ / 2 + width_ / 2 * r * std::cos(a),
                                    height_ / 2 + height_ / 2 * r * std::sin(a) + height_ * 0.05f});
            }
        } else {
            // A point each 9 degrees. The first one isn't repeated, since closing the ring is left
            // to the code below.
            const int seg = 40;
            for (int i = 0; i < seg; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / seg;
                outline_.push_back(
                    {width_ / 2 + width_ / 2 * std::cos(a), height_ / 2 + height_ / 2 * std::sin(a)});
            }
        }
    }
    const std::vector<Vec2>& outline = outline_;
    // Drawing runs on the UI thread only, one object at a time: one buffer serves every fan.
    static std::vector<Vec2> fan;
    fan.clear();
    // A fan needs its centre first and then the ring around it.
    fan.push_back(m.Apply({width_ / 2, height_ / 2}));
    for (auto& p : outline)
        fan.push_back(m.Apply(p));
    // The first ring point, right after the centre, is repeated to close the last wedge.
    fan.push_back(fan[1]);
    ctx.DrawFan(fan, c);
    // The border is painted over the fill and lies inside the shape, one quad for each side of the
    // outline, so it doesn't enlarge the object.
    if (lineSize_ > 0) {
        Color lc = Tint(lineColor_, alpha, ctx.grayed);
        Vec2 center{width_ / 2, height_ / 2};
        for (size_t i = 0; i < outline.size(); ++i) {
            // The remainder joins the last point to the first.
            Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
            // Moves a point towards the centre by the line size, but not past the centre. For a
            // square of 100 and a line of 10, the corner (0, 0) lies 70.7 from the centre and
            // moves to about (7.07, 7.07). The length test avoids dividing by zero for a point on
            // the centre.
            auto inward = [&](Vec2 p) {
                Vec2 d = center - p;
                float len = std::sqrt(d.x * d.x + d.y * d.y);
                return len > 0 ? p + d * (std::min(lineSize_, len) / len) : p;
            };
            Vec2 q[4] = {m.Apply(a), m.Apply(b), m.Apply(inward(b)), m.Apply(inward(a))};
            ctx.DrawQuad(nullptr, q, 0, 0, 1, 1, lc);
        }
    }
}

// ---- GGroup --------------------------------------------------------------------------------------

std::vector<GObject*> GGroup::Members() const {
    // Membership is stored in the members, which are siblings of the group under the same parent.
    // The result is a copy, so the caller may move the members while walking through it.
    std::vector<GObject*> out;
    if (!parent_)
        return out;
    for (GObject* c : parent_->children())
        if (c->group() == this)
            out.push_back(c);
    return out;
}

void GGroup::SetPosition(float x, float y) {
    // The step has to be taken before the base call overwrites x_ and y_; afterwards it would be
    // zero and the members would stay behind.
    float dx = x - x_, dy = y - y_;
    GObject::SetPosition(x, y);
    if (dx == 0 && dy == 0)
        return;
    for (GObject* m : Members())
        m->SetPosition(m->x() + dx, m->y() + dy);
}

// ---- GLoader -------------------------------------------------------------------------------------

void GLoader::Clear() {
    MarkChanged();
    // Removal comes before the pointer is dropped, as the pointer is the way to reach the child.
    if (component_)
        RemoveChild(component_, true);
    component_ = nullptr;
    image_ = PictureRef();
}

void GLoader::SetURL(const std::string& url) {
    // Repeating the current URL does nothing, and that includes one whose lookup failed earlier.
    if (url == url_)
        return;
    // The old content goes before the lookup, so an unknown URL leaves the loader blank instead of
    // showing the previous picture.
    Clear();
    url_ = url;
    if (url.empty())
        return;
    PackageItem* item = UIPackage::GetItemByURL(url);
    if (!item) {
        Kestro::LogUtil::LogWarningFormat("@GLoader {0}: {1} not found", name_, url);
        return;
    }
    if (item->type == PackageItemType::Image) {
        // A picture isn't a child: DrawContent paints it, using the size and placement worked out
        // in Layout.
        image_ = PictureRef(item);
        contentSize_ = {static_cast<float>(item->width()), static_cast<float>(item->height())};
    } else {
        // Items of other types are built as objects. Only a component can be shown as a child, so
        // another object is deleted again and the loader stays empty.
        GObject* obj = item->owner->CreateObject(*item);
        component_ = obj ? obj->As<GComponent>() : nullptr;
        if (!component_) {
            delete obj;
            return;
        }
        AddChild(component_);
        // The size before scaling is stored, because Layout derives the scale from it each time it
        // runs.
        contentSize_ = component_->size();
    }
    Layout();
}

void GLoader::Layout() {
    if (!image_ && !component_)
        return;
    float cw = contentSize_.x, ch = contentSize_.y;
    float sx = 1, sy = 1;
    // With a zero size on either side the scale stays 1, which avoids dividing by zero.
    if (cw > 0 && ch > 0 && width_ > 0 && height_ > 0) {
        switch (fill) {
        case Fill::None:
            break;
        case Fill::Scale:
            // The smaller ratio shows the whole content: 200 by 100 in a loader of 100 by 100 is
            // scaled by 0.5 to 100 by 50.
            sx = sy = std::min(width_ / cw, height_ / ch);
            break;
        case Fill::ScaleNoBorder:
            // The larger ratio covers the whole loader: the same content keeps scale 1 and is 200
            // wide, beyond the loader's sides.
            sx = sy = std::max(width_ / cw, height_ / ch);
            break;
        case Fill::ScaleFree:
            // Each axis gets its own ratio, so the proportions may change.
            sx = width_ / cw;
            sy = height_ / ch;
            break;
        }
    }
    contentScale_ = {sx, sy};
    float w = cw * sx, h = ch * sy;
    // Works for content smaller or larger than the loader. Centred content 200 wide in 100 starts
    // at -50 and sticks out equally on both sides.
    float px = align == Align::Begin ? 0 : align == Align::Center ? (width_ - w) / 2 : width_ - w;
    float py = verticalAlign == Align::Begin    ? 0
               : verticalAlign == Align::Center ? (height_ - h) / 2
                                                : height_ - h;
    contentPos_ = {px, py};
    MarkChanged();
    // A component is placed through its own position and scale, while a picture gets the same
    // values through ContentTransform.
    if (component_) {
        component_->SetPosition(px, py);
        component_->SetScale(sx, sy);
    }
}

Affine GLoader::ContentTransform() const {
    // The scale is applied first and the offset second, so the offset is in the loader's units and
    // isn't scaled itself.
    return Affine::Translate(contentPos_.x, contentPos_.y) * Affine::Scale(contentScale_.x, contentScale_.y);
}

void GLoader::DrawContent(RenderContext& ctx, const Affine& global, float alpha) {
    // A loaded component leaves image_ empty and ends here, so the fill amount has no effect on
    // it.
    if (!image_ || fillAmount_ <= 0)
        return;
    Picture s = image_->picture();
    if (!s)
        return;
    const float noSlices[4] = {0, 0, 0, 0};
    // The picture is drawn at its unscaled size, as the scale is already in the transform. A
    // partial fill therefore covers a part of the content, not of the loader's box.
    DrawFilled(ctx, s, {static_cast<float>(image_->width()), static_cast<float>(image_->height())},
               global * ContentTransform(), contentSize_.x, contentSize_.y, fillMethod_, fillAmount_,
               noSlices, Tint(color_, alpha, ctx.grayed));
}

void GLoader::SetFillAmount(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    if (a != fillAmount_) {
        fillAmount_ = a;
        MarkChanged();
    }
}

GObject* GLoader::HitTest(const Affine& parentGlobal, Vec2 p) {
    if (!internalVisible() || !touchable_)
        return nullptr;
    // The component's children are asked first, so a button inside the loaded content gets its
    // touches. The loader's own area comes second.
    if (component_)
        if (GObject* hit = GComponent::HitTest(parentGlobal, p))
            return hit;
    return HitSelf(parentGlobal, p) ? this : nullptr;
}

void GLoader::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GObject::Setup(node, ctx);
    std::string f = node.attribute("fill").as_string("scale");
    fill = f == "none"            ? Fill::None
           : f == "scaleFree"     ? Fill::ScaleFree
           : f == "scaleNoBorder" ? Fill::ScaleNoBorder
                                  : Fill::Scale;
    // One lambda reads both axes, and unknown or missing words fall back to the default passed in,
    // here Center.
    auto al = [](std::string_view s, Align d) {
        return s == "left" || s == "top"        ? Align::Begin
               : s == "right" || s == "bottom"  ? Align::End
               : s == "center" || s == "middle" ? Align::Center
                                                : d;
    };
    align = al(node.attribute("align").as_string(), Align::Center);
    verticalAlign = al(node.attribute("vAlign").as_string(), Align::Center);
    if (auto a = node.attribute("color"))
        Color::Parse(a.as_string(), color_);
    if (auto a = node.attribute("fillMethod"))
        fillMethod_ = ParseFillMethod(a.as_string());
    if (auto a = node.attribute("fillAmount"))
        SetFillAmount(a.as_float(1));
    std::string url = node.attribute("url").as_string();
    // rfind with position 0 can match only at the start, so this is a prefix test. A bare item
    // name is looked up in the package being built.
    if (!url.empty() && url.rfind("ui://", 0) != 0 && ctx.pkg)
        url = UIPackage::GetItemURL(ctx.pkg->name(), url);
    // Comes last, so that the layout it triggers already sees the size, fill and alignment read
    // above.
    SetURL(url);
}

// ---- GLabel / GButton ----------------------------------------------------------------------------

void GLabel::ConstructExtension(const pugi::xml_node&, BuildContext&) {
    BindTitleAndIcon();
}

void GLabel::BindTitleAndIcon() {
    // Either child may be missing. The setters then do nothing and the getters answer with empty
    // values.
    titleObject_ = GetChild("title");
    iconObject_ = GetChild("icon");
}

std::string GLabel::text() const {
    return titleObject_ ? titleObject_->text() : std::string{};
}
void GLabel::SetText(const std::string& t) {
    if (titleObject_)
        titleObject_->SetText(t);
}
std::string GLabel::icon() const {
    return iconObject_ ? iconObject_->icon() : std::string{};
}
void GLabel::SetIcon(const std::string& url) {
    if (iconObject_)
        iconObject_->SetIcon(url);
}
GTextField* GLabel::GetTextField() const {
    if (!titleObject_)
        return nullptr;
    // The title may be a text field or another label with its own title, in which case the search
    // goes down a level. Other kinds of title have no text colour or size to reach.
    if (auto* t = titleObject_->As<GTextField>())
        return t;
    if (auto* l = titleObject_->As<GLabel>())
        return l->GetTextField();
    return nullptr;
}
Color GLabel::titleColor() const {
    auto* t = GetTextField();
    // Without a text field the answer is the default colour, opaque white.
    return t ? t->color() : Color{};
}
void GLabel::SetTitleColor(Color c) {
    if (auto* t = GetTextField())
        t->SetColor(c);
}
int GLabel::titleFontSize() const {
    auto* t = GetTextField();
    return t ? t->fontSize() : 0;
}
void GLabel::SetTitleFontSize(int size) {
    if (auto* t = GetTextField())
        t->SetFontSize(size);
}

void GLabel::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    // The attributes below override the component's authored content only where they are present.
    // An empty title attribute still counts as present and clears the text.
    GComponent::Setup(node, ctx);
    if (auto a = node.attribute("title"))
        SetText(a.as_string());
    if (auto a = node.attribute("icon")) {
        std::string url = a.as_string();
        if (!url.empty() && url.rfind("ui://", 0) != 0 && ctx.pkg)
            url = UIPackage::GetItemURL(ctx.pkg->name(), url);
        SetIcon(url);
    }
    if (auto a = node.attribute("titleColor")) {
        // Parsed into a local first, so bad text doesn't turn the title white.
        Color c;
        if (Color::Parse(a.as_string(), c))
            SetTitleColor(c);
    }
    if (auto a = node.attribute("titleFontSize"))
        SetTitleFontSize(a.as_int());
}

void GButton::ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) {
    GLabel::ConstructExtension(root, ctx);
    std::string m = root.attribute("mode").as_string("common");
    mode_ = m == "check" ? Mode::Check : m == "radio" ? Mode::Radio : Mode::Common;
    buttonController_ = GetController("button");
    opaque_ = true;
    // The listeners sit on the button itself, so the captured pointer is valid whenever they run.
    On(EventType::TouchBegin, [this](EventContext&) {
        if (!enabled_)
            return;
        down_ = true;
        SetState();
    });
    On(EventType::TouchEnd, [this](EventContext&) {
        // Cleared without asking enabled_, so a button disabled during a press doesn't keep its
        // pressed state.
        down_ = false;
        SetState();
    });
    On(EventType::Click, [this](EventContext& e) {
        // FireClick can bring a click here although a disabled button isn't touchable. It is
        // stopped so that it doesn't bubble on to the parents.
        if (!enabled_) {
            e.StopPropagation();
            return;
        }
        // A check button toggles, while a radio button can only be switched on by a click.
        // Switching the others off is the work of the list that holds them.
        if (mode_ == Mode::Check)
            SetSelected(!selected_);
        else if (mode_ == Mode::Radio && !selected_)
            SetSelected(true);
        // Runs in each mode and even when the selection didn't change, so clicking a selected
        // radio button brings its page back.
        if (relatedController && !relatedPage.empty())
            relatedController->SetSelectedPage(relatedPage);
    });
    SetState();
}

void GButton::SetSelected(bool s) {
    // Common buttons have no selection. Setting the current value again raises no event.
    if (mode_ == Mode::Common || s == selected_)
        return;
    selected_ = s;
    SetState();
    // Sent after flag and page are updated, so listeners see the new state. A change made by code
    // is reported like one made by a click.
    DispatchEvent(EventType::Changed);
}

// Enabling also makes the button touchable, whatever touchable_ was before.
void GButton::SetEnabled(bool e) {
    enabled_ = e;
    touchable_ = e; // a disabled button lets presses through instead of swallowing them
    SetState();
}

void GButton::SetState() {
    // A button without this controller still works; it just doesn't change its look.
    if (!buttonController_)
        return;
    // Selects the first page in the list that the controller has, so a button can be authored with
    // fewer pages. If none exists the current page stays.
    auto pick = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (buttonController_->HasPage(n)) {
                buttonController_->SetSelectedPage(n);
                return;
            }
    };
    // Disabled comes before the other states, so a selected button that is disabled shows the
    // disabled page.
    if (!enabled_)
        pick({"disabled", "up"});
    else if (selected_ || down_) {
        // A selected button shows "down" while it is pressed and goes back to "selected" on
        // release.
        if (selected_ && !down_)
            pick({"selected", "down"});
        else
            pick({"down"});
    } else
        pick({"up"});
}

void GButton::FireClick() {
    // A click from code starts at the button and bubbles to its parents like one from a touch,
    // with default input values.
    EventContext ctx;
    ctx.type = EventType::Click;
    ctx.initiator = this;
    BubbleEvent(ctx);
}

void GButton::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GLabel::Setup(node, ctx);
    if (auto a = node.attribute("selected")) {
        bool s = a.as_bool();
        if (mode_ != Mode::Common) {
            // The flag is set directly instead of through SetSelected, so building the interface
            // raises no Changed event.
            selected_ = s;
            SetState();
        }
    }
    if (auto a = node.attribute("enabled"))
        SetEnabled(a.as_bool(true));
    if (const char* c = node.attribute("relatedController").as_string(nullptr); c && ctx.owner) {
        // The controller is looked up in the component this button is placed in. An unknown name
        // gives nothing to switch, which the click listener checks for.
        relatedController = ctx.owner->GetController(c);
        relatedPage = node.attribute("relatedPage").as_string();
    }
}

// ---- GProgressBar --------------------------------------------------------------------------------

void GProgressBar::ConstructExtension(const pugi::xml_node& root, BuildContext&) {
    bar_ = GetChild("bar");
    barV_ = GetChild("bar_v");
    title_ = GetChild("title");
    // The authored size counts as the full bar and has to be measured before the first Refresh,
    // which shrinks the bar.
    if (bar_)
        barMax_ = bar_->width();
    if (barV_)
        barVMax_ = barV_->height();
    std::string tt = root.attribute("titleType").as_string("percent");
    titleType = tt == "valueAndMax" ? TitleType::ValueAndMax
                : tt == "value"     ? TitleType::Value
                : tt == "max"       ? TitleType::Max
                                    : TitleType::Percent;
    // Values from the component's root, with defaults; Setup then overrides those its own node
    // names.
    min_ = root.attribute("min").as_float(0);
    max_ = root.attribute("max").as_float(100);
    value_ = root.attribute("value").as_float(50);
    Refresh();
}

void GProgressBar::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GComponent::Setup(node, ctx);
    if (auto a = node.attribute("min"))
        min_ = a.as_float();
    if (auto a = node.attribute("max"))
        max_ = a.as_float();
    if (auto a = node.attribute("value"))
        value_ = a.as_float();
    Refresh();
}

GTweener& GProgressBar::TweenValue(float target, float duration) {
    // Stops an earlier progress tween first, so two of them don't write the value in turn. The new
    // one starts from the value the bar holds at that moment.
    GTween::Kill(this, false, TweenProp::Progress);
    return GTween::To(value_, target, duration)
        .SetTarget(this, TweenProp::Progress)
        .SetEase(EaseType::Linear);
}

void GProgressBar::Refresh() {
    float range = max_ - min_;
    // An empty or reversed range gives 0 instead of a division by zero. A value of 50 between 0
    // and 200 gives 0.25.
    float ratio = range > 0 ? std::clamp((value_ - min_) / range, 0.0f, 1.0f) : 0.0f;
    if (title_) {
        char buf[64];
        switch (titleType) {
        case TitleType::Percent:
            // Rounded down, so 99.5 still shows 99%. The small addition lets a product like
            // 28.99999 count as 29.
            std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::floor(ratio * 100 + 1e-4f)));
            break;
        case TitleType::ValueAndMax:
            // These texts use the raw value without its fraction: 120 of 100 prints "120/100"
            // beside a full bar.
            std::snprintf(buf, sizeof buf, "%d/%d", static_cast<int>(value_), static_cast<int>(max_));
            break;
        case TitleType::Value:
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value_));
            break;
        case TitleType::Max:
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(max_));
            break;
        }
        title_->SetText(buf);
    }
    auto applyBar = [&](GObject* bar, bool horizontal, float full) {
        if (!bar)
            return;
        // A bar picture with a fill method is uncovered instead of resized, which keeps its
        // proportions. Other bars are scaled from the full size: 200 at 0.25 becomes 50.
        if (auto* img = bar->As<GImage>(); img && img->fillMethod() != FillMethod::None) {
            img->SetFillAmount(ratio);
            return;
        }
        if (horizontal)
            bar->SetWidth(full * ratio);
        else
            bar->SetHeight(full * ratio);
    };
    applyBar(bar_, true, barMax_);
    applyBar(barV_, false, barVMax_);
}

// ---- GComboBox -----------------------------------------------------------------------------------

GComboBox::~GComboBox() {
    // The popup sits under another parent while it is open and may be gone before the combo box,
    // so dropdownAlive_ is asked before the pointer is used. It is detached first so that no
    // parent keeps a pointer to it.
    if (dropdown_ && dropdownAlive_.get()) {
        if (dropdown_->parent())
            dropdown_->RemoveFromParent();
        delete dropdown_;
    }
}

void GComboBox::ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) {
    titleObject_ = GetChild("title");
    iconObject_ = GetChild("icon");
    opaque_ = true;
    dropdownUrl = root.attribute("dropdown").as_string();
    if (!dropdownUrl.empty() && dropdownUrl.rfind("ui://", 0) != 0 && ctx.pkg)
        dropdownUrl = UIPackage::GetItemURL(ctx.pkg->name(), dropdownUrl);
    visibleItemCount = root.attribute("visibleItemCount").as_int(6);
    On(EventType::Click, [this](EventContext&) {
        // The popup counts as open while it has a parent, so no separate flag is needed.
        if (dropdown_ && dropdown_->parent())
            HideDropdown();
        else
            ShowDropdown();
    });
}

void GComboBox::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GComponent::Setup(node, ctx);
    // The three vectors run in parallel by index, so an item without an icon still adds an empty
    // entry.
    items.clear();
    icons.clear();
    values.clear();
    for (auto it : node.children("item")) {
        items.push_back(it.attribute("title").as_string());
        std::string icon = it.attribute("icon").as_string();
        if (!icon.empty() && icon.rfind("ui://", 0) != 0 && ctx.pkg)
            icon = UIPackage::GetItemURL(ctx.pkg->name(), icon);
        icons.push_back(icon);
        // An item without a value uses its title.
        values.push_back(it.attribute("value").as_string(items.back().c_str()));
    }
    // With no items the authored title stays; selecting would overwrite it.
    if (!items.empty())
        SetSelectedIndex(node.attribute("selected").as_int(0));
}

void GComboBox::SetSelectedIndex(int i) {
    // -1 is allowed and clears title and icon. Other indexes outside the list are ignored and keep
    // the old selection.
    if (i < -1 || i >= static_cast<int>(items.size()))
        return;
    // No Changed event is raised here; the popup's click listener does that itself.
    selected_ = i;
    Refresh();
}

std::string GComboBox::value() const {
    // Checked against values and not items, so vectors of different length don't lead to a read
    // past the end.
    return selected_ >= 0 && selected_ < static_cast<int>(values.size())
               ? values[static_cast<size_t>(selected_)]
               : std::string{};
}

std::string GComboBox::text() const {
    return titleObject_ ? titleObject_->text() : std::string{};
}
void GComboBox::SetText(const std::string& t) {
    if (titleObject_)
        titleObject_->SetText(t);
}

void GComboBox::Refresh() {
    bool valid = selected_ >= 0 && selected_ < static_cast<int>(items.size());
    if (titleObject_)
        titleObject_->SetText(valid ? items[static_cast<size_t>(selected_)] : std::string{});
    if (iconObject_)
        iconObject_->SetIcon(valid && selected_ < static_cast<int>(icons.size())
                                 ? icons[static_cast<size_t>(selected_)]
                                 : std::string{});
}

GList* GComboBox::dropdownList() const {
    if (!dropdown_)
        return nullptr;
    // The popup may be a list itself or a component with a child list named "list".
    if (auto* l = dropdown_->As<GList>())
        return l;
    return dropdown_->GetChildAs<GList>("list");
}

void GComboBox::ShowDropdown() {
    // Without a root there is nowhere to show the popup.
    GRoot* r = root();
    if (!r)
        return;
    // Built on the first opening and kept for later ones.
    if (!dropdown_) {
        if (!dropdownUrl.empty()) {
            GObject* o = UIPackage::CreateObjectFromURL(dropdownUrl);
            dropdown_ = o ? o->As<GComponent>() : nullptr;
            if (!dropdown_)
                delete o;
        }
        // A plain list steps in when there is no popup resource, it can't be created or it
        // contains no list. From here on dropdownList() has something to return.
        if (!dropdown_ || !dropdownList()) {
            delete dropdown_;
            auto* list = new GList();
            list->SetOpaque(true);
            dropdown_ = list;
        }
        dropdownAlive_ = ObjRef(dropdown_);
    }
    GList* list = dropdownList();
    // Rows are refilled on each opening, so changes to items made in between show up. The old rows
    // go to the pool and are used again.
    list->RemoveChildrenToPool();
    if (list->defaultItem.empty())
        list->defaultItem = rowUrl;
    float rowH = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        GObject* row = list->defaultItem.empty() ? nullptr : list->AddItemFromPool();
        // Picks up plain rows built on an earlier opening, which went into the pool without a
        // resource of their own. Looking here first avoids the warning GetFromPool logs when it
        // has nothing to offer.
        if (!row && list->defaultItem.empty() && !list->pool_[""].empty()) {
            row = list->pool_[""].back();
            list->pool_[""].pop_back();
            list->AddChild(row);
            list->Wire(row);
        }
        if (!row) {
            // Plain rows: a picture and a title on a light background.
            auto* label = new GButton();
            // With the smallest row, 200 by 60, the icon is 48 square at (8, 6) and the title
            // starts at (64, 12) with font size 27.
            label->SetSize(std::max(width_, 200.0f), std::max(height_, 60.0f));
            label->SetOpaque(true);
            auto* bg = new GGraph();
            bg->DrawRect(label->width(), label->height(), {250, 250, 250, 255});
            label->AddChild(bg);
            auto* icon = new GLoader();
            icon->SetName("icon");
            icon->SetSize(label->height() - 12, label->height() - 12);
            icon->SetPosition(8, 6);
            label->AddChild(icon);
            auto* title = new GTextField();
            title->SetName("title");
            title->SetFontSize(static_cast<int>(label->height() * 0.45f));
            title->SetPosition(label->height() + 4, label->height() * 0.2f);
            label->AddChild(title);
            // A button made in code doesn't go through ConstructExtension, so its children are
            // bound by hand, after both were added. Without this the SetText and SetIcon calls
            // below would have no effect.
            label->BindTitleAndIcon();
            list->AddChild(label);
            list->Wire(label);
            row = label;
        }
        // Set for each row, since one from the pool still carries its previous text and icon.
        row->SetText(items[i]);
        row->SetIcon(i < icons.size() ? icons[i] : std::string{});
        // The row carries its item index in the user data pointer; the click listener below reads
        // it back.
        row->SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        rowH = row->height();
    }
    list->layout = GList::Layout::SingleColumn;
    list->ArrangeItems();
    // The popup is sized here only when it is the list itself; a component around a list keeps its
    // authored size. Ten rows of 60 without a gap and six visible give a height of 360.
    if (list == dropdown_) {
        float h =
            std::min(static_cast<float>(items.size()), static_cast<float>(std::max(1, visibleItemCount))) *
            (rowH + list->lineGap);
        list->SetSize(std::max(width_, list->numChildren() ? list->GetChildAt(0)->width() : width_), h);
        list->SetClipping(true);
        list->scrollable = static_cast<int>(items.size()) > visibleItemCount;
    }
    // The list outlives one opening, so the previous listener is removed first; otherwise each
    // opening would add another and one click would be handled several times.
    list->Off(EventType::ClickItem);
    list->On(EventType::ClickItem, [this](EventContext& e) {
        int index = e.data ? static_cast<int>(reinterpret_cast<intptr_t>(e.data->userData())) : -1;
        // Closed before the selection changes, so listeners of Changed run with the popup already
        // hidden.
        HideDropdown();
        // Picking the current item just closes the popup.
        if (index >= 0 && index != selected_) {
            SetSelectedIndex(index);
            DispatchEvent(EventType::Changed);
        }
    });
    r->ShowPopup(dropdown_, this, true);
}

void GComboBox::HideDropdown() {
    // Does nothing when the popup was not built or isn't open.
    if (dropdown_ && dropdown_->parent())
        if (GRoot* r = dropdown_->root())
            r->HidePopup(dropdown_);
}

// ---- GList ---------------------------------------------------------------------------------------

GList::~GList() {
    // Pooled objects were taken out of the list's children, so the list deletes them itself.
    for (auto& [url, objs] : pool_)
        for (GObject* o : objs)
            delete o;
}

GObject* GList::GetFromPool(const std::string& url) {
    // An empty URL means the default item. The same key is used for the pool and for creating a
    // new object.
    std::string key = url.empty() ? defaultItem : url;
    auto& bucket = pool_[key];
    if (!bucket.empty()) {
        // The object returned last is reused first, and it leaves the bucket so it can't be handed
        // out twice.
        GObject* o = bucket.back();
        bucket.pop_back();
        return o;
    }
    if (key.empty()) {
        Kestro::LogUtil::LogWarningFormat("@GList {0} has no item resource", name_);
        return nullptr;
    }
    GObject* o = UIPackage::CreateObjectFromURL(key);
    return o;
}

void GList::ReturnToPool(GObject* obj) {
    if (!obj)
        return;
    std::string key;
    // The key is the resource the object was made from, so a later request for that URL finds it.
    // Objects without one go under the default item.
    if (auto* c = obj->As<GComponent>())
        key = c->resourceURL();
    if (key.empty())
        key = defaultItem;
    // Tweens are stopped before the resets, or they would go on changing the stored object.
    GTween::Kill(obj);
    // Scale, alpha and rotation are restored. Text, icon, selection and user data stay, so whoever
    // takes the object out must set what it needs.
    obj->SetScale(1, 1);
    obj->SetAlpha(1);
    obj->SetRotation(0);
    pool_[key].push_back(obj);
}

void GList::Wire(GObject* item) {
    // An item has at most one list listener; wiring it again replaces the old one instead of
    // sending ClickItem twice.
    Unwire(item);
    clickHandles_[item] = item->On(EventType::Click, [this, item](EventContext& e) {
        // Makes the list a radio group: the clicked button selects itself, and the list clears the
        // other buttons.
        if (auto* b = item->As<GButton>(); b && b->mode() == GButton::Mode::Radio)
            for (GObject* other : children_)
                if (other != item)
                    if (auto* ob = other->As<GButton>())
                        ob->SetSelected(false);
        // Listeners get a new event with the item as data and the position of the original touch.
        EventContext ctx;
        ctx.type = EventType::ClickItem;
        ctx.data = item;
        ctx.input = e.input;
        DispatchEvent(ctx);
    });
}

void GList::Unwire(GObject* item) {
    auto it = clickHandles_.find(item);
    if (it == clickHandles_.end())
        return;
    item->Off(it->second);
    clickHandles_.erase(it);
}

GObject* GList::AddItemFromPool(const std::string& url) {
    GObject* o = GetFromPool(url);
    // SetNumItems relies on this null to stop adding.
    if (!o)
        return nullptr;
    AddChild(o);
    Wire(o);
    dirty_ = true;
    ArrangeItems();
    return o;
}

void GList::RemoveChildToPool(GObject* child) {
    // An object that isn't a child of this list is ignored and so can't end up in its pool.
    if (GetChildIndex(child) < 0)
        return;
    // Detached and unwired before it is stored, so a pooled object has no parent and no listener
    // of this list. Arranging last closes the gap.
    RemoveChild(child);
    Unwire(child);
    ReturnToPool(child);
    ArrangeItems();
}

void GList::RemoveChildToPoolAt(int index) {
    RemoveChildToPool(GetChildAt(index));
}

void GList::RemoveChildrenToPool() {
    while (numChildren() > 0) {
        // Taken from the end, with a single arrangement after the loop instead of one for each
        // item.
        GObject* c = RemoveChildAt(numChildren() - 1);
        Unwire(c);
        ReturnToPool(c);
    }
    // The scroll position goes back to the start, since it belonged to the removed content.
    SetContentOffset({});
    ArrangeItems();
}

int GList::poolSize() const {
    int n = 0;
    for (auto& [k, v] : pool_)
        n += static_cast<int>(v.size());
    return n;
}

void GList::SetNumItems(int n) {
    n = std::max(0, n);
    while (numChildren() > n)
        RemoveChildToPoolAt(numChildren() - 1);
    // Stops when no item can be created, as the count would otherwise stay below n and the loop
    // would not end.
    while (numChildren() < n)
        if (!AddItemFromPool())
            break;
    // Called for kept items as well as new ones, because both may show old data.
    if (itemRenderer)
        for (int i = 0; i < numChildren(); ++i)
            itemRenderer(i, GetChildAt(i));
    // The renderer may have changed sizes or visibility, so the positions are worked out again.
    ArrangeItems();
}

int GList::selectedIndex() const {
    // The index counts all children, including those that aren't buttons, so it fits GetChildAt.
    for (int i = 0; i < numChildren(); ++i)
        if (auto* b = children_[static_cast<size_t>(i)]->As<GButton>(); b && b->selected())
            return i;
    return -1;
}

void GList::SetSelectedIndex(int index) {
    // -1 or another index outside the list clears the selection. Buttons of the common mode ignore
    // the call.
    for (int i = 0; i < numChildren(); ++i)
        if (auto* b = children_[static_cast<size_t>(i)]->As<GButton>())
            b->SetSelected(i == index);
}

void GList::ArrangeItems() {
    float x = 0, y = 0, lineH = 0, maxW = 0, maxH = 0;
    int count = 0;
    for (GObject* c : children_) {
        // Hidden items take no room and leave no gap.
        if (!c->internalVisible())
            continue;
        float w = c->width() * c->scaleX(), h = c->height() * c->scaleY();
        switch (layout) {
        case Layout::SingleColumn:
            // When the pivot is the anchor, the position means the pivot point and is moved so the
            // item's edge still meets the line: a width of 100 with pivot 0.5 gets x 50.
            c->SetPosition(c->pivotAsAnchor() ? c->pivot().x * w : 0,
                           y + (c->pivotAsAnchor() ? c->pivot().y * h : 0));
            y += h + lineGap;
            maxW = std::max(maxW, w);
            // The gap after the last item doesn't count: two rows of 40 with a gap of 10 move y to
            // 100 but measure 90.
            maxH = y - lineGap;
            break;
        case Layout::SingleRow:
            c->SetPosition(x + (c->pivotAsAnchor() ? c->pivot().x * w : 0),
                           c->pivotAsAnchor() ? c->pivot().y * h : 0);
            x += w + columnGap;
            maxW = x - columnGap;
            maxH = std::max(maxH, h);
            break;
        case Layout::FlowHorizontal:
            // Starts a new line when the item doesn't fit, with half a unit of tolerance for
            // rounding. In a width of 300, three items of 100 without a gap share a line and the
            // fourth wraps. The count keeps a first item that is too wide from moving down.
            if (count > 0 && x + w > width_ + 0.5f) {
                x = 0;
                y += lineH + lineGap;
                lineH = 0;
            }
            c->SetPosition(x, y);
            x += w + columnGap;
            lineH = std::max(lineH, h);
            maxW = std::max(maxW, x - columnGap);
            maxH = y + lineH;
            break;
        }
        ++count;
    }
    // With no visible items the measured size is 0, so an automatically sized list collapses.
    if (autoResizeWidth)
        SetWidth(maxW);
    if (autoResizeHeight)
        SetHeight(maxH);
    dirty_ = false;
}

void GList::ResizeToFit(int itemCount) {
    float w = 0, h = 0;
    // A negative count means all items, and a larger one is limited to those that exist.
    int n = itemCount < 0 ? numChildren() : std::min(itemCount, numChildren());
    for (int i = 0; i < n; ++i) {
        GObject* c = children_[static_cast<size_t>(i)];
        if (layout == Layout::SingleRow) {
            w += c->width() + (i > 0 ? columnGap : 0);
            h = std::max(h, c->height());
        } else {
            // Layouts other than the single row are measured as one column: three items of 40 with
            // a gap of 5 give 130. Unlike ArrangeItems this uses unscaled sizes and counts hidden
            // items.
            h += c->height() + (i > 0 ? lineGap : 0);
            w = std::max(w, c->width());
        }
    }
    SetSize(w, h);
}

void GList::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GComponent::Setup(node, ctx);
    std::string l = node.attribute("layout").as_string("column");
    // Missing or unknown names give a single column.
    layout = l == "row" ? Layout::SingleRow : l == "flow" ? Layout::FlowHorizontal : Layout::SingleColumn;
    columnGap = node.attribute("columnGap").as_float(0);
    lineGap = node.attribute("lineGap").as_float(0);
    std::string item = node.attribute("item").as_string();
    if (!item.empty() && item.rfind("ui://", 0) != 0 && ctx.pkg)
        item = UIPackage::GetItemURL(ctx.pkg->name(), item);
    // Has to be set before the items below are created, since an entry without a URL uses it.
    defaultItem = item;
    std::string ar = node.attribute("autoResize").as_string();
    autoResizeWidth = ar == "width" || ar == "both";
    autoResizeHeight = ar == "height" || ar == "both";
    std::string overflow = node.attribute("overflow").as_string("visible");
    // Both words clip the content, but only "scroll" lets it be dragged.
    clipping_ = overflow == "hidden" || overflow == "scroll";
    scrollable = overflow == "scroll";
    opaque_ = scrollable || node.attribute("opaque").as_bool(false);
    for (auto it : node.children("li")) {
        std::string url = it.attribute("url").as_string();
        if (!url.empty() && url.rfind("ui://", 0) != 0 && ctx.pkg)
            url = UIPackage::GetItemURL(ctx.pkg->name(), url);
        GObject* o = AddItemFromPool(url);
        // An entry that can't be created is skipped and the rest still load.
        if (!o)
            continue;
        if (auto a = it.attribute("title"))
            o->SetText(a.as_string());
        if (auto a = it.attribute("icon")) {
            std::string icon = a.as_string();
            if (!icon.empty() && icon.rfind("ui://", 0) != 0 && ctx.pkg)
                icon = UIPackage::GetItemURL(ctx.pkg->name(), icon);
            o->SetIcon(icon);
        }
        if (auto a = it.attribute("name"))
            o->SetName(a.as_string());
    }
    if (scrollable) {
        // Drags inside the list scroll its content, within its bounds.
        On(EventType::TouchMove, [this](EventContext& e) {
            // Both points are converted to local coordinates, so the content follows the finger
            // even when the list is scaled.
            Vec2 cur = GlobalToLocal(e.input.position);
            Vec2 prev = GlobalToLocal(e.input.position - e.input.delta);
            float contentH = 0, contentW = 0;
            for (GObject* c : children_) {
                // The extent is measured at each move, so items added or resized since the last
                // one are included.
                contentH = std::max(contentH, c->y() + c->height());
                contentW = std::max(contentW, c->x() + c->width());
            }
            // The offset runs from 0 at the start down to a negative limit: content 500 high in a
            // list of 300 moves between -200 and 0. Content that fits gets a limit of 0 and stays
            // put.
            Vec2 off = contentOffset_;
            if (layout == Layout::SingleRow)
                off.x = std::clamp(off.x + cur.x - prev.x, std::min(0.0f, width_ - contentW), 0.0f);
            else
                off.y = std::clamp(off.y + cur.y - prev.y, std::min(0.0f, height_ - contentH), 0.0f);
            SetContentOffset(off);
        });
    }
    // Titles and icons set above may have changed item sizes, and a list without entries still
    // needs its automatic size applied.
    ArrangeItems();
}

} // namespace kb::ui
