/*
 * Keeps a list of named pages with one selected, and turns page changes into property changes on
 * objects. Select records the old and new page, has the parent component apply the controller,
 * then calls the listeners. A gear ties an owner object to a controller: Setup reads its per-page
 * values from a layout node, and Apply puts the current value on the owner, at once or, for some
 * properties, by a tween. Pages that a node names must exist before Setup runs.
 */
#include "platform/ui/Controller.h"

#include <cstdlib>

#include <pugixml.hpp>

#include "platform/ui/GComponent.h"
#include "util/LogUtil.h"

namespace kb::ui {

int Controller::AddPage(const std::string& name) {
    pages_.push_back(name);
    // The first page becomes the selection without any listener being called.
    if (selected_ < 0)
        selected_ = 0;
    return pageCount() - 1;
}

void Controller::ClearPages() {
    pages_.clear();
    selected_ = previous_ = -1;
}

const std::string& Controller::GetPageName(int index) const {
    static const std::string empty;
    return index >= 0 && index < pageCount() ? pages_[static_cast<size_t>(index)] : empty;
}

int Controller::GetPageIndex(std::string_view name) const {
    for (int i = 0; i < pageCount(); ++i)
        if (pages_[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

const std::string& Controller::selectedPage() const {
    return GetPageName(selected_);
}

void Controller::SetSelectedIndex(int index) {
    Select(index, true);
}
void Controller::SetSelectedIndexSilently(int index) {
    Select(index, false);
}

void Controller::SetSelectedPage(std::string_view name) {
    int i = GetPageIndex(name);
    if (i < 0) {
        Kestro::LogUtil::LogWarningFormat("@Controller {0} has no page {1}", name_, name);
        return;
    }
    Select(i, true);
}

void Controller::Select(int index, bool notify) {
    if (index < 0 || index >= pageCount()) {
        Kestro::LogUtil::LogWarningFormat("@Controller {0} has no page index {1}", name_, index);
        return;
    }
    // Choosing the selected page again does nothing: no listener runs and the gears are not
    // applied again.
    if (index == selected_)
        return;
    previous_ = selected_;
    selected_ = index;
    if (parent_) {
        parent_->MarkChanged();
        parent_->ApplyController(this);
    }
    if (!notify)
        return;
    CallbackScope scope;
    // Listeners run from a copy, because one of them may call OnChanged or OffChanged and change
    // listeners_ during the loop. One removed that way still runs in this round; one added waits
    // for the next change.
    std::vector<ChangedFn> fns;
    for (auto& l : listeners_)
        fns.push_back(l.fn);
    for (auto& fn : fns)
        fn(*this);
}

int Controller::OnChanged(ChangedFn fn) {
    listeners_.push_back({nextHandle_, std::move(fn)});
    return nextHandle_++;
}

void Controller::OffChanged(int handle) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.handle == handle; });
}

// ---- gears ---------------------------------------------------------------------------------------

void Gear::SetController(Controller* c) {
    controller_ = c;
}

static std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    if (s.empty())
        return out;
    // Empty parts are kept so that positions stay in step: "a,,b" gives three parts and "a," gives
    // two. The parts are views into the caller's text and must not outlive it.
    while (true) {
        size_t p = s.find(sep);
        out.push_back(s.substr(0, p));
        if (p == std::string_view::npos)
            break;
        s = s.substr(p + 1);
    }
    return out;
}

static std::vector<float> Floats(std::string_view s) {
    std::vector<float> out;
    for (auto part : Split(s, ','))
        out.push_back(std::strtof(std::string(part).c_str(), nullptr));
    return out;
}

void Gear::Setup(const pugi::xml_node& node, GComponent& parent) {
    std::string cname = node.attribute("controller").as_string();
    controller_ = parent.GetController(cname);
    if (!controller_) {
        Kestro::LogUtil::LogWarningFormat("@Gear of {0}: no controller {1} in {2}", owner_->name(), cname,
                                          parent.name());
        return;
    }
    // Defaults come before the page values, because GearLook fills the blank fields of a page from
    // defaultValue. The owner's present state is taken first, and a default given in the node then
    // replaces it.
    CaptureDefault();
    if (auto d = node.attribute("default"))
        SetDefault(d.as_string());
    auto pages = Split(node.attribute("pages").as_string(), ',');
    auto values = Split(node.attribute("values").as_string(), '|');
    for (size_t i = 0; i < pages.size(); ++i) {
        // A name is tried first; failing that, a part that is entirely a whole number is the index
        // itself. With no pages of those names, "2" means index 2, while "2x" is logged and
        // skipped.
        int page = controller_->GetPageIndex(pages[i]);
        if (page < 0) {
            char* end = nullptr;
            std::string p(pages[i]);
            long v = std::strtol(p.c_str(), &end, 10);
            if (end != p.c_str() && *end == 0)
                page = static_cast<int>(v);
        }
        if (page < 0) {
            Kestro::LogUtil::LogWarningFormat("@Gear of {0}: controller {1} has no page {2}", owner_->name(),
                                              cname, pages[i]);
            continue;
        }
        // Values pair with pages by position. A page beyond the last value passes empty text,
        // which the position and size gears ignore and the look gear takes as its defaults.
        AddValue(page, i < values.size() ? values[i] : std::string_view{});
    }
    tween = node.attribute("tween").as_bool(false);
    tweenDuration = node.attribute("duration").as_float(0.3f);
    if (auto e = node.attribute("ease"))
        tweenEase = ParseEase(e.as_string());
}

bool GearDisplay::Connected() const {
    // Without a controller the gear hides nothing; with one, only the listed pages count, so an
    // empty list is never connected.
    if (!controller_)
        return true;
    int p = controller_->selectedIndex();
    for (int v : pages)
        if (v == p)
            return true;
    return false;
}

void GearDisplay::Apply() {} // read through GObject::internalVisible

void GearXY::CaptureDefault() {
    defaultValue = {owner_->x(), owner_->y()};
}
void GearXY::AddValue(int page, std::string_view text) {
    auto f = Floats(text);
    if (f.size() >= 2)
        values[page] = {f[0], f[1]};
}
void GearXY::SetDefault(std::string_view text) {
    auto f = Floats(text);
    if (f.size() >= 2)
        defaultValue = {f[0], f[1]};
}
void GearXY::Apply() {
    const XYValue& v = Current();
    // The values are authored for the authored layout; relations may have moved the object since.
    Vec2 shift = owner_->relationShift();
    // A move still running would overwrite the new position, so it is stopped first. With a value
    // of 100,50 and a shift of 20,0 the owner ends at 120,50.
    GTween::Kill(owner_, false, TweenProp::XY);
    if (tween && owner_->onStage())
        owner_->TweenMove({v.x + shift.x, v.y + shift.y}, tweenDuration).SetEase(tweenEase);
    else
        owner_->SetPosition(v.x + shift.x, v.y + shift.y);
}

void GearSize::CaptureDefault() {
    defaultValue = {owner_->width(), owner_->height(), owner_->scaleX(), owner_->scaleY()};
}
void GearSize::AddValue(int page, std::string_view text) {
    auto f = Floats(text);
    // Scale needs both extra numbers: "200,80" and "200,80,2" give a scale of 1, "200,80,2,2"
    // gives 2.
    if (f.size() >= 2)
        values[page] = {f[0], f[1], f.size() >= 4 ? f[2] : 1.0f, f.size() >= 4 ? f[3] : 1.0f};
}
void GearSize::SetDefault(std::string_view text) {
    auto f = Floats(text);
    if (f.size() >= 2)
        defaultValue = {f[0], f[1], f.size() >= 4 ? f[2] : 1.0f, f.size() >= 4 ? f[3] : 1.0f};
}
void GearSize::Apply() {
    const SizeValue& v = Current();
    GTween::Kill(owner_, false, TweenProp::Size);
    if (tween && owner_->onStage())
        owner_->TweenResize({v.w, v.h}, tweenDuration).SetEase(tweenEase);
    else
        owner_->SetSize(v.w, v.h);
    owner_->SetScale(v.sx, v.sy);
}

// "alpha,rotation,grayed,touchable"
static LookValue ParseLook(std::string_view text, LookValue base) {
    // Blank or absent fields keep the base: "0.5,,1" on alpha 1, rotation 90, not grayed,
    // touchable gives alpha 0.5, rotation 90, grayed, touchable. A flag given as anything but "1"
    // or "true" is off.
    auto parts = Split(text, ',');
    if (parts.size() > 0 && !parts[0].empty())
        base.alpha = std::strtof(std::string(parts[0]).c_str(), nullptr);
    if (parts.size() > 1 && !parts[1].empty())
        base.rotation = std::strtof(std::string(parts[1]).c_str(), nullptr);
    if (parts.size() > 2 && !parts[2].empty())
        base.grayed = parts[2] == "1" || parts[2] == "true";
    if (parts.size() > 3 && !parts[3].empty())
        base.touchable = parts[3] == "1" || parts[3] == "true";
    return base;
}
void GearLook::CaptureDefault() {
    defaultValue = {owner_->alpha(), owner_->rotation(), owner_->grayed(), owner_->touchable()};
}
void GearLook::AddValue(int page, std::string_view text) {
    values[page] = ParseLook(text, defaultValue);
}
void GearLook::SetDefault(std::string_view text) {
    defaultValue = ParseLook(text, defaultValue);
}
void GearLook::Apply() {
    const LookValue& v = Current();
    GTween::Kill(owner_, false, TweenProp::Alpha);
    if (tween && owner_->onStage())
        owner_->TweenFade(v.alpha, tweenDuration).SetEase(tweenEase);
    else
        owner_->SetAlpha(v.alpha);
    // These change at once even when the fade is animated, so an owner fading out can stop taking
    // touches straight away.
    owner_->SetRotation(v.rotation);
    owner_->SetGrayed(v.grayed);
    owner_->SetTouchable(v.touchable);
}

void GearText::CaptureDefault() {
    defaultValue = owner_->text();
}
void GearText::Apply() {
    owner_->SetText(Current());
}
void GearIcon::CaptureDefault() {
    defaultValue = owner_->icon();
}
void GearIcon::Apply() {
    owner_->SetIcon(Current());
}

void GearColor::CaptureDefault() {
    defaultValue = owner_->color();
}
void GearColor::AddValue(int page, std::string_view text) {
    Color c;
    // Text that does not parse leaves the page without an entry instead of storing a colour nobody
    // gave.
    if (Color::Parse(text, c))
        values[page] = c;
}
void GearColor::SetDefault(std::string_view text) {
    Color::Parse(text, defaultValue);
}
void GearColor::Apply() {
    owner_->SetColor(Current());
}

} // namespace kb::ui
