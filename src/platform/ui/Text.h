#pragma once
// Text: fonts through SDL2_ttf with a fallback chain (each character is drawn with the first font that
// has it), a layout engine shared by plain and rich text, and the text objects. Measured runs and the
// rendered glyph runs are cached; a text object keeps its layout until its text or style changes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/GObject.h"
#include "platform/ui/UIPackage.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace kb::ui {

class PackageItem;

class FontManager {
public:
    static FontManager& Get();
    // Font files in fallback order. The default chain is DejaVu Sans, then Droid Sans Fallback.
    void SetChain(std::vector<std::string> files);
    // Fonts held in memory (from a bundle), in fallback order; `names` only label log lines.
    void SetChainData(std::vector<std::shared_ptr<const std::vector<uint8_t>>> data,
                      std::vector<std::string> names);
    const std::vector<std::string>& chain() const { return files_; }
    // The configure-time files of DejaVu Sans and Droid Sans Fallback; one no longer there is asked of
    // fontconfig by family (an empty name when that fails too: the face is then missing).
    static std::vector<std::string> DefaultChain();
    // The file fontconfig picks for a pattern ("DejaVu Sans:style=Book"), or "" when its best match is
    // another family (the font is not installed).
    static std::string SystemFontFile(const std::string& pattern);

    // Index in the chain of the font drawing `codepoint` (0 when none has it).
    int FaceFor(uint32_t codepoint);
    TTF_Font* Font(int face, int size);
    bool available() const;

    float MeasureRun(const std::string& utf8, int face, int size);
    float LineHeight(int size);
    float Ascent(int face, int size);
    // White glyphs with alpha, tinted when drawn. Cached; nullptr for empty runs or without fonts.
    SDL_Surface* RenderRun(const std::string& utf8, int face, int size);

    size_t cachedRuns() const { return surfaces_.size(); }
    // Pixel memory of the cached runs. Past kMaxRunBytes the cache is emptied by TrimRuns, which the
    // root calls before it walks a frame (never during one: the frame being recorded uses the runs).
    // TrimRuns also drops, every kRunAgeWalks walks, the runs no walk drew in the last kRunAgeWalks (a
    // score that moved on, the texts of a screen that closed): a long session keeps the runs its screens
    // show now, not every number it ever showed.
    static constexpr size_t kMaxRunBytes = 8u << 20;
    static constexpr uint64_t kRunAgeWalks = 600;
    size_t cachedRunBytes() const { return runBytes_; }
    void TrimRuns();
    // The next TrimRuns ages the runs: the walk before it must stamp every run shown.
    bool AgesAtNextTrim() const { return (walk_ + 1) % kRunAgeWalks == 0; }
    size_t cachedMeasures() const { return measures_.size(); }
    size_t openFonts() const { return fonts_.size(); }
    size_t measureMisses = 0;
    void ClearCaches();
    ~FontManager();

private:
    FontManager();
    bool EnsureInit();
    std::vector<std::string> files_;
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> data_; // parallel to files_ when in memory
    std::unordered_map<uint64_t, TTF_Font*> fonts_;
    std::unordered_map<uint32_t, int> faceOf_;
    std::unordered_map<std::string, float> measures_;
    struct Run {
        SDL_Surface* surface = nullptr;
        uint64_t walk = 0; // the last walk that drew it
    };
    void DropRun(SDL_Surface* s);
    std::unordered_map<std::string, Run> surfaces_;
    size_t runBytes_ = 0;
    uint64_t walk_ = 0;
    std::vector<bool> missing_;
    bool initTried_ = false, initOk_ = false;
};

enum class AlignType { Left, Center, Right };
enum class VertAlignType { Top, Middle, Bottom };
enum class AutoSizeType { None, Both, Height, Shrink };

// One piece of parsed text: a run of characters in one colour and size, an inline image or a line break.
struct TextSpan {
    enum class Kind { Text, Image, Break } kind = Kind::Text;
    std::string text;
    bool hasColor = false;
    Color color;
    int size = 0;    // 0 = the field's size
    std::string src; // images: "ui://Package/Item"
    float width = 0, height = 0;
};

// "[color=#rrggbb]..[/color]", "[size=N]..[/size]", "[b]" (ignored), and with html also
// "<img src='ui://..' width='..' height='..'>", "<br>", "<font color='#..' size='..'>..</font>".
// Unknown or unbalanced tags stay as literal text.
std::vector<TextSpan> ParseRichText(std::string_view text, bool html);

struct PlacedRun {
    float x = 0, y = 0, width = 0, height = 0; // y: top of the run within the text
    std::string text;
    int face = 0, size = 0;
    Color color;
    bool hasColor = false;
    PictureRef image; // inline picture
};

struct TextLayout {
    std::vector<PlacedRun> runs;
    std::vector<float> lineWidths;
    float width = 0, height = 0;
};

// wrapWidth <= 0: no wrapping. Alignment is applied within `boxWidth` (or the text's own width).
TextLayout LayoutText(const std::vector<TextSpan>& spans, int fontSize, float wrapWidth, float lineSpacing,
                      AlignType align, float boxWidth);

class GTextField : public GObject {
public:
    std::string text() const override { return text_; }
    void SetText(const std::string& t) override;
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s);
    Color color() const override { return color_; }
    void SetColor(Color c) override {
        if (!(c == color_)) {
            color_ = c;
            MarkChanged();
        }
    }
    AlignType align() const { return align_; }
    void SetAlign(AlignType a) {
        align_ = a;
        dirty_ = true;
        MarkChanged();
    }
    VertAlignType verticalAlign() const { return valign_; }
    void SetVerticalAlign(VertAlignType a) {
        valign_ = a;
        MarkChanged();
    }
    AutoSizeType autoSize() const { return autoSize_; }
    void SetAutoSize(AutoSizeType a);
    bool singleLine() const { return singleLine_; }
    void SetSingleLine(bool s) {
        singleLine_ = s;
        dirty_ = true;
        MarkChanged();
    }
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) {
        lineSpacing_ = s;
        dirty_ = true;
        MarkChanged();
    }
    bool ubbEnabled() const { return ubb_; }
    void SetUbbEnabled(bool u) {
        ubb_ = u;
        dirty_ = true;
        MarkChanged();
    }
    // Size the text needs (before shrinking).
    Vec2 textSize();
    // Font size used after shrinking to the box.
    int shownFontSize();
    const TextLayout& layout();
    const std::vector<TextSpan>& spans();
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

protected:
    void DrawContent(RenderContext& ctx, const Affine& global, float alpha) override;
    void OnSizeChanged() override;
    void DrawLayout(RenderContext& ctx, const Affine& global, float alpha, const TextLayout& l, Color base);
    virtual bool Html() const { return false; }
    void Rebuild();
    std::string text_;
    int fontSize_ = 24;
    Color color_{0, 0, 0, 255};
    AlignType align_ = AlignType::Left;
    VertAlignType valign_ = VertAlignType::Top;
    AutoSizeType autoSize_ = AutoSizeType::Both;
    bool singleLine_ = false;
    float lineSpacing_ = 3;
    bool ubb_ = true;
    bool dirty_ = true;
    bool resizing_ = false;
    int shownSize_ = 24;
    std::vector<TextSpan> spans_;
    TextLayout layout_;
    Vec2 natural_;
};

// Text with inline pictures, colours and line breaks.
class GRichTextField : public GTextField {
public:
    GRichTextField() { autoSize_ = AutoSizeType::Height; }

protected:
    bool Html() const override { return true; }
};

// Editable single text; focused by a click, fed by GRoot::InputText and GRoot::InputKey.
class GTextInput : public GTextField {
public:
    GTextInput();
    const std::string& promptText() const { return prompt_; }
    void SetPromptText(std::string p) {
        prompt_ = std::move(p);
        MarkChanged();
    }
    int maxLength = 0; // characters; 0 = unlimited
    bool password = false;
    bool editable = true;
    bool focused() const;
    void InsertText(const std::string& utf8);
    void DeleteBackward();
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

protected:
    void DrawContent(RenderContext& ctx, const Affine& global, float alpha) override;

private:
    std::string prompt_;
};

size_t Utf8Length(std::string_view s);

} // namespace kb::ui
