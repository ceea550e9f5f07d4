#include "platform/services/review/StandInUi.h"

#include "defs/App.h"
#include "defs/platform/PlatformScreen.h"

namespace kb::services::standin {

namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct TextSourceSeam {
    std::function<std::string(const std::string&)> source;
};
} // namespace
std::function<std::string(const std::string&)>& TextSource() {
    return Kestro::app().Get<TextSourceSeam>().source;
}
} // namespace

void SetTextSource(std::function<std::string(const std::string& key)> source) {
    TextSource() = std::move(source);
}

std::string Text(const std::string& key, const std::string& fallback) {
    if (!TextSource())
        return fallback;
    std::string t = TextSource()(key);
    // A look-up that returns the key itself is taken to have found nothing, so the player sees the
    // fallback and not a raw key.
    return t.empty() || t == key ? fallback : t;
}

ui::GGraph* AddRect(ui::GComponent* parent, float x, float y, float w, float h, ui::Color fill,
                    float radius) {
    auto* g = new ui::GGraph();
    g->DrawRect(w, h, fill, radius);
    g->SetPosition(x, y);
    g->SetSize(w, h);
    // Shapes are not touch targets, so a touch lands on the component holding them, such as a
    // button.
    g->SetTouchable(false);
    parent->AddChild(g);
    return g;
}

ui::GTextField* AddLabel(ui::GComponent* parent, const std::string& text, float x, float y, float w, float h,
                         int size, ui::Color color, ui::AlignType align) {
    auto* t = new ui::GTextField();
    t->SetAutoSize(ui::AutoSizeType::Shrink);
    t->SetSingleLine(true);
    t->SetUbbEnabled(false);
    t->SetPosition(x, y);
    t->SetSize(w, h);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetAlign(align);
    t->SetVerticalAlign(ui::VertAlignType::Middle);
    t->SetTouchable(false);
    t->SetText(text);
    parent->AddChild(t);
    return t;
}

ui::GComponent* AddButton(ui::GComponent* parent, const std::string& name, const std::string& title, float x,
                          float y, float w, float h, ui::Color face, ui::Color lip, ui::Color titleColor,
                          std::function<void()> onClick) {
    auto* b = new ui::GComponent();
    b->SetName(name);
    b->SetPosition(x, y);
    b->SetSize(w, h);
    b->SetOpaque(true);
    // The corner radius is capped at half the height: a button 70 high gets 35, one 140 high gets
    // 46.
    const float r = std::min(46.0f, h / 2);
    // Lip and face have the same size, the lip 10 lower, so a 10-unit strip of it shows under the
    // face. The order of adding is back to front.
    AddRect(b, 0, 10, w, h - 10, lip, r);
    AddRect(b, 0, 0, w, h - 10, face, r);
    AddRect(b, r * 0.6f, 8, w - r * 1.2f, (h - 10) * 0.28f, ui::Color{255, 255, 255, 60}, (h - 10) * 0.14f);
    AddLabel(b, title, 12, 0, w - 24, h - 10, static_cast<int>(std::min(52.0f, h * 0.42f)), titleColor);
    if (onClick)
        b->OnClick(std::move(onClick));
    parent->AddChild(b);
    return b;
}

ui::GComponent* AddCloseButton(ui::GComponent* parent, const std::string& name, float x, float y, float size,
                               std::function<void()> onClick) {
    ui::GComponent* b =
        AddButton(parent, name, "", x, y, size, size, kRed, kRedLip, kWhite, std::move(onClick));
    // The cross is centred on the face, which is 10 shorter than the button because of the lip: a
    // size of 110 gives a face of 100, with bars 50 long and 11 thick.
    const float face = size - 10, bar = face * 0.5f, thick = face * 0.11f;
    for (float angle : {45.0f, -45.0f}) {
        ui::GGraph* g = AddRect(b, (size - bar) / 2, (face - thick) / 2, bar, thick, kWhite, thick / 2);
        g->SetPivot(0.5f, 0.5f);
        g->SetRotation(angle);
        g->SetName("cross");
    }
    return b;
}

ui::GGraph* AddStar(ui::GComponent* parent, float x, float y, float w, float h, ui::Color fill) {
    auto* g = new ui::GGraph();
    g->DrawStar(w, h, fill);
    g->SetPosition(x, y);
    g->SetTouchable(false);
    parent->AddChild(g);
    return g;
}

ui::GComponent* AddPanel(ui::GComponent* parent, float x, float y, float w, float h, const std::string& title,
                         ui::Color plate, ui::Color plateLip) {
    auto* p = new ui::GComponent();
    p->SetName("panel");
    p->SetPosition(x, y);
    p->SetSize(w, h);
    p->SetOpaque(true); // taps on the panel do not reach the dimming behind it
    AddRect(p, 0, 24, w, h, ui::Color{11, 16, 48, 70}, 48);
    AddRect(p, 0, 12, w, h - 12, kPanelLip, 48);
    AddRect(p, 0, 0, w, h - 12, kPanel, 48);
    // The plate is at most 640 wide and otherwise leaves 60 on each side: a panel of 900 gives
    // 640, one of 700 gives 580. It runs from 60 above the panel's top edge to 60 below it.
    const float pw = std::min(w - 120, 640.0f), ph = 120;
    AddRect(p, (w - pw) / 2, -ph / 2 + 10, pw, ph, plateLip, 40);
    AddRect(p, (w - pw) / 2, -ph / 2, pw, ph, plate, 40);
    auto* t = AddLabel(p, title, (w - pw) / 2 + 20, -ph / 2, pw - 40, ph, 56, kWhite);
    t->SetName("title");
    parent->AddChild(p);
    return p;
}

ui::Window* NewScreenWindow(const std::string& name) {
    auto* win = new ui::Window();
    win->SetName(name);
    win->modal = true;
    auto* pane = new ui::GComponent();
    pane->SetName(name + "Pane");
    // The design height is used when there is no root yet or its height is not positive.
    const float h = ui::GRoot::inst() ? ui::GRoot::inst()->height() : ui::GRoot::kDesignHeight;
    pane->SetSize(ui::GRoot::kDesignWidth, h > 0 ? h : ui::GRoot::kDesignHeight);
    win->SetContentPane(pane);
    return win;
}

void ShowScreen(ui::ObjRef& window, ui::Window* win, std::function<void()> onBack) {
    window = ui::ObjRef(win);
    platform::PlatformScreen::Opened(
        win, win->name(), [ref = window] { return ref.get() != nullptr; }, std::move(onBack));
    win->Show();
}

// An empty reference, or one to something other than a window, is only cleared, so a second call
// does nothing more.
void DisposeWindow(ui::ObjRef& window) {
    if (auto* w = dynamic_cast<ui::Window*>(window.get())) {
        platform::PlatformScreen::Closed(w);
        w->HideImmediately();
        w->Dispose();
    }
    window.reset();
}

} // namespace kb::services::standin
