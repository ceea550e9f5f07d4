/*
 * Runs the common life of a window: it prepares the content on init, switches ads on show and
 * hide, and undoes its registrations on dispose. OnInit walks the content tree and sends its texts
 * through SetText, which remembers the fields whose text came from a key. A language change goes
 * over that memory and builds the texts again. Closing goes through WindowManager by uuid, and
 * message listeners are kept in msgDictionary so that they can be taken off the bus.
 */
#include "shell/BaseWindow.h"

#include <algorithm>
#include <cctype>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/platform/AdService.h"
#include "defs/platform/Links.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "rules/lang/LangProxy.h"
#include "shell/EffectTools.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"
#include "util/StringUtils.h"

namespace kb {

using Kestro::LogUtil;

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // of UTF-8 text can be where char is signed.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position, so the loop below would never end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not expanded again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

void OnModalLayerClick() {
    ui::GRoot* r = ui::GRoot::inst();
    if (!r)
        return;
    auto* top = dynamic_cast<WindowExtend*>(r->GetTopWindow());
    // The click acts on the top window alone, and just when it is modal and allows this. Without a
    // uuid the manager has nothing to find it by.
    if (top && top->modal && top->closeWhenClickModal && !top->uuid().empty())
        Kestro::app().Get<WindowManager>().Close(top->uuid(), top->onlyHideWhenClose);
}
} // namespace

BaseWindowCore::BaseWindowCore() = default;

BaseWindowCore::~BaseWindowCore() {
    // Covers a window destroyed without Dispose; after Dispose the dictionary is empty and this
    // does nothing.
    RemoveAllListeners();
}

const std::map<std::string, std::string>& BaseWindowCore::SpecialFlags() {
    static const std::map<std::string, std::string> flags{
        {"<orangead>", "<img src =ui://Home/coinShop_video %size%>"},
    };
    return flags;
}

// ---- messages ---------------------------------------------------------------------------------------

void BaseWindowCore::AddMessageListener(MsgType msgType, Kestro::MsgListener listener) {
    auto& list = msgDictionary[msgType];
    // A listener equal to one already kept is ignored, so repeated registration does not put it on
    // the bus twice.
    if (std::find(list.begin(), list.end(), listener) != list.end())
        return;
    // The dictionary takes a copy first, because the next line moves the listener away.
    // RemoveAllListeners hands that copy to the bus to remove it.
    list.push_back(listener);
    Kestro::Message::Add(std::move(listener));
}

size_t BaseWindowCore::messageListenerCount() const {
    size_t n = 0;
    for (auto& [type, list] : msgDictionary)
        n += list.size();
    return n;
}

void BaseWindowCore::RemoveAllListeners() {
    for (auto& [type, list] : msgDictionary)
        for (auto& l : list)
            Kestro::Message::Remove(l);
    msgDictionary.clear();
}

void BaseWindowCore::Dispose() {
    // Makes a second Dispose harmless.
    if (isDisposed())
        return;
    RemoveAllListeners();
    txtComDic.clear();
    WindowExtend::Dispose();
}

// ---- texts ------------------------------------------------------------------------------------------

int BaseWindowCore::FontSizeOf(const ui::GObject* field) {
    if (!field)
        return -1;
    if (auto* label = field->As<ui::GLabel>())
        return label->titleFontSize();
    if (auto* tf = field->As<ui::GTextField>())
        return tf->fontSize();
    return -1;
}

// `text` is split at "|". One part: the whole text is the key. Several parts: each part found in
// SpecialFlags contributes its replacement, every other part contributes "%part%" and becomes the key
// (the last one wins; when every part is special the key is the whole text). "%size%" becomes
// "width='N' height='N'" with the field's font size. The key's text (its localised text when it is a
// text key, else the key itself) then replaces "%key%".
BaseWindowCore::TextResult BaseWindowCore::BuildText(const std::string& text, int fontSize) {
    TextResult r;
    std::string format;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar = text.find('|');; bar = text.find('|', start)) {
        // The part after the last bar is taken too, so "GET|" yields "GET" and an empty part,
        // which adds nothing to the format.
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    if (parts.size() == 1) {
        r.key = text;
        format = "%" + text + "%";
    } else {
        const auto& flags = SpecialFlags();
        for (const auto& p : parts) {
            if (auto it = flags.find(p); it != flags.end()) {
                format += it->second;
            } else if (!p.empty()) {
                format += "%" + p + "%";
                r.key = p;
            }
        }
        if (r.key.empty())
            r.key = text;
    }
    std::string size = fontSize >= 0 ? std::to_string(fontSize) : std::string();
    // Done before the key's text goes in, so a "%size%" inside a localised text stays as it is.
    ReplaceAll(format, "%size%", "width='" + size + "' height='" + size + "'");
    LangProxy& lang = Kestro::app().Get<LangProxy>();
    r.isKey = lang.IsLangKey(r.key);
    std::string keyText = r.isKey ? lang.getText(r.key) : r.key;
    ReplaceAll(format, "%" + r.key + "%", keyText);
    r.text = std::move(format);
    return r;
}

void BaseWindowCore::SetText(ui::GObject* field, const std::string& text) {
    if (!field)
        return;
    TextResult r = BuildText(text, FontSizeOf(field));
    // Remembered with the whole text, so a language change rebuilds the placeholders as well.
    if (r.isKey)
        txtComDic[field] = Remembered{ui::ObjRef(field), text};
    else
        txtComDic.erase(field);
    auto* tf = field->As<ui::GTextField>();
    if (tf && tf->autoSize() == ui::AutoSizeType::Shrink) {
        // The size is read before the text changes and put back afterwards, so a shrinking field
        // keeps its box whatever the new text does to it.
        ui::Vec2 size = tf->size();
        tf->SetText(r.text);
        tf->SetSize(size.x, size.y);
    } else {
        field->SetText(r.text);
    }
}

void BaseWindowCore::OnlanguageChanged() {
    // Works on a copy, because SetText adds to and erases from txtComDic while the loop runs.
    // Entries whose field is gone are dropped from the real map.
    auto entries = txtComDic;
    for (auto& [ptr, rem] : entries) {
        if (ui::GObject* f = rem.field.get())
            SetText(f, rem.text);
        else
            txtComDic.erase(ptr);
    }
}

// ---- lifecycle -------------------------------------------------------------------------------------

void BaseWindowCore::OnInit() {
    // Set ahead of the base OnInit, so the reserve is already known when that runs.
    if (isAdBanner && !ignoreAd)
        bottomReserve = Kestro::app().adService.Get().BannerHeight();
    WindowExtend::OnInit();
    if (page.empty())
        page = std::string(ToString(windowId()));
    // Has to come before the walk, which fills the map again through SetText.
    txtComDic.clear();
    if (contentPane())
        WalkChildren(contentPane());
    AddMessageListener(MsgType::LANGUAGE_CHANGED, Kestro::Message::Listener<MsgType::LANGUAGE_CHANGED>(
                                                      this, &BaseWindowCore::OnlanguageChanged));
    if (contentPane())
        OriginWindowSize = contentPane()->size();
    // The root has one handler for all windows. It is installed when none is set, and it looks up
    // the top window at click time, so it holds no window pointer.
    if (ui::GRoot* r = ui::GRoot::inst(); r && !r->onModalClick)
        r->onModalClick = OnModalLayerClick;
}

void BaseWindowCore::WalkChildren(ui::GComponent* comp) {
    // Click listeners are not cleared here: a freshly built component carries only the toolkit's own
    // click handling (button states and check modes, input focus, drop-downs, list items), and clearing
    // it would break those widgets.
    for (ui::GObject* child : std::vector<ui::GObject*>(comp->children())) {
        // The loop runs over a copy of the child list, so a change to the list during the walk
        // does not upset it. A close button that is a GButton also gets the link and sound
        // listener below.
        if (Lower(child->name()) == "closebtn")
            child->OnClick([this] { Close(); });
        // A label's own title field is reached through the label.
        auto* parentLabel = comp->As<ui::GLabel>();
        bool isLabelTitle = parentLabel && parentLabel->GetTextField() == child;
        if (!isLabelTitle && (child->As<ui::GTextField>() || child->As<ui::GLabel>())) {
            std::string t = child->text();
            // Setting a field's own text again is what turns a text key typed in the editor into
            // its localised text and remembers the field.
            if (!t.empty())
                SetText(child, t);
        }
        if (auto* img = child->As<ui::GImage>(); img && Lower(img->data()) == "shiny")
            EffectTools::AddShinyEffect(img);
        if (auto* btn = child->As<ui::GButton>()) {
            btn->OnClick([btn] {
                // The custom data is read at click time, so a link assigned after the walk still
                // counts.
                platform::Links::OpenLink(btn->data());
                WindowExtend::PlaySound("click");
            });
        }
        if (auto* anim = child->As<ui::UISkeletalAnim>())
            anim->PlayDefault();
        if (auto* c = child->As<ui::GComponent>())
            WalkChildren(c);
        else if (auto* loader = child->As<ui::GLoader>(); loader && loader->component())
            WalkChildren(loader->component());
    }
}

void BaseWindowCore::OnShown() {
    std::string name(ToString(windowId()));
    auto& ads = Kestro::app().adService.Get();
    if (!ignoreAd) {
        // A window with its own banner shows it. One without hides a banner that is showing and
        // notes this, so OnHide can bring it back.
        if (isAdBanner) {
            ads.showBannerAd(name);
        } else if (ads.IsBannerShowing()) {
            isAdBannerNeedReopen = true;
            ads.hideBannerAd();
        }
        if (isAdMerc) {
            hasCheckBottom = false;
            ads.showNativeAd(name);
        }
    }
}

void BaseWindowCore::OnHide() {
    WindowExtend::OnHide();
    std::string name(ToString(windowId()));
    auto& ads = Kestro::app().adService.Get();
    if (!ignoreAd) {
        // Mirrors OnShown: a banner window hides its banner, and a window that had hidden
        // another's shows it again under its name plus "_close".
        if (isAdBanner)
            ads.hideBannerAd();
        else if (isAdBannerNeedReopen)
            ads.showBannerAd(name + "_close");
        if (isAdMerc)
            ads.hideNativeAd();
    }
}

void BaseWindowCore::NotifyOpened() {
    MsgWindowsChange::inst().Send(true, windowId(), page);
}

void BaseWindowCore::NotifyClosed() {
    MsgWindowsChange::inst().Send(false, windowId(), page);
}

void BaseWindowCore::Close() {
    if (isDisposed())
        return;
    LogUtil::Log("Call Close:" + std::string(ToString(windowId())));
    // The manager does the closing; onlyHideWhenClose tells it whether to hide the window or drop
    // it. A window without a uuid is left untouched.
    if (!uuid().empty())
        Kestro::app().Get<WindowManager>().Close(uuid(), onlyHideWhenClose);
}

// ---- helpers ----------------------------------------------------------------------------------------

void BaseWindowCore::CallFuncDelay(float delay, std::function<void()> func) {
    ui::GTween::DelayedCall(delay).SetTarget(this).OnComplete([func = std::move(func)] {
        if (func)
            func();
    });
}

bool BaseWindowCore::IsCutOutScreen(int width, int height, float safeAreaHeight, bool notch) {
    if ((width == 1125 && height == 2436) || (width == 828 && height == 1792) ||
        (width == 1242 && height == 2688))
        return true;
    if (notch)
        return true;
    // For example, a height of 2400 with a safe area of 2310 counts as cut out, while 2400 with
    // 2400 does not.
    return static_cast<float>(height) != safeAreaHeight;
}

bool BaseWindowCore::IsCutOutScreen() {
    auto& provider = Kestro::app().notchProvider;
    // Without a provider the screen counts as having no notch, and size and safe area decide.
    bool notch = provider ? provider() : false;
    return IsCutOutScreen(engine::Screen::width(), engine::Screen::height(),
                          engine::Screen::safeArea().height, notch);
}

void BaseWindowCore::FitTopSafeArea(ui::GObject* component) {
    // Moves down from the current position, so y 20 becomes 110. A second call would add the
    // offset again; call it once per component.
    if (component && IsCutOutScreen())
        component->SetY(component->y() + kTopSafeOffset);
}

void BaseWindowCore::FitBottomSafeArea(ui::GObject* component) {
    if (component && IsCutOutScreen())
        component->SetY(component->y() - kBottomSafeOffset);
}

} // namespace kb
