/*
 * Turns UI text into positioned glyph runs and draws them. Markup or plain text is split into
 * spans, spans into paragraphs, paragraphs into pieces that cannot be broken, and pieces into
 * lines whose placed runs form a TextLayout. FontManager supplies the fonts, measures and glyph
 * surfaces for this; its caches are keyed by face, the index of a font in the chain, so a new
 * chain starts by emptying them. GTextField rebuilds its layout when marked dirty and draws it
 * through a RenderContext. GTextInput adds editing at the end of the text, a prompt, password dots
 * and a caret.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <linebreak.h>
#include <pugixml.hpp>

#include "BuildSettings.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Render.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb::ui {

// ---- UTF-8 ---------------------------------------------------------------------------------------

static uint32_t NextCodepoint(std::string_view s, size_t& i) {
    // Needs i < s.size(). It moves i on by at least one byte whatever the input, so loops over a
    // string end.
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; a stray continuation byte counts as length 1 and comes out
    // as U+FFFD at the end. Example: E4 B8 AD is a three-byte sequence, 4, then 0x138, then
    // 0x4E2D.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string is read as one broken byte, so nothing past the
    // view is touched.
    if (i + static_cast<size_t>(len) > s.size())
        len = 1;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // Only the lead byte is consumed when a later byte does not fit: E4 41 42 gives U+FFFD,
        // then 'A', then 'B'.
        if ((cc & 0xc0) != 0x80) {
            len = 1;
            cp = 0xfffd;
            break;
        }
        cp = (cp << 6) | (cc & 0x3f);
    }
    i += static_cast<size_t>(len);
    return len == 1 && c >= 0x80 ? 0xfffd : cp;
}

// Counts code points, not bytes or graphemes: "é中" has five bytes and gives 2. Each broken byte
// counts as one, in step with NextCodepoint.
size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        NextCodepoint(s, i);
        ++n;
    }
    return n;
}

// ---- fonts ---------------------------------------------------------------------------------------

FontManager& FontManager::Get() {
    static FontManager m;
    return m;
}

// The whole system fonts the build found through fontconfig; the game draws with the cut copies of its
// fonts bundle (UseFontsFromBundle) once that is loaded.
std::vector<std::string> FontManager::DefaultChain() {
    // The order is the face order: index 0 is the main face, whose line height and ascent set the
    // metrics of all text, and later ones fill in characters it lacks.
    const std::pair<const char*, const char*> fonts[] = {{build::kFontLatin, "DejaVu Sans:style=Book"},
                                                         {build::kFontCjk, "Droid Sans Fallback"}};
    std::vector<std::string> chain;
    // A font that is not found leaves an empty name in its slot, so the faces after it keep their
    // index. The error_code overload keeps a failed file check from throwing.
    for (const auto& [file, pattern] : fonts) {
        std::error_code ec;
        chain.push_back(std::filesystem::exists(file, ec) ? std::string(file) : SystemFontFile(pattern));
    }
    return chain;
}

// Looks an installed font up by pattern and returns its file, or an empty string when there is no
// configuration or no font of the wanted family.
std::string FontManager::SystemFontFile(const std::string& pattern) {
    // A configuration of our own, destroyed after the look-up: fontconfig's global one would live on.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return {};
    std::string file;
    if (FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()))) {
        // These two substitutions fill in the pattern and must come before FcFontMatch, which
        // expects a completed one.
        FcConfigSubstitute(config, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        FcChar8* family = nullptr;
        FcPatternGetString(want, FC_FAMILY, 0, &family);
        // Copied into a string because the pattern owns the bytes, and `family` is reused for the
        // match's names below.
        const std::string wanted = family ? reinterpret_cast<const char*>(family) : "";
        // FcFontMatch answers with the closest font even when the family is not installed, so the
        // result counts only if one of its family names equals the wanted one. A font can carry
        // several names, hence the loop over the index.
        if (FcPattern* match = FcFontMatch(config, want, &result)) {
            FcChar8* path = nullptr;
            bool sameFamily = false;
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
                sameFamily = sameFamily || wanted == reinterpret_cast<const char*>(family);
            if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(want);
    }
    FcConfigDestroy(config);
    if (file.empty())
        Kestro::LogUtil::LogWarningFormat("@FontManager no installed font matches \"{0}\"", pattern);
    return file;
}

// The system fonts are looked up when the manager is first used; no font is opened until Font asks
// for one.
FontManager::FontManager() : files_(DefaultChain()) {}

FontManager::~FontManager() {
    ClearCaches();
}

// Frees one cached run. The byte count must use the same pitch times height as RenderRun added,
// and the textures must go before the surface, as they are found by its address. Null is accepted
// because failed runs are cached as null.
void FontManager::DropRun(SDL_Surface* s) {
    if (!s)
        return;
    runBytes_ -= static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h);
    TextureCache::Forget(s);
    SDL_FreeSurface(s);
}

// Advances the walk counter that RenderRun stamps on the runs it returns, then frees runs by size
// or by age. Surfaces obtained earlier from RenderRun may be gone after this call.
void FontManager::TrimRuns() {
    ++walk_;
    // Over the byte budget everything goes at once, including runs still in use; those are
    // rendered again when next drawn.
    if (runBytes_ > kMaxRunBytes) {
        for (auto& [k, run] : surfaces_)
            DropRun(run.surface);
        surfaces_.clear();
        runBytes_ = 0;
        return;
    }
    // The age check runs once every kRunAgeWalks calls, so an unused run lives between one and
    // just under two such periods: one stamped right after a check is too young at the next and
    // goes at the one after.
    if (walk_ % kRunAgeWalks != 0)
        return;
    std::erase_if(surfaces_, [this](auto& entry) {
        if (walk_ - entry.second.walk < kRunAgeWalks)
            return false;
        DropRun(entry.second.surface);
        return true;
    });
}

// Empties whatever depends on the chain: runs, measures, open fonts and the character-to-face
// table. Font pointers and surfaces handed out before are invalid afterwards.
void FontManager::ClearCaches() {
    for (auto& [k, run] : surfaces_)
        DropRun(run.surface);
    surfaces_.clear();
    runBytes_ = 0;
    measures_.clear();
    // Fonts may only be closed while SDL_ttf is running; once it has shut down the pointers are
    // just dropped.
    if (TTF_WasInit()) {
        for (auto& [k, f] : fonts_)
            if (f)
                TTF_CloseFont(f);
    }
    fonts_.clear();
    faceOf_.clear();
}

void FontManager::SetChain(std::vector<std::string> files) {
    // Comes first because fonts opened from memory still read the bytes in data_, which is
    // released below. The same order holds in SetChainData.
    ClearCaches();
    files_ = std::move(files);
    data_.clear();
    missing_.clear();
}

void FontManager::SetChainData(std::vector<std::shared_ptr<const std::vector<uint8_t>>> data,
                               std::vector<std::string> names) {
    ClearCaches();
    // files_.size() is the number of faces everywhere else, so the names are cut or padded to one
    // per data block. They serve in error messages and as the file to open when a block is empty.
    names.resize(data.size());
    files_ = std::move(names);
    data_ = std::move(data);
    missing_.clear();
}

bool FontManager::EnsureInit() {
    // One attempt only: after a failure later calls return false at once, without another log
    // line.
    if (initTried_)
        return initOk_;
    initTried_ = true;
    initOk_ = TTF_WasInit() || TTF_Init() == 0;
    if (!initOk_)
        Kestro::LogUtil::LogErrorFormat("@FontManager TTF_Init failed: {0}", TTF_GetError());
    return initOk_;
}

bool FontManager::available() const {
    return initOk_ && !fonts_.empty();
}

// Returns the open font for a face and size, opening it on first use, or null. The font stays
// owned by the cache until ClearCaches.
TTF_Font* FontManager::Font(int face, int size) {
    if (!EnsureInit() || face < 0 || face >= static_cast<int>(files_.size()))
        return nullptr;
    // Clamped before the key is made, so sizes outside the range share the entry of the nearest
    // limit.
    size = std::clamp(size, 1, 512);
    // Face in the high half, size in the low half: face 1 at size 24 gives 0x100000018.
    uint64_t key = (static_cast<uint64_t>(face) << 32) | static_cast<uint32_t>(size);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;
    // SetChain and SetChainData empty this table, so it is sized again here for the current chain.
    if (missing_.size() < files_.size())
        missing_.resize(files_.size(), false);
    TTF_Font* f = nullptr;
    if (!missing_[static_cast<size_t>(face)]) {
        // Bytes in memory win; a face without them is opened by its file name.
        const auto& mem =
            static_cast<size_t>(face) < data_.size() ? data_[static_cast<size_t>(face)] : nullptr;
        if (mem && !mem->empty()) {
            // The bytes stay owned by data_ for as long as the font is open.
            SDL_RWops* rw = SDL_RWFromConstMem(mem->data(), static_cast<int>(mem->size()));
            f = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
        } else {
            f = TTF_OpenFont(files_[static_cast<size_t>(face)].c_str(), size);
        }
    }
    // One failed open marks the whole face as missing: other sizes are not tried again and the
    // error is logged once per chain.
    if (!f && !missing_[static_cast<size_t>(face)]) {
        Kestro::LogUtil::LogErrorFormat("@FontManager cannot open font {0}: {1}",
                                        files_[static_cast<size_t>(face)], TTF_GetError());
        missing_[static_cast<size_t>(face)] = true;
    }
    // Null is stored too, so asking again for a font that failed costs one look-up.
    fonts_[key] = f;
    return f;
}

// Finds the first face in the chain that has the character. When none has it the answer is face 0.
// Both results are remembered until the caches are cleared.
int FontManager::FaceFor(uint32_t cp) {
    auto it = faceOf_.find(cp);
    if (it != faceOf_.end())
        return it->second;
    int face = 0;
    for (int i = 0; i < static_cast<int>(files_.size()); ++i) {
        // The size does not matter for whether a glyph exists; a fixed one lets all these checks
        // share one open font per face.
        TTF_Font* f = Font(i, 32);
        if (f && TTF_GlyphIsProvided32(f, cp)) {
            face = i;
            break;
        }
    }
    faceOf_[cp] = face;
    return face;
}

// Key shared by the measure and surface caches: "ab" in face 1 at size 24 becomes "ab", the
// separator 0x1F, then "1:24".
static std::string RunKey(const std::string& s, int face, int size) {
    std::string k = s;
    k += '\x1f';
    k += std::to_string(face);
    k += ':';
    k += std::to_string(size);
    return k;
}

// Width of a run in one face, from the cache or measured by SDL_ttf. Without a usable font it is
// estimated from the number of characters: four at size 20 give 4 * 20 * 0.55 = 44.
float FontManager::MeasureRun(const std::string& s, int face, int size) {
    if (s.empty())
        return 0;
    std::string key = RunKey(s, face, size);
    auto it = measures_.find(key);
    if (it != measures_.end())
        return it->second;
    ++measureMisses;
    float w;
    int iw = 0, ih = 0;
    TTF_Font* f = Font(face, size);
    if (f && TTF_SizeUTF8(f, s.c_str(), &iw, &ih) == 0)
        w = static_cast<float>(iw);
    else
        w = static_cast<float>(Utf8Length(s)) * static_cast<float>(size) * 0.55f; // no font: keep layout sane
    // A text's measures are cheap to take again: a few thousand (a few hundred KB) are kept.
    if (measures_.size() > 4000)
        measures_.clear();
    measures_[key] = w;
    return w;
}

// Uses face 0 whatever face the text needs, so a line does not change height when a fallback font
// joins in. Without a font a fixed share of the size is returned, as in Ascent.
float FontManager::LineHeight(int size) {
    TTF_Font* f = Font(0, size);
    return f ? static_cast<float>(TTF_FontHeight(f)) : static_cast<float>(size) * 1.17f;
}

float FontManager::Ascent(int face, int size) {
    TTF_Font* f = Font(face, size);
    return f ? static_cast<float>(TTF_FontAscent(f)) : static_cast<float>(size) * 0.93f;
}

// Returns the glyph surface of a run, rendered on first use. The cache keeps ownership: the caller
// must not free it, nor hold it past TrimRuns or ClearCaches.
SDL_Surface* FontManager::RenderRun(const std::string& s, int face, int size) {
    if (s.empty())
        return nullptr;
    std::string key = RunKey(s, face, size);
    auto it = surfaces_.find(key);
    if (it != surfaces_.end()) {
        // Marks the run as used in this walk, which keeps TrimRuns from dropping it for age.
        it->second.walk = walk_;
        return it->second.surface;
    }
    TTF_Font* f = Font(face, size);
    SDL_Surface* surf = nullptr;
    if (f) {
        // Rendered in white so that one surface serves every colour; DrawLayout tints it when
        // drawing.
        SDL_Surface* raw = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
        if (raw) {
            surf = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    if (surf)
        runBytes_ += static_cast<size_t>(surf->pitch) * static_cast<size_t>(surf->h);
    // A failed rendering is stored as null and adds no bytes, so it is not tried again until it
    // ages out or the caches are cleared.
    surfaces_[key] = {surf, walk_};
    return surf;
}

// ---- rich text -----------------------------------------------------------------------------------

namespace {

TextSpan BreakSpan() {
    TextSpan s;
    s.kind = TextSpan::Kind::Break;
    return s;
}

// Open colour and size tags, innermost last. An empty stack means the field's own colour or size
// applies.
struct StyleState {
    std::vector<Color> colors;
    std::vector<int> sizes;
};

void PushText(std::vector<TextSpan>& out, std::string_view text, const StyleState& st) {
    // Line breaks inside text become their own spans.
    size_t start = 0;
    // Runs one step past the end so that the last stretch is stored as well. "a\n\nb" gives text,
    // break, break, text; an empty stretch adds no text span.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (i > start) {
                TextSpan s;
                s.text = std::string(text.substr(start, i - start));
                if (!st.colors.empty()) {
                    s.hasColor = true;
                    s.color = st.colors.back();
                }
                if (!st.sizes.empty())
                    s.size = st.sizes.back();
                // Text in the same style joins the span before it: "a[size=20][/size]b" ends up as
                // the single span "ab".
                if (!out.empty() && out.back().kind == TextSpan::Kind::Text &&
                    out.back().hasColor == s.hasColor && out.back().color == s.color &&
                    out.back().size == s.size)
                    out.back().text += s.text;
                else
                    out.push_back(std::move(s));
            }
            if (i < text.size())
                out.push_back(BreakSpan());
            start = i + 1;
        }
    }
}

std::string Lower(std::string_view s) {
    std::string o(s);
    for (auto& c : o)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}

// Attributes of an html-ish tag body: name = 'v', name="v", name=v (spaces around '=' allowed).
std::vector<std::pair<std::string, std::string>> ParseAttributes(std::string_view body) {
    // Names are lowercased, values keep their case. The body " src='a' width=20/" gives src = a
    // and width = 20; a name without '=' gets an empty value.
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    auto skip = [&] {
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
            ++i;
    };
    while (true) {
        skip();
        size_t ns = i;
        while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) && body[i] != '=' &&
               body[i] != '/')
            ++i;
        // No name starts here: a stray '/' or '=' is stepped over, which also keeps the loop
        // moving.
        if (i == ns) {
            if (i < body.size()) {
                ++i;
                continue;
            }
            break;
        }
        std::string name = Lower(body.substr(ns, i - ns));
        skip();
        std::string value;
        if (i < body.size() && body[i] == '=') {
            ++i;
            skip();
            if (i < body.size() && (body[i] == '\'' || body[i] == '"')) {
                char q = body[i++];
                size_t vs = i;
                while (i < body.size() && body[i] != q)
                    ++i;
                value = std::string(body.substr(vs, i - vs));
                if (i < body.size())
                    ++i;
            } else {
                size_t vs = i;
                while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) &&
                       body[i] != '>')
                    ++i;
                value = std::string(body.substr(vs, i - vs));
                // An unquoted value runs up to the next space, so the slash of a self-closing tag
                // sticks to it: "20/" becomes "20".
                if (!value.empty() && value.back() == '/')
                    value.pop_back();
            }
        }
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

} // namespace

// Splits marked-up text into spans. Square-bracket tags are read in either mode, angle-bracket
// tags only with `html`. A tag that is unknown or has an unusable value is not swallowed: its
// characters stay in the text as written.
std::vector<TextSpan> ParseRichText(std::string_view text, bool html) {
    std::vector<TextSpan> out;
    StyleState st;
    std::string literal;
    // Stores the text gathered so far under the current style. It has to run before a style stack
    // changes, or the text before the tag would take the new style.
    auto flush = [&] {
        PushText(out, literal, st);
        literal.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '[') {
            size_t close = text.find(']', i);
            if (close != std::string_view::npos) {
                std::string tag = Lower(text.substr(i + 1, close - i - 1));
                bool handled = true;
                Color col;
                if (tag.rfind("color=", 0) == 0 && Color::Parse(tag.substr(6), col)) {
                    flush();
                    st.colors.push_back(col);
                } else if (tag == "/color" && !st.colors.empty()) {
                    flush();
                    st.colors.pop_back();
                } else if (tag.rfind("size=", 0) == 0 && std::atoi(tag.c_str() + 5) > 0) {
                    flush();
                    st.sizes.push_back(std::atoi(tag.c_str() + 5));
                } else if (tag == "/size" && !st.sizes.empty()) {
                    flush();
                    st.sizes.pop_back();
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "u" ||
                           tag == "/u") {
                    // styles the fonts cannot show: dropped, the text stays
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        } else if (c == '<' && html) {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view body = text.substr(i + 1, close - i - 1);
                size_t nameEnd = 0;
                while (nameEnd < body.size() && !std::isspace(static_cast<unsigned char>(body[nameEnd])) &&
                       body[nameEnd] != '/')
                    ++nameEnd;
                // The scan above stops at '/', so it ends at once on a closing tag; the name is
                // then read again with its slash, as "/font". For "br/" the first scan already
                // gives "br".
                if (nameEnd == 0 && !body.empty() && body[0] == '/') {
                    nameEnd = 1;
                    while (nameEnd < body.size() && std::isalpha(static_cast<unsigned char>(body[nameEnd])))
                        ++nameEnd;
                }
                std::string name = Lower(body.substr(0, nameEnd));
                bool handled = true;
                if (name == "img") {
                    flush();
                    TextSpan s;
                    s.kind = TextSpan::Kind::Image;
                    for (auto& [k, v] : ParseAttributes(body.substr(nameEnd))) {
                        if (k == "src")
                            s.src = v;
                        else if (k == "width")
                            s.width = std::strtof(v.c_str(), nullptr);
                        else if (k == "height")
                            s.height = std::strtof(v.c_str(), nullptr);
                    }
                    out.push_back(std::move(s));
                } else if (name == "br") {
                    flush();
                    out.push_back(BreakSpan());
                } else if (name == "font") {
                    flush();
                    Color col;
                    bool pushedColor = false;
                    for (auto& [k, v] : ParseAttributes(body.substr(nameEnd))) {
                        if (k == "color" && Color::Parse(v, col)) {
                            st.colors.push_back(col);
                            pushedColor = true;
                        } else if (k == "size" && std::atoi(v.c_str()) > 0)
                            st.sizes.push_back(std::atoi(v.c_str()));
                    }
                    // A tag without a readable colour pushes the current one again, so its closing
                    // tag has an entry to pop: in "<font color=..>a<font>b</font>c</font>" the
                    // letter c keeps the outer colour.
                    if (!pushedColor)
                        st.colors.push_back(st.colors.empty() ? Color{} : st.colors.back());
                } else if (name == "/font") {
                    flush();
                    if (!st.colors.empty())
                        st.colors.pop_back();
                } else if (name == "b" || name == "/b" || name == "i" || name == "/i" || name == "u" ||
                           name == "/u") {
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Reached by plain characters and by a bracket that opens no known tag; only that one
        // character is taken, so a real tag later in the text is still found.
        literal += c;
        ++i;
    }
    flush();
    return out;
}

// ---- layout --------------------------------------------------------------------------------------

namespace {
struct Piece { // an unbreakable unit: the text between two break opportunities, a space run, a picture
    // Positions of these runs count from the piece's own left edge; LayoutText adds the place of
    // the piece in its line.
    std::vector<PlacedRun> runs;
    float width = 0, height = 0, ascent = 0;
    bool space = false;
    bool lineBreak = false;
};

// One paragraph (the spans between two forced breaks) as one UTF-8 text, pictures standing in as
// U+FFFC, so the break rules also hold across colour and size changes.
struct Paragraph {
    std::string text;
    std::vector<std::pair<const TextSpan*, size_t>> spans; // each span and its first byte in `text`
};

// Three bytes long, so a picture covers a byte range like text does and AppendRange finds it by
// overlap.
constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";

// The byte ends of the units between break opportunities (UAX #14 through libunibreak): no break
// inside a grapheme (combining marks stay with their base), the Japanese and Chinese rules (closing
// marks never start a line, opening brackets never end one), words kept whole, spaces and hyphens as
// break points, any character of a script written without spaces.
// The library reads past a cut-off UTF-8 sequence (and asserts): every byte of a broken sequence is read
// as "?", which keeps each byte where it was.
std::string WellFormedUtf8(const std::string& text) {
    // The result has the same length as the input: "a", E4, "b" becomes "a?b". Offsets found in it
    // therefore fit the original paragraph, from which the runs are cut.
    std::string out = text;
    for (size_t i = 0; i < out.size();) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= out.size();
        for (size_t k = 1; ok && k < n; ++k)
            ok = (static_cast<unsigned char>(out[i + k]) >> 6) == 2;
        if (!ok) {
            // Only one byte is replaced before looking again, so an intact character right after
            // the broken byte survives.
            out[i++] = '?';
            continue;
        }
        i += n;
    }
    return out;
}

// Returns ascending end offsets, the last one being the text's size. For "ab cd" they are 3 and 5:
// the space belongs to the unit before the break.
std::vector<size_t> BreakEnds(const std::string& raw) {
    static std::once_flag once;
    // The library's tables must be set up once before its first use.
    std::call_once(once, [] { init_linebreak(); });
    if (raw.empty())
        return {0};
    const std::string text = WellFormedUtf8(raw);
    std::vector<char> brks(text.size());
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text.data()), text.size(), nullptr, brks.data());
    std::vector<size_t> ends;
    // The library puts its verdict on the last byte of a character, so the unit ends at i + 1. A
    // mandatory break counts merely as an opportunity here; forced line ends come from Break
    // spans.
    for (size_t i = 0; i < text.size(); ++i)
        if (brks[i] == LINEBREAK_ALLOWBREAK || brks[i] == LINEBREAK_MUSTBREAK)
            ends.push_back(i + 1);
    // The end of the text closes the last unit even when the library reports no break there, so no
    // text is lost.
    if (ends.empty() || ends.back() != text.size())
        ends.push_back(text.size());
    return ends;
}

// Appends bytes [from, to) of a paragraph to a piece: text as runs of one font face each, pictures.
void AppendRange(Piece& p, const Paragraph& para, size_t from, size_t to, int fontSize) {
    FontManager& fm = FontManager::Get();
    for (size_t k = 0; k < para.spans.size(); ++k) {
        const TextSpan& sp = *para.spans[k].first;
        size_t s0 = para.spans[k].second;
        size_t s1 = k + 1 < para.spans.size() ? para.spans[k + 1].second : para.text.size();
        // A unit may cross several spans, as when a colour changes inside a word; spans that do
        // not overlap the range are skipped.
        if (s1 <= from || s0 >= to)
            continue;
        if (sp.kind == TextSpan::Kind::Image) {
            PlacedRun r;
            r.image = PictureRef(UIPackage::GetItemByURL(sp.src));
            if (!r.image)
                Kestro::LogUtil::LogWarningFormat("@GRichTextField image {0} not found", sp.src);
            // Size from the tag first, then the picture's own, then a square of the font size. A
            // missing picture thus still takes up room, though nothing is drawn for it.
            r.width = sp.width > 0 ? sp.width
                      : r.image    ? static_cast<float>(r.image->width())
                                   : static_cast<float>(fontSize);
            r.height = sp.height > 0 ? sp.height
                       : r.image     ? static_cast<float>(r.image->height())
                                     : static_cast<float>(fontSize);
            r.x = p.width;
            p.width += r.width;
            p.height = std::max(p.height, r.height);
            // A picture's ascent is its whole height, so it stands on the baseline and pushes the
            // line's text down with it.
            p.ascent = std::max(p.ascent, r.height);
            p.runs.push_back(r);
            continue;
        }
        int size = sp.size > 0 ? sp.size : fontSize;
        // The overlap of range and span, counted from the span's start: range 3 to 8 in a span
        // covering 5 to 10 gives its first three bytes.
        std::string_view word =
            std::string_view(sp.text).substr(std::max(from, s0) - s0, std::min(to, s1) - std::max(from, s0));
        std::string cur;
        int curFace = -1;
        // Closes the run gathered so far. It reads curFace, so it must be called before the face
        // changes.
        auto emit = [&] {
            if (cur.empty())
                return;
            PlacedRun r;
            r.text = cur;
            r.face = curFace;
            r.size = size;
            r.hasColor = sp.hasColor;
            r.color = sp.color;
            r.width = fm.MeasureRun(cur, curFace, size);
            r.height = fm.LineHeight(size);
            r.x = p.width;
            p.width += r.width;
            p.height = std::max(p.height, r.height);
            // The ascent of face 0 is used for every face; LayoutText places runs by the same
            // value and DrawLayout corrects for the real face.
            p.ascent = std::max(p.ascent, fm.Ascent(0, size));
            p.runs.push_back(std::move(r));
            cur.clear();
        };
        for (size_t j = 0; j < word.size();) {
            size_t q = j;
            uint32_t c2 = NextCodepoint(word, q);
            // ASCII goes to face 0 without a look-up, so Latin letters look the same next to any
            // script.
            int face = (c2 < 0x80) ? 0 : fm.FaceFor(c2);
            if (face != curFace) {
                emit();
                curFace = face;
            }
            cur.append(word.substr(j, q - j));
            j = q;
        }
        emit();
    }
}

// Each unit between break opportunities becomes a piece, its trailing spaces a space piece of their
// own (dropped at a wrap); spaces inside a unit ("mot !") stay in it.
void AppendPieces(std::vector<Piece>& pieces, const Paragraph& para, int fontSize) {
    if (para.text.empty())
        return;
    size_t start = 0;
    // "ab cd" with ends 3 and 5 becomes three pieces: "ab", a space piece, "cd". A unit made of
    // blanks alone gives only a space piece.
    for (size_t end : BreakEnds(para.text)) {
        size_t content = end;
        while (content > start && (para.text[content - 1] == ' ' || para.text[content - 1] == '\t'))
            --content;
        if (content > start) {
            Piece p;
            AppendRange(p, para, start, content, fontSize);
            pieces.push_back(std::move(p));
        }
        if (end > content) {
            Piece p;
            p.space = true;
            AppendRange(p, para, content, end, fontSize);
            pieces.push_back(std::move(p));
        }
        start = end;
    }
}

} // namespace

// Places spans into lines and returns the runs with their positions. A wrapWidth of 0 means no
// wrapping; a boxWidth of 0 aligns the lines within the widest of them.
TextLayout LayoutText(const std::vector<TextSpan>& spans, int fontSize, float wrapWidth, float lineSpacing,
                      AlignType align, float boxWidth) {
    FontManager& fm = FontManager::Get();
    std::vector<Piece> pieces;
    Paragraph para;
    for (const TextSpan& sp : spans) {
        if (sp.kind == TextSpan::Kind::Break) {
            AppendPieces(pieces, para, fontSize);
            para = Paragraph{};
            Piece p;
            p.lineBreak = true;
            pieces.push_back(p);
            continue;
        }
        // Keeps a pointer into `spans`, which stays valid because the paragraphs are used up
        // before this function returns.
        para.spans.emplace_back(&sp, para.text.size());
        if (sp.kind == TextSpan::Kind::Image)
            para.text += kObjectReplacement;
        else
            para.text += sp.text;
    }
    AppendPieces(pieces, para, fontSize);

    TextLayout out;
    struct Line {
        std::vector<const Piece*> pieces;
        float width = 0, height = 0, ascent = 0;
    };
    // Starts with one line, so empty text still has the height of a line. Lines point into
    // `pieces`, which must not grow from here on.
    std::vector<Line> lines(1);
    for (const Piece& p : pieces) {
        if (p.lineBreak) {
            lines.emplace_back();
            continue;
        }
        Line* line = &lines.back();
        // A space never starts a new line, and a piece too wide for an empty line is placed anyway
        // and sticks out. Half a unit of tolerance absorbs rounding. With wrap width 100, a 60
        // wide word, a 10 wide space and a 40 wide word make 110, so the second word wraps.
        if (wrapWidth > 0 && !line->pieces.empty() && !p.space && line->width + p.width > wrapWidth + 0.5f) {
            // Blanks at the wrap are taken back so that they do not shift centred or right-aligned
            // text: the line in that example ends at 60, not 70.
            while (!line->pieces.empty() && line->pieces.back()->space) {
                line->width -= line->pieces.back()->width;
                line->pieces.pop_back();
            }
            lines.emplace_back();
            line = &lines.back();
        }
        if (p.space && line->pieces.empty() && lines.size() > 1 && wrapWidth > 0)
            continue; // no leading space after a wrap
        line->pieces.push_back(&p);
        line->width += p.width;
        line->ascent = std::max(line->ascent, p.ascent);
        line->height = std::max(line->height, p.height);
    }
    float emptyLine = fm.LineHeight(fontSize);
    float y = 0;
    float maxW = 0;
    for (auto& l : lines)
        maxW = std::max(maxW, l.width);
    // Without a box, lines align to each other: widths 80 and 40, centred, start at 0 and 20.
    float alignBox = boxWidth > 0 ? boxWidth : maxW;
    for (size_t li = 0; li < lines.size(); ++li) {
        Line& l = lines[li];
        float lh = l.pieces.empty() ? emptyLine : l.height;
        float asc = l.pieces.empty() ? 0 : l.ascent;
        float x = align == AlignType::Left     ? 0
                  : align == AlignType::Center ? (alignBox - l.width) / 2
                                               : alignBox - l.width;
        for (const Piece* p : l.pieces) {
            for (const PlacedRun& r : p->runs) {
                PlacedRun placed = r;
                placed.x = x + r.x;
                // Text runs sit on the line's baseline; pictures stand on it.
                placed.y = r.image ? y + asc - r.height : y + asc - fm.Ascent(0, r.size);
                if (r.image && asc < r.height)
                    placed.y = y;
                out.runs.push_back(std::move(placed));
            }
            x += p->width;
        }
        out.lineWidths.push_back(l.width);
        // Spacing goes between lines only: three lines of 20 with spacing 4 make a height of 68.
        y += lh;
        if (li + 1 < lines.size())
            y += lineSpacing;
    }
    out.width = maxW;
    out.height = y;
    return out;
}

// ---- GTextField ----------------------------------------------------------------------------------

void GTextField::SetText(const std::string& t) {
    // Setting the same text again costs nothing. When the size follows the text, the layout is
    // rebuilt right away so that the object's size is already correct; otherwise it waits until
    // the layout is asked for or drawn.
    if (t == text_)
        return;
    text_ = t;
    dirty_ = true;
    MarkChanged();
    if (autoSize_ == AutoSizeType::Both || autoSize_ == AutoSizeType::Height)
        Rebuild();
}

void GTextField::SetFontSize(int s) {
    s = std::clamp(s, 1, 512);
    if (s == fontSize_)
        return;
    fontSize_ = s;
    dirty_ = true;
    MarkChanged();
    if (autoSize_ == AutoSizeType::Both || autoSize_ == AutoSizeType::Height)
        Rebuild();
}

void GTextField::SetAutoSize(AutoSizeType a) {
    autoSize_ = a;
    dirty_ = true;
    MarkChanged();
    Rebuild();
}

void GTextField::OnSizeChanged() {
    // Rebuild sets the size itself; the flag keeps that from marking the fresh layout as out of
    // date.
    if (!resizing_)
        dirty_ = true;
}

// This and the next three getters rebuild first if needed. The references they return show new
// content after a later rebuild, so they should not be kept.
const std::vector<TextSpan>& GTextField::spans() {
    if (dirty_)
        Rebuild();
    return spans_;
}

const TextLayout& GTextField::layout() {
    if (dirty_)
        Rebuild();
    return layout_;
}

// Size of the text at the authored font size, before any shrinking; layout() has the size actually
// shown.
Vec2 GTextField::textSize() {
    if (dirty_)
        Rebuild();
    return natural_;
}

int GTextField::shownFontSize() {
    if (dirty_)
        Rebuild();
    return shownSize_;
}

void GTextField::Rebuild() {
    // Cleared first, so a getter called while the object is being resized below does not start a
    // second rebuild.
    dirty_ = false;
    if (ubb_ || Html()) {
        spans_ = ParseRichText(text_, Html());
    } else {
        spans_.clear();
        // Plain text takes the same path without tags, so its line feeds still become breaks.
        PushText(spans_, text_, StyleState{});
    }
    // Done after parsing, so that line feeds and br tags alike turn into a space.
    if (singleLine_)
        for (auto& s : spans_)
            if (s.kind == TextSpan::Kind::Break) {
                s.kind = TextSpan::Kind::Text;
                s.text.assign(1, ' ');
            }
    // With both dimensions following the text there is no width to wrap at, so the lines run as
    // long as they are.
    bool wrap = !singleLine_ && autoSize_ != AutoSizeType::Both;
    float wrapWidth = wrap ? width_ : 0;
    float box = autoSize_ == AutoSizeType::Both ? 0 : width_;
    layout_ = LayoutText(spans_, fontSize_, wrapWidth, lineSpacing_, align_, box);
    natural_ = {layout_.width, layout_.height};
    shownSize_ = fontSize_;
    if (autoSize_ == AutoSizeType::Shrink && width_ > 0 && height_ > 0) {
        // Smaller sizes until the text fits the box (never below a third of the authored size).
        int minSize = std::max(1, fontSize_ / 3);
        // Each round scales by how far the text overshoots: font size 30 and text 200 wide in a
        // box of 100, with the height fitting, gives 15. At the smallest size, 10 here, the loop
        // stops even if the text still does not fit.
        while ((layout_.width > width_ + 0.5f || layout_.height > height_ + 0.5f) && shownSize_ > minSize) {
            float ratio =
                std::min(width_ / std::max(1.0f, layout_.width), height_ / std::max(1.0f, layout_.height));
            // At least one size smaller each round, which makes the loop end even when the ratio
            // rounds back to the same size.
            int next = std::min(shownSize_ - 1,
                                static_cast<int>(std::floor(static_cast<float>(shownSize_) * ratio)));
            shownSize_ = std::max(minSize, next);
            // Scales a copy of the authored sizes each time, so rounding does not add up and
            // spans_ keeps its sizes: a span of 40 in a field of 30 shown at 15 becomes 20.
            std::vector<TextSpan> scaled = spans_;
            for (auto& s : scaled)
                if (s.size > 0)
                    s.size = std::max(1, s.size * shownSize_ / fontSize_);
            layout_ = LayoutText(scaled, shownSize_, wrap ? width_ : 0, lineSpacing_, align_, box);
        }
    }
    // Rounded up so the box is never smaller than its text.
    resizing_ = true;
    if (autoSize_ == AutoSizeType::Both)
        SetSize(std::ceil(layout_.width), std::ceil(layout_.height));
    else if (autoSize_ == AutoSizeType::Height)
        SetSize(width_, std::ceil(layout_.height));
    resizing_ = false;
}

void GTextField::DrawLayout(RenderContext& ctx, const Affine& global, float alpha, const TextLayout& l,
                            Color base) {
    // Moves the whole text within the box: height 40 and text 20 high, centred, gives 10. Text
    // higher than the box gets a negative offset and sticks out on both sides when centred, at the
    // top when at the bottom.
    float dy = 0;
    if (valign_ == VertAlignType::Middle)
        dy = (height_ - l.height) / 2;
    else if (valign_ == VertAlignType::Bottom)
        dy = height_ - l.height;
    FontManager& fm = FontManager::Get();
    for (const PlacedRun& r : l.runs) {
        Rect dst{r.x, r.y + dy, r.width, r.height};
        if (r.image) {
            if (Picture p = r.image->picture())
                ctx.DrawRect(p.surface, global, dst, p.u0, p.v0, p.u1, p.v1,
                             Tint({255, 255, 255, 255}, alpha, ctx.grayed));
            continue;
        }
        // Counts the quad's two triangles but renders no glyphs, so a headless walk fills no
        // surface cache.
        if (ctx.headless()) {
            ctx.stats.triangles += 2;
            continue;
        }
        // Glyphs are rendered at the size the screen shows them (as pictures are decoded), then drawn
        // back at design size.
        const float k = PackageItem::pictureScale();
        // At size 20 and scale 1.5 the glyphs are rendered at 30 and `back` is 2/3: a surface 90
        // wide covers 60 design units.
        const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(r.size) * k)));
        const float back = static_cast<float>(r.size) / static_cast<float>(px);
        SDL_Surface* s = fm.RenderRun(r.text, r.face, px);
        if (!s)
            continue;
        dst.w = static_cast<float>(s->w) * back;
        dst.h = static_cast<float>(s->h) * back;
        // The layout placed the run by the ascent of face 0, so a run in another face is moved by
        // the difference to put it on the same baseline: ascents 28 and 25 at a `back` of 2/3 move
        // it down by 2.
        dst.y = r.y + dy + (fm.Ascent(0, px) - fm.Ascent(r.face, px)) * back;
        // A run's own colour replaces only red, green and blue; the opacity comes from the base
        // colour.
        ctx.DrawRect(
            s, global, dst, 0, 0, 1, 1,
            Tint(r.hasColor ? Color{r.color.r, r.color.g, r.color.b, base.a} : base, alpha, ctx.grayed));
    }
}

void GTextField::DrawContent(RenderContext& ctx, const Affine& global, float alpha) {
    if (text_.empty())
        return;
    if (dirty_)
        Rebuild();
    DrawLayout(ctx, global, alpha, layout_, color_);
}

static AlignType ParseAlign(std::string_view s) {
    return s == "center" ? AlignType::Center : s == "right" ? AlignType::Right : AlignType::Left;
}

// Writes the fields directly instead of through the setters, so the text is laid out once, at the
// end, with all of them in place. Attributes that are absent leave the defaults.
void GTextField::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    if (auto a = node.attribute("autoSize")) {
        std::string v = a.as_string();
        autoSize_ = v == "none"     ? AutoSizeType::None
                    : v == "height" ? AutoSizeType::Height
                    : v == "shrink" ? AutoSizeType::Shrink
                                    : AutoSizeType::Both;
    }
    GObject::Setup(node, ctx);
    if (auto a = node.attribute("fontSize"))
        fontSize_ = std::clamp(a.as_int(24), 1, 512);
    if (auto a = node.attribute("color"))
        Color::Parse(a.as_string(), color_);
    if (auto a = node.attribute("align"))
        align_ = ParseAlign(a.as_string());
    if (auto a = node.attribute("vAlign")) {
        std::string v = a.as_string();
        valign_ = v == "middle"   ? VertAlignType::Middle
                  : v == "bottom" ? VertAlignType::Bottom
                                  : VertAlignType::Top;
    }
    if (auto a = node.attribute("singleLine"))
        singleLine_ = a.as_bool();
    if (auto a = node.attribute("lineSpacing"))
        lineSpacing_ = a.as_float();
    if (auto a = node.attribute("ubb"))
        ubb_ = a.as_bool(true);
    text_ = node.attribute("text").as_string();
    dirty_ = true;
    Rebuild();
}

// ---- GTextInput ----------------------------------------------------------------------------------

GTextInput::GTextInput() {
    autoSize_ = AutoSizeType::None;
    ubb_ = false;
    singleLine_ = true;
    OnClick([this] {
        if (editable)
            if (GRoot* r = root())
                r->SetFocus(this);
    });
}

bool GTextInput::focused() const {
    GRoot* r = root();
    return r && r->focus() == this;
}

// Appends to the end of the text. Line breaks are removed first, so they do not count towards
// maxLength; a maxLength of 0 or less sets no limit. Changed is sent only if something was added.
void GTextInput::InsertText(const std::string& utf8) {
    if (!editable)
        return;
    std::string add;
    for (char c : utf8)
        if (c != '\n' && c != '\r')
            add += c;
    if (maxLength > 0) {
        size_t room = Utf8Length(text_) < static_cast<size_t>(maxLength)
                          ? static_cast<size_t>(maxLength) - Utf8Length(text_)
                          : 0;
        std::string cut;
        // Copies whole characters while there is room: maxLength 5, text "abc" and input "défg"
        // leave room for 2, so "dé" is added.
        for (size_t i = 0; i < add.size() && room > 0; --room) {
            size_t start = i;
            NextCodepoint(add, i);
            cut.append(add, start, i - start);
        }
        add = cut;
    }
    if (add.empty())
        return;
    SetText(text_ + add);
    DispatchEvent(EventType::Changed);
}

void GTextInput::DeleteBackward() {
    if (!editable || text_.empty())
        return;
    // Steps back over continuation bytes to the lead byte, so a whole code point goes: "a中" has
    // four bytes, i moves from 3 to 1, and "a" remains.
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xc0) == 0x80)
        --i;
    SetText(text_.substr(0, i));
    DispatchEvent(EventType::Changed);
}

void GTextInput::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GTextField::Setup(node, ctx);
    prompt_ = node.attribute("prompt").as_string();
    maxLength = node.attribute("maxLength").as_int(0);
    password = node.attribute("password").as_bool(false);
    editable = node.attribute("editable").as_bool(true);
}

void GTextInput::DrawContent(RenderContext& ctx, const Affine& global, float alpha) {
    // The caret follows the clock and the focus, the dots the public `password`: never reused.
    ctx.MarkVolatile();
    // The prompt is laid out anew for each drawing at half the opacity, without touching layout_,
    // which keeps belonging to the real text.
    if (text_.empty() && !prompt_.empty()) {
        std::vector<TextSpan> sp;
        PushText(sp, prompt_, StyleState{});
        TextLayout l = LayoutText(sp, fontSize_, 0, lineSpacing_, align_, width_);
        DrawLayout(ctx, global, alpha * 0.5f, l, color_);
    } else if (password) {
        std::string dots;
        // One star per code point, not per byte.
        for (size_t i = 0, n = Utf8Length(text_); i < n; ++i)
            dots += "*";
        std::vector<TextSpan> sp;
        PushText(sp, dots, StyleState{});
        TextLayout l = LayoutText(sp, fontSize_, 0, lineSpacing_, align_, width_);
        DrawLayout(ctx, global, alpha, l, color_);
    } else {
        GTextField::DrawContent(ctx, global, alpha);
    }
    // The doubled clock cut to an integer is even for half a unit and odd for the next, so the
    // caret shows from 0 to 0.5 and hides from 0.5 to 1.
    if (focused() && static_cast<int>(UITime::Now() * 2) % 2 == 0) {
        const TextLayout& l = layout();
        float cx = text_.empty() ? 0 : (l.runs.empty() ? 0 : l.runs.back().x + l.runs.back().width);
        float lh = FontManager::Get().LineHeight(fontSize_);
        // Same vertical rule as DrawLayout, applied to one line height, so the caret has a place
        // even when there is no text.
        float dy = valign_ == VertAlignType::Middle   ? (height_ - lh) / 2
                   : valign_ == VertAlignType::Bottom ? height_ - lh
                                                      : 0;
        ctx.DrawRect(nullptr, global, {cx + 1, dy, 2, lh}, 0, 0, 1, 1, Tint(color_, alpha, ctx.grayed));
    }
}

} // namespace kb::ui
