#pragma once
// The fonts the game ships (cut to the characters of its texts, in the build's assets folder) for tests
// that check what a text looks like, and whether those fonts can draw a character.
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Text.h"

namespace kbtest {

// Points the font manager at the shipped fonts; false when the build has none.
inline bool UseShippedFonts() {
    const char* build = std::getenv("KB_BUILD_DIR");
    const std::filesystem::path fonts = std::filesystem::path(build ? build : ".") / "assets" / "fonts";
    if (!std::filesystem::exists(fonts / "DejaVuSans.ttf"))
        return false;
    kb::ui::FontManager::Get().SetChain(
        {(fonts / "DejaVuSans.ttf").string(), (fonts / "DroidSansFallbackFull.ttf").string()});
    return true;
}

// Some font of the current chain has a glyph for the character (control characters need none).
inline bool HasGlyph(uint32_t cp) {
    if (cp < 0x20)
        return true;
    auto& fm = kb::ui::FontManager::Get();
    for (int face = 0; face < static_cast<int>(fm.chain().size()); ++face)
        if (TTF_Font* f = fm.Font(face, 32); f && TTF_GlyphIsProvided32(f, cp))
            return true;
    return false;
}

inline std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += static_cast<size_t>(n);
    }
    return out;
}

} // namespace kbtest
