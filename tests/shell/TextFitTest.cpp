// Every text of every component of every shipped package, in every language, drawn with the shipped
// (cut) fonts: it fits its box, a shrinking text stays legible, and every character has a glyph.
// Texts that code puts into authored fields (shop names, tags, puzzle kinds) are checked in the fields
// they go to.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ShellTestSupport.h"
#include "ShippedFonts.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "defs/App.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "rules/lang/LangProxy.h"
#include "shell/BaseWindow.h"

namespace kbtest {
namespace {

namespace fs = std::filesystem;
using kb::ui::AutoSizeType;
using kb::ui::GComponent;
using kb::ui::GObject;
using kb::ui::GTextField;

// SetUp loads these and the tests go through them, so a package missing from this list goes
// unchecked.
const char* const kPackages[] = {"Common", "Home", "Game", "Puzzle", "Shop", "Preload"};

// Fields that code fills from text keys, with the key prefixes they take.
struct CodeText {
    const char* package;
    const char* component;
    const char* field;
    // Matched against the start of a key: "SHOP_ITEM_" takes a whole family, and a full key name
    // takes that key and longer ones that begin with it.
    const char* keyPrefix;
};
// One row for each pairing of field and prefix; a field that takes two kinds of text, such as the
// game-over title, has two rows.
const CodeText kCodeTexts[] = {
    {"Shop", "shopItemNormal", "txtTitle", "SHOP_ITEM_"},
    {"Shop", "shopItemNormal", "txtOnSale", "SHOP_TAG_"},
    {"Shop", "shopGroupTitle", "txtTitle", "SHOP_TITLE_"},
    {"Shop", "shopGroupTitle", "txtInfo", "SHOP_DESC_"},
    {"Puzzle", "puzzleListItem", "txtType", "LB_PUZZLE_TYPE"},
    {"Puzzle", "PuzzleSuccessFrame", "txtTitle", "LB_PUZZLE_SUCCESS"},
    {"Puzzle", "PuzzleFailFrame", "txtTitle", "LB_PUZZLE_FAIL"},
    {"Game", "GameOverTitle", "title", "LB_GAME_OVER"},
    {"Game", "GameOverTitle", "title", "LB_NEW_RECORD"},
};

// Placeholders filled the way the game fills them, with wide digits.
std::string Filled(std::string t) {
    // Replaces every occurrence, however often one repeats. The inner loop ends because "888"
    // holds no placeholder.
    for (const char* p : {"{0}", "{1}", "{2}"})
        for (size_t at; (at = t.find(p)) != std::string::npos;)
            t.replace(at, 3, "888");
    // Looks for names between percent signs: "%count%" becomes "888". After a replacement the
    // search goes on from the same position, now the start of the digits.
    for (size_t at = t.find('%'); at != std::string::npos; at = t.find('%', at)) {
        size_t end = t.find('%', at + 1);
        // A lone percent sign, or one whose partner is more than 24 characters away, ends the scan
        // and leaves the rest of the text as it is.
        if (end == std::string::npos || end - at > 24)
            break;
        bool name = true;
        for (size_t k = at + 1; k < end; ++k)
            name = name && (std::isalnum(static_cast<unsigned char>(t[k])) || t[k] == '_');
        if (!name || end == at + 1) {
            // The closing sign may open the next name, so the scan resumes on it and not after it.
            // In "50% of %count%" the first pair encloses " of ", which is no name; the second
            // sign then pairs with the third, giving "50% of 888".
            at = end;
            continue;
        }
        t.replace(at, end - at + 1, "888");
    }
    return t;
}

// Holds what the fit tests share: Remember stores the texts as authored, Walk hands them to Check
// once per language, and Check shows each in its field and measures it.
class TextFitTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        for (const char* p : kPackages) {
            // The base fixture has already loaded Common, so only the packages not yet there are
            // added.
            if (!kb::ui::UIPackage::GetByName(p)) {
                ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/" + p), nullptr) << p;
            }
        }
        // The fonts the game ships: cut to the characters of its texts.
        ASSERT_TRUE(UseShippedFonts());
    }
    void TearDown() override {
        // The font chain belongs to a shared manager and would outlive this test, so the default
        // one is put back for the tests that follow.
        kb::ui::FontManager::Get().SetChain(kb::ui::FontManager::DefaultChain());
        ShellTest::TearDown();
    }

    static bool Drawable(uint32_t cp) {
        return cp == 0x200b || cp == 0xfeff || HasGlyph(cp); // invisible break hints are not drawn
    }

    // Shows `raw` (a key or a text, as authored) in the field as a window would and checks the result.
    void Check(GTextField* field, const std::string& raw, const std::string& where, const std::string& lang) {
        auto shown = kb::BaseWindowCore::BuildText(raw, field->fontSize());
        // Only a text that is no key can be skipped here, and it is skipped before `checked` goes
        // up, so sample numbers do not help to reach the minimum count.
        if (!shown.isKey && raw.find_first_not_of("0123456789/x:% .+-") == std::string::npos)
            return; // an authored sample number ("0/50"): code replaces it
        const std::string text = Filled(shown.text);
        // Read before SetText, since a new text may resize the field and the limit is the box it
        // had before.
        const kb::ui::Vec2 box = field->size();
        field->SetText(text);
        // Gives a shrinking field its box back, so that the layout read below is fitted to that
        // box and not to a size left by the new text.
        if (field->autoSize() == AutoSizeType::Shrink)
            field->SetSize(box.x, box.y);
        const auto& layout = field->layout();
        const std::string what = where + " [" + lang + "] \"" + text + "\"";
        ++checked;
        switch (field->autoSize()) {
        case AutoSizeType::Shrink:
            // Half a unit of slack here and below absorbs rounding in the layout.
            EXPECT_LE(layout.width, box.x + 0.5f) << what;
            EXPECT_LE(layout.height, box.y + 0.5f) << what;
            // The text may shrink to half its authored size but not below 18: a size of 60 may go
            // down to 30, while a size of 30 stops at 18 and not at 15.
            EXPECT_GE(field->shownFontSize(), std::max(18, field->fontSize() / 2))
                << what << " shrinks to " << field->shownFontSize();
            break;
        case AutoSizeType::None:
            EXPECT_LE(layout.width, box.x + 0.5f) << what;
            EXPECT_LE(layout.height, box.y + 0.5f) << what;
            break;
        default: {
            // A growing field stays inside the component that holds it.
            GObject* parent = field->parent();
            // A parent without a size gives no limit to compare with, so the field is then checked
            // for glyphs only.
            if (parent && parent->width() > 0 && parent->height() > 0) {
                EXPECT_LE(field->x() + field->width(), parent->width() + 0.5f) << what;
                EXPECT_LE(field->y() + field->height(), parent->height() + 0.5f) << what;
            }
        }
        }
        // Goes through the spans the field draws. The set lets each character fail once per
        // language, so one missing glyph does not repeat for every text that uses it.
        for (const auto& span : field->spans())
            for (uint32_t cp : CodePoints(span.text))
                if (!Drawable(cp) && missing.insert({lang, cp}).second)
                    ADD_FAILURE() << what << ": no glyph for U+" << std::hex << cp;
    }

    // Starts from the remembered text and not from the field's current one, because Check leaves
    // the filled text of the last language in the field and the key would be lost. A field that
    // was never remembered yields an empty string and is skipped.
    void Walk(GComponent* comp, const std::string& where, const std::string& lang) {
        for (GObject* child : comp->children()) {
            const std::string at = where + "." + child->name();
            if (auto* tf = child->As<GTextField>(); tf && tf->visible()) {
                const std::string raw = authored[tf]; // hidden fields hold data, not texts
                if (!raw.empty())
                    Check(tf, raw, at, lang);
            }
            // Descends whether or not the component is visible, so texts on parts that are hidden
            // at first are checked too.
            if (auto* c = child->As<GComponent>())
                Walk(c, at, lang);
        }
    }
    // Has to run before the first Walk over a component, while its fields still hold their
    // authored texts.
    void Remember(GComponent* comp) {
        for (GObject* child : comp->children()) {
            if (auto* tf = child->As<GTextField>())
                authored[tf] = tf->text();
            if (auto* c = child->As<GComponent>())
                Remember(c);
        }
    }

    // Keyed by raw pointers the map does not own, so the entries mean something only until the
    // component is disposed.
    std::map<GTextField*, std::string> authored;
    // Pairs of language and code point already reported.
    std::set<std::pair<std::string, uint32_t>> missing;
    // Counts the texts Check has measured, once for each language.
    int checked = 0;
};

// The codes are the top-level keys of languages.json. A missing or malformed file makes the parser
// throw, which fails the test instead of leaving an empty list.
std::vector<std::string> Languages() {
    std::ifstream in(std::string(std::getenv("KB_SOURCE_DIR")) + "/assets/lang/languages.json");
    const auto all = nlohmann::json::parse(in);
    std::vector<std::string> out;
    for (auto it = all.begin(); it != all.end(); ++it)
        out.push_back(it.key());
    return out;
}

TEST_F(TextFitTest, EveryAuthoredTextFitsItsBoxWithGlyphsInEveryLanguage) {
    const auto langs = Languages();
    // Guards against a shortened list that would pass with fewer checks. Adding a language means
    // raising this number.
    ASSERT_EQ(langs.size(), 9u);
    for (const char* pkgName : kPackages) {
        auto* pkg = kb::ui::UIPackage::GetByName(pkgName);
        ASSERT_NE(pkg, nullptr);
        for (const auto& item : pkg->items()) {
            if (item->type != kb::ui::PackageItemType::Component)
                continue;
            GObject* obj = kb::ui::UIPackage::CreateObject(pkgName, item->name);
            auto* comp = obj ? obj->As<GComponent>() : nullptr;
            // An object that is no component has no children to walk, so it is deleted here and
            // left out.
            if (!comp) {
                delete obj;
                continue;
            }
            // Drops the pointers of the component disposed in the last round; a new field could
            // otherwise share an address with an old entry.
            authored.clear();
            Remember(comp);
            // One object serves all the languages; only the language changes before each walk.
            for (const auto& lang : langs) {
                Kestro::app().Get<kb::LangProxy>().ChangeLanguage(lang);
                Walk(comp, std::string(pkgName) + "/" + item->name, lang);
            }
            comp->Dispose();
        }
    }
    Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");
    // Keeps the test from passing because it found nothing to check. With nine languages, more
    // than 500 checks take at least 56 texts.
    EXPECT_GT(checked, 500);
}

TEST_F(TextFitTest, TextsThatCodePutsIntoAuthoredFieldsFitInEveryLanguage) {
    const auto langs = Languages();
    auto& lang = Kestro::app().Get<kb::LangProxy>();
    for (const CodeText& c : kCodeTexts) {
        GObject* obj = kb::ui::UIPackage::CreateObject(c.package, c.component);
        auto* comp = obj ? obj->As<GComponent>() : nullptr;
        ASSERT_NE(comp, nullptr) << c.component;
        // The title of the game-over window is checked on the record ribbon, its narrowest page.
        if (auto* skin = comp->GetController("skin"))
            skin->SetSelectedPage("record");
        auto* field = comp->GetChild(c.field) ? comp->GetChild(c.field)->As<GTextField>() : nullptr;
        ASSERT_NE(field, nullptr) << c.component << "." << c.field;
        // Summed over all languages; a prefix that matches no key, for instance after a rename,
        // fails below instead of being passed over.
        int keys = 0;
        for (const auto& code : langs) {
            lang.ChangeLanguage(code);
            // The entries are filtered once more, because only keys that begin with the prefix
            // belong to the field.
            for (const auto& [key, text] : lang.GetTextDic(c.keyPrefix))
                if (key.rfind(c.keyPrefix, 0) == 0) {
                    // Passes the key and not its text, so that Check resolves it through
                    // BuildText, as it does for authored keys.
                    Check(field, key, std::string(c.package) + "/" + c.component + "." + c.field + " " + key,
                          code);
                    ++keys;
                }
        }
        EXPECT_GT(keys, 0) << c.keyPrefix;
        comp->Dispose();
    }
    lang.ChangeLanguage("en");
}

// Relative luminance and contrast as the web's accessibility guidelines define them.
double Luminance(SDL_Color c) {
    // Scales a channel to 0..1 and makes it linear. The three weights below add up to 1, so white
    // has luminance 1 and black 0.
    auto ch = [](uint8_t v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
}
// The lighter colour goes on top, so the order of the arguments does not matter. White on black
// gives 1.05 / 0.05 = 21, and equal colours give 1.
double Contrast(SDL_Color a, SDL_Color b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The size test comes first because the subtraction would wrap round for a string shorter than the
// ending.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Puts sample content into the whole tree. Lists that already have items, or that name no default
// item, stay as they are.
void FillForShot(GComponent* comp) {
    for (GObject* child : comp->children()) {
        if (auto* list = child->As<kb::ui::GList>();
            list && list->numItems() == 0 && !list->defaultItem.empty()) {
            if (GObject* item = list->AddItemFromPool())
                item->SetText("x 3");
        } else if (auto* bar = child->As<kb::ui::GProgressBar>()) {
            bar->SetValue(bar->max() * 0.9f);
        }
        if (auto* c = child->As<GComponent>())
            FillForShot(c);
    }
}

// Checks the object and all its ancestors, since a hidden parent hides its children. Alpha is
// judged level by level and not multiplied: 0.6 inside 0.6 counts as shown.
bool Shown(GObject* o) {
    for (; o; o = o->parent())
        if (!o->internalVisible() || o->alpha() < 0.5f)
            return false;
    return true;
}

// Every text of every window, drawn over the screen colour the windows stand on, stands out
// from the pixels behind it: by 3:1, or by 2:1 for the big titles of the house style (white on its bright
// blue and green buttons measures 2.2 to 2.7:1).
TEST_F(TextFitTest, EveryTextStandsOutFromWhatIsBehindIt) {
    const int w = 1080, h = 1920;
    // The software renderer draws straight into this surface, so the pixels can be read from
    // memory after a render.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    // The root gets the size of the surface, because global positions serve as pixel coordinates
    // below.
    root->SetSize(static_cast<float>(w), static_cast<float>(h));
    auto render = [&] {
        SDL_SetRenderDrawColor(renderer, 42, 63, 150, 255); // the game's screen colour
        SDL_RenderClear(renderer);
        root->Render(renderer, kb::ui::GRoot::ComputeView(w, h));
        SDL_RenderPresent(renderer);
    };
    auto pixel = [&](int x, int y) {
        // The pitch is in bytes and a pixel takes four, so it is divided by 4 to index 32-bit
        // values.
        uint32_t v = static_cast<uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
        SDL_Color c;
        SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    };
    // A count of its own, since this test does not go through Check.
    int checked = 0;
    for (const char* pkgName : kPackages) {
        auto* pkg = kb::ui::UIPackage::GetByName(pkgName);
        for (const auto& item : pkg->items()) {
            if (item->type != kb::ui::PackageItemType::Component || !EndsWith(item->name, "Frame"))
                continue; // parts are checked inside the windows that show them
            GObject* obj = kb::ui::UIPackage::CreateObject(pkgName, item->name);
            auto* comp = obj ? obj->As<GComponent>() : nullptr;
            if (!comp) {
                delete obj;
                continue;
            }
            root->AddChild(comp);
            if (comp->width() < w || comp->height() < h)
                comp->Center();
            // What code fills in: one item in each list, bars nearly full.
            FillForShot(comp);
            // Remembered after the filling, so that the texts of the new list items are measured
            // as well.
            authored.clear();
            Remember(comp);
            std::vector<GTextField*> fields;
            for (auto& [tf, raw] : authored) {
                // Shown is asked before the alphas go to 0 below; afterwards it would reject every
                // field.
                if (raw.empty() || !Shown(tf))
                    continue;
                tf->SetText(Filled(kb::BaseWindowCore::BuildText(raw, tf->fontSize()).text));
                fields.push_back(tf);
            }
            // All measured texts turn transparent together for one render, so the picture holds
            // what lies behind them and no text is measured against another's glyphs. The alphas
            // return by index, so both vectors must keep the same order.
            std::vector<float> alphas;
            for (auto* tf : fields) {
                alphas.push_back(tf->alpha());
                tf->SetAlpha(0);
            }
            render();
            for (size_t i = 0; i < fields.size(); ++i)
                fields[i]->SetAlpha(alphas[i]);
            for (GTextField* tf : fields) {
                const auto& l = tf->layout();
                // Capped to the field, so that a layout larger than its box is sampled only inside
                // it.
                const float lw = std::min(l.width, tf->width()), lh = std::min(l.height, tf->height());
                // Finds where the text itself starts: 100 wide in a field of 400, it starts at 0,
                // 150 or 300 for left, centre or right.
                float x0 = tf->align() == kb::ui::AlignType::Left     ? 0
                           : tf->align() == kb::ui::AlignType::Center ? (tf->width() - lw) / 2
                                                                      : tf->width() - lw;
                float y0 = tf->verticalAlign() == kb::ui::VertAlignType::Top      ? 0
                           : tf->verticalAlign() == kb::ui::VertAlignType::Middle ? (tf->height() - lh) / 2
                                                                                  : tf->height() - lh;
                std::vector<SDL_Color> behind;
                // Samples every 4 units over the middle half of the text's height, where the
                // letters sit. A height of 40 gives rows at 10, 14, 18, 22 and 26 from the top of
                // the text.
                for (float y = y0 + lh * 0.25f; y < y0 + lh * 0.75f; y += 4)
                    for (float x = x0; x < x0 + lw; x += 4) {
                        kb::ui::Vec2 g = tf->LocalToGlobal({x, y});
                        if (g.x >= 0 && g.y >= 0 && g.x < w && g.y < h)
                            behind.push_back(pixel(static_cast<int>(g.x), static_cast<int>(g.y)));
                    }
                // A text without extent, or wholly off the screen, has no pixels to compare with
                // and is not counted.
                if (behind.empty())
                    continue;
                std::sort(behind.begin(), behind.end(),
                          [](SDL_Color a, SDL_Color b) { return Luminance(a) < Luminance(b); });
                // The median by luminance stands for the background, so a few pixels of an edge or
                // ornament do not decide the result.
                const SDL_Color bg = behind[behind.size() / 2];
                const auto c = tf->color();
                const SDL_Color ink{c.r, c.g, c.b, 255};
                // Goes by the size after shrinking: a title authored at 48 but shown at 40 has to
                // reach 3:1.
                EXPECT_GE(Contrast(ink, bg), tf->shownFontSize() >= 44 ? 2.0 : 3.0)
                    << pkgName << "/" << item->name << "." << tf->name() << " \"" << tf->text() << "\" ink #"
                    << std::hex << (ink.r << 16 | ink.g << 8 | ink.b) << " on #"
                    << (bg.r << 16 | bg.g << 8 | bg.b);
                ++checked;
            }
            // Disposed before the next window is added, which would otherwise be drawn together
            // with this one.
            comp->Dispose();
        }
    }
    // The cached textures belong to this renderer and are released while it still exists; the
    // surface it draws into is freed last.
    kb::ui::TextureCache::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    // Fails if so few windows or texts were found that the comparisons above prove little.
    EXPECT_GT(checked, 60);
}

} // namespace
} // namespace kbtest
