#include <string>
#include <vector>

#include <random>

#include <SDL_ttf.h>

#include "UiTestSupport.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"

namespace kb::ui::test {
namespace {

using TextTest = UiTest;
using K = TextSpan::Kind;

// The glyph-run cache holds a bounded amount of pixels; runs handed out stay valid until the next trim,
// which the root only does between frames.
TEST_F(TextTest, TheGlyphRunCacheIsBoundedAndTrimmedBetweenFrames) {
    FontManager& fm = FontManager::Get();
    fm.ClearCaches();
    ASSERT_NE(fm.RenderRun("x", 0, 20), nullptr) << "the build's fonts are installed";
    fm.ClearCaches();
    std::vector<SDL_Surface*> held;
    for (int i = 0; fm.cachedRunBytes() <= FontManager::kMaxRunBytes && i < 5000; ++i)
        held.push_back(fm.RenderRun("a long line of text to fill the cache " + std::to_string(i), 0, 96));
    ASSERT_GT(fm.cachedRunBytes(), FontManager::kMaxRunBytes);
    EXPECT_EQ(fm.RenderRun("a long line of text to fill the cache 0", 0, 96), held.front())
        << "still cached: nothing is freed while a frame may use it";
    fm.TrimRuns();
    EXPECT_EQ(fm.cachedRunBytes(), 0u);
    EXPECT_EQ(fm.cachedRuns(), 0u);
    fm.RenderRun("small", 0, 20);
    const size_t small = fm.cachedRunBytes();
    fm.TrimRuns();
    EXPECT_EQ(fm.cachedRunBytes(), small) << "under the bound nothing is dropped";
}

// Runs no frame drew for a while (a score that moved on, a closed screen's texts) are dropped between
// frames; runs drawn every frame stay, the same surface.
TEST_F(TextTest, GlyphRunsNotDrawnForAWhileAreDroppedAndRunsInUseStay) {
    FontManager& fm = FontManager::Get();
    fm.ClearCaches();
    SDL_Surface* shown = fm.RenderRun("Score", 0, 40);
    ASSERT_NE(shown, nullptr);
    fm.RenderRun("1230", 0, 40);
    const size_t both = fm.cachedRunBytes();
    for (uint64_t walk = 0; walk < 2 * FontManager::kRunAgeWalks; ++walk) {
        fm.TrimRuns();
        ASSERT_EQ(fm.RenderRun("Score", 0, 40), shown) << "a run in use is never dropped";
    }
    EXPECT_EQ(fm.cachedRuns(), 1u) << "the score that moved on is gone";
    EXPECT_LT(fm.cachedRunBytes(), both);
    EXPECT_GT(fm.cachedRunBytes(), 0u);
    for (uint64_t walk = 0; walk < 2 * FontManager::kRunAgeWalks; ++walk)
        fm.TrimRuns();
    EXPECT_EQ(fm.cachedRuns(), 0u);
    EXPECT_EQ(fm.cachedRunBytes(), 0u) << "the bytes are counted down with the runs";
}

TEST_F(TextTest, RichTextParsesColoursImagesAndBreaks) {
    auto spans = ParseRichText(
        "Stars [color=#6ce65c]5/5[/color]<img src='ui://Demo/star' width='40' height='30'/>\nend<br>x", true);
    ASSERT_EQ(spans.size(), 7u);
    EXPECT_EQ(spans[0].text, "Stars ");
    EXPECT_FALSE(spans[0].hasColor);
    EXPECT_EQ(spans[1].text, "5/5");
    EXPECT_TRUE(spans[1].hasColor);
    EXPECT_EQ(spans[1].color, (Color{0x6c, 0xe6, 0x5c, 255}));
    EXPECT_EQ(spans[2].kind, K::Image);
    EXPECT_EQ(spans[2].src, "ui://Demo/star");
    EXPECT_FLOAT_EQ(spans[2].width, 40);
    EXPECT_FLOAT_EQ(spans[2].height, 30);
    EXPECT_EQ(spans[3].kind, K::Break);
    EXPECT_EQ(spans[4].text, "end");
    EXPECT_EQ(spans[5].kind, K::Break);
    EXPECT_EQ(spans[6].text, "x");
}

TEST_F(TextTest, LenientImageTagsNestedColoursAndLiteralBrackets) {
    // The inline video icon is written with a space before '=' and an unquoted address.
    auto spans = ParseRichText("<img src =ui://Home/coinShop_video width='{0}' height='{1}'>", true);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].src, "ui://Home/coinShop_video");

    spans = ParseRichText("[color=#ff0000]a[color=#00ff00]b[/color]c[/color]", false);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[1].color, (Color{0, 255, 0, 255}));
    EXPECT_EQ(spans[2].color, (Color{255, 0, 0, 255}));

    // Unknown tags and a colour that is not one stay as text; without html, <img> is text too.
    spans = ParseRichText("[x] [color=red]k [/color] <img src='a'>", false);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].text, "[x] [color=red]k [/color] <img src='a'>");
}

TEST_F(TextTest, MangledMarkupNeverBreaksParsingOrLayout) {
    // Texts come from translation files: any mix of tag pieces and broken UTF-8 must lay out safely.
    const std::string pieces[] = {
        "[",   "]",        "<",    ">",    "=",    "/", "'",  "\"", "#",      "color",
        "img", "src",      "size", "br",   "font", " ", "\n", "12", "ff00aa", "ui://Demo/star",
        "你",  "\xe4\xbd", "\xff", "width"};
    // A sequence cut off at the very end of a paragraph (the line breaker would read past it).
    for (const char* cut : {"abc\xe4\xbd", "\xf0\x9f", "\xc3", "ok\n\xe4", "\xe4\xbd\xa0\xe4"}) {
        TextLayout l = LayoutText(ParseRichText(cut, false), 24, 200, 2, AlignType::Left, 0);
        EXPECT_GT(l.width, 0) << cut;
    }
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        std::string text;
        int n = static_cast<int>(rng() % 30);
        for (int k = 0; k < n; ++k)
            text += pieces[rng() % std::size(pieces)];
        auto spans = ParseRichText(text, true);
        TextLayout l = LayoutText(spans, 24, static_cast<float>(rng() % 300), 2, AlignType::Center, 300);
        EXPECT_GE(l.width, 0);
        EXPECT_GE(l.height, 0);
    }
}

TEST_F(TextTest, ChineseAndJapaneseFallBackToTheSecondFont) {
    FontManager& fm = FontManager::Get();
    ASSERT_NE(fm.Font(0, 24), nullptr) << "DejaVu Sans missing";
    ASSERT_NE(fm.Font(1, 24), nullptr) << "Droid Sans Fallback missing";
    EXPECT_EQ(fm.FaceFor('A'), 0);
    EXPECT_EQ(fm.FaceFor(0x0416), 0); // Cyrillic Zhe
    EXPECT_EQ(fm.FaceFor(0x4F60), 1); // 你
    EXPECT_EQ(fm.FaceFor(0x30D6), 1); // katakana Bu

    GTextField t;
    t.SetFontSize(40);
    t.SetText("Score 你好");
    const TextLayout& l = t.layout();
    ASSERT_GE(l.runs.size(), 3u);
    EXPECT_EQ(l.runs.front().face, 0);
    EXPECT_EQ(l.runs.back().face, 1);
    EXPECT_GT(l.runs.back().width, 30); // a real CJK glyph is nearly square, not a missing box
    EXPECT_FLOAT_EQ(t.width(), std::ceil(l.width));

    // Measurements and glyph runs are cached: the same text again measures nothing new.
    size_t misses = fm.measureMisses;
    GTextField again;
    again.SetFontSize(40);
    again.SetText("Score 你好");
    EXPECT_EQ(fm.measureMisses, misses);
    SDL_Surface* a = fm.RenderRun("你好", 1, 40);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(fm.RenderRun("你好", 1, 40), a);
}

// The default chain is the build's fontconfig look-up; at run time fontconfig answers by family and
// names no file for a family that is not installed (its best match would be another font).
TEST_F(TextTest, SystemFontsAreFoundByFamilyThroughFontconfig) {
    const auto chain = FontManager::DefaultChain();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(FontManager::SystemFontFile("DejaVu Sans:style=Book"), chain[0]);
    EXPECT_EQ(FontManager::SystemFontFile("Droid Sans Fallback"), chain[1]);
    EXPECT_EQ(FontManager::SystemFontFile("Kestro No Such Family"), "");
}

TEST_F(TextTest, WrappingShrinkingAndRichTextImages) {
    GTextField wrap;
    wrap.SetAutoSize(AutoSizeType::Height);
    wrap.SetSize(300, 10);
    wrap.SetFontSize(40);
    wrap.SetText("one two three four five six");
    EXPECT_GT(wrap.layout().lineWidths.size(), 1u);
    for (float w : wrap.layout().lineWidths)
        EXPECT_LE(w, 300.5f);
    EXPECT_GT(wrap.height(), 80);

    GTextField cjk; // no spaces: breaks between characters
    cjk.SetAutoSize(AutoSizeType::Height);
    cjk.SetSize(200, 10);
    cjk.SetFontSize(40);
    cjk.SetText("方块消除方块消除方块消除");
    EXPECT_GE(cjk.layout().lineWidths.size(), 2u);

    GTextField shrink;
    shrink.SetAutoSize(AutoSizeType::Shrink);
    shrink.SetSize(200, 60);
    shrink.SetFontSize(48);
    shrink.SetText("A rather long title");
    EXPECT_LT(shrink.shownFontSize(), 48);
    EXPECT_LE(shrink.layout().width, 200.5f);
    EXPECT_FLOAT_EQ(shrink.width(), 200); // the box keeps its size

    GRichTextField rich;
    rich.SetSize(800, 10);
    rich.SetFontSize(40);
    rich.SetText("x <img src='ui://Demo/star' width='50' height='50'> [color=#ff0000]y[/color]");
    int images = 0;
    for (auto& r : rich.layout().runs)
        if (r.image) {
            ++images;
            EXPECT_EQ(r.image, UIPackage::GetItemByURL("ui://Demo/star"));
            EXPECT_FLOAT_EQ(r.width, 50);
        }
    EXPECT_EQ(images, 1);
    EXPECT_TRUE(rich.layout().runs.back().hasColor);
}

} // namespace
} // namespace kb::ui::test

namespace kb::ui::test {
namespace {

// The lines of a layout as texts, in order (runs share a line when they share a top).
std::vector<std::string> LinesOf(const TextLayout& l) {
    std::vector<std::pair<float, std::string>> lines;
    for (const PlacedRun& r : l.runs) {
        if (lines.empty() || std::abs(lines.back().first - r.y) > 0.5f)
            lines.push_back({r.y, ""});
        lines.back().second += r.text;
    }
    std::vector<std::string> out;
    for (auto& [y, t] : lines)
        out.push_back(t);
    return out;
}

std::string FirstChar(const std::string& s) {
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return s.substr(0, n);
}

std::string LastChar(const std::string& s) {
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return s.substr(i);
}

TEST_F(TextTest, JapaneseAndChineseLinesKeepTheirLineBreakingRules) {
    const std::vector<std::string> noStart = {"。", "、", "」", "）", "！", "？", "!", "?"};
    const std::vector<std::string> noEnd = {"「", "（"};
    const char* texts[] = {
        "ブロックを「ホルダー」に置くと、新しい形が三つ来ます。がんばって！",
        "把方块拖到棋盘上（空格里）。填满一行或一列就会消除！再试一次？",
        "行を揃えよう。列も揃えよう。「回転」を使おう?",
    };
    int wrapped = 0;
    for (const char* text : texts) {
        auto spans = ParseRichText(text, false);
        for (int chars = 3; chars <= 14; ++chars) {
            TextLayout l =
                LayoutText(spans, 24, 24.0f * static_cast<float>(chars) + 2, 2, AlignType::Left, 0);
            auto lines = LinesOf(l);
            wrapped += lines.size() > 1;
            for (size_t i = 0; i < lines.size(); ++i) {
                ASSERT_FALSE(lines[i].empty());
                if (i > 0) {
                    for (const auto& c : noStart)
                        EXPECT_NE(FirstChar(lines[i]), c) << text << " at " << chars << ": " << lines[i];
                }
                if (i + 1 < lines.size()) {
                    for (const auto& c : noEnd)
                        EXPECT_NE(LastChar(lines[i]), c) << text << " at " << chars << ": " << lines[i];
                }
            }
            std::string joined;
            for (const auto& line : lines)
                joined += line;
            EXPECT_EQ(joined, text); // nothing lost or doubled
        }
    }
    EXPECT_GT(wrapped, 20);
}

// Where each line starts in the text (spaces dropped at a wrap are skipped); empty when the lines are
// not the text in order.
std::vector<size_t> LineStarts(const std::string& text, const std::vector<std::string>& lines) {
    std::vector<size_t> starts;
    size_t pos = 0;
    for (const auto& line : lines) {
        while (pos < text.size() && text[pos] == ' ' && text.compare(pos, line.size(), line) != 0)
            ++pos;
        if (text.compare(pos, line.size(), line) != 0)
            return {};
        starts.push_back(pos);
        pos += line.size();
    }
    return pos == text.size() ? starts : std::vector<size_t>{};
}

// Units that no wrap may cut, in every script: a letter and its combining marks, a word, a word with
// the mark that closes it; while a hyphen and a change from Latin to CJK are places to break.
TEST_F(TextTest, LinesNeverCutALetterFromItsMarksOrAWordFromItsClosingMark) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> whole;  // never split over two lines
        std::vector<std::string> breaks; // some width starts a line after this beginning (and its spaces)
    };
    const std::vector<Case> cases = {
        {"kana with a combining voiced mark",
         "ひらか\u3099なとカタカ\u3099ナとは\u309Aん",
         {"か\u3099", "カ\u3099", "は\u309A"},
         {"ひ"}},
        {"Latin letters with combining accents",
         "Cafe\u0301 re\u0301sume\u0301 fiance\u0301e",
         {"Cafe\u0301", "re\u0301sume\u0301"},
         {"Cafe\u0301 "}},
        {"Vietnamese stacked marks",
         "Tie\u0302\u0301ng Vie\u0323\u0302t ngu\u031B\u0303",
         {"Tie\u0302\u0301ng", "Vie\u0323\u0302t", "ngu\u031B\u0303"},
         {}},
        {"Devanagari vowel signs and virama", "नमस्ते दुनिया खेलो", {"नमस्ते", "दुनिया", "खेलो"}, {}},
        {"Latin inside Chinese and Japanese",
         "使用Rotate道具。Score 100点！",
         {"Rotate", "Score", "具。", "点！"},
         {"使", "使用"}},
        {"French space before a closing mark", "Bravo ! Encore ?", {"Bravo !", "Encore ?"}, {}},
        {"hyphenated word", "well-known game", {"well-", "known"}, {"well-"}},
    };
    for (const auto& c : cases) {
        auto spans = ParseRichText(c.text, false);
        std::vector<bool> seenBreak(c.breaks.size(), false);
        for (int px = 1; px <= 24 * 16; px += 6) {
            auto lines = LinesOf(LayoutText(spans, 24, static_cast<float>(px), 2, AlignType::Left, 0));
            auto starts = LineStarts(c.text, lines);
            ASSERT_EQ(starts.size(), lines.size()) << c.name << " at " << px << " px: text lost or doubled";
            for (size_t li = 1; li < starts.size(); ++li) {
                for (const auto& w : c.whole)
                    for (size_t at = c.text.find(w); at != std::string::npos; at = c.text.find(w, at + 1))
                        EXPECT_FALSE(starts[li] > at && starts[li] < at + w.size())
                            << c.name << " at " << px << " px cuts \"" << w << "\": " << lines[li];
                for (size_t b = 0; b < c.breaks.size(); ++b)
                    seenBreak[b] =
                        seenBreak[b] || starts[li] == c.text.find_first_not_of(' ', c.breaks[b].size());
            }
        }
        for (size_t b = 0; b < c.breaks.size(); ++b)
            EXPECT_TRUE(seenBreak[b]) << c.name << ": no line starts after \"" << c.breaks[b] << "\"";
    }
}

} // namespace
} // namespace kb::ui::test
