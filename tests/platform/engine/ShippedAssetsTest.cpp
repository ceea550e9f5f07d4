// What the smaller package relies on, checked on the package the build made (bin/StreamingAssets):
// every sound of the "audio" bundle decodes and plays through SDL2_mixer, and every character of every
// shipped text (language tables, UI packages, configuration) has a glyph in one of the fonts of the
// "fonts" bundle, the CJK one being cut down to those characters at build time.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Audio.h"
#include "platform/engine/SafeStream.h"

namespace fs = std::filesystem;
using namespace kb::engine;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::shared_ptr<AssetBundle> ShippedBundle(const std::string& name) {
    fs::path path = fs::path(Env("KB_BUILD_DIR")) / "bin/StreamingAssets/Android" / name;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return nullptr;
    Kestro::SafeStream::Unscramble(bytes.data(), bytes.size());
    return AssetBundle::LoadFromMemory(std::move(bytes), path.string());
}

// UTF-8 to code points; a malformed sequence yields U+FFFD (which then has to have a glyph too).
std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// The texts a player can see: every string value of the language tables and the text-bearing
// attributes of the UI packages, each with where it comes from.
std::map<std::string, std::string> ShippedTexts() {
    std::map<std::string, std::string> texts;
    fs::path assets = fs::path(Env("KB_SOURCE_DIR")) / "assets";
    for (auto& e : fs::directory_iterator(assets / "lang")) {
        std::ifstream in(e.path());
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        texts[e.path().filename().string()] = body; // keys and markup are ASCII, which the Latin font has
    }
    for (auto& e : fs::recursive_directory_iterator(assets / "ui")) {
        if (e.path().extension() != ".xml")
            continue;
        pugi::xml_document doc;
        if (!doc.load_file(e.path().c_str()))
            continue;
        for (pugi::xpath_node n : doc.select_nodes("//*[@text or @title]")) {
            for (const char* attr : {"text", "title"})
                if (auto a = n.node().attribute(attr))
                    texts[e.path().filename().string() + ":" + n.node().attribute("name").value()] +=
                        a.value();
        }
    }
    return texts;
}

class ShippedAssets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(0), 0); }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(ShippedAssets, EverySoundDecodesAndPlays) {
    auto audio = ShippedBundle("audio");
    ASSERT_NE(audio, nullptr);
    auto names = audio->GetAllAssetNames();
    ASSERT_GE(names.size(), 10u);
    // Without a sound device a clip still knows its length (read from the file, not decoded).
    std::map<std::string, float> undecoded;
    for (const auto& name : names) {
        auto clip = audio->LoadAsset<AudioClip>(name);
        ASSERT_NE(clip, nullptr) << name;
        undecoded[name] = clip->length();
    }
    ASSERT_TRUE(Audio::Init(true)) << "the dummy sound device opens";
    int streamed = 0;
    for (const auto& name : names) {
        EXPECT_EQ(fs::path(name).extension(), ".ogg") << name;
        auto clip = audio->LoadAsset<AudioClip>(name);
        ASSERT_NE(clip, nullptr) << name << " does not decode";
        EXPECT_GT(clip->length(), 0.02f) << name;
        EXPECT_NEAR(clip->length(), undecoded[name], 0.03f) << name;
        if (clip->streamed()) {
            // Music plays from its compressed bytes; nothing is decoded ahead.
            ASSERT_NE(clip->music(), nullptr) << name;
            EXPECT_EQ(clip->chunk(), nullptr) << name;
            EXPECT_GE(clip->length(), AudioClip::kStreamSeconds) << name;
            ASSERT_EQ(Mix_PlayMusic(clip->music(), 1), 0) << name << ": " << Mix_GetError();
            EXPECT_TRUE(Mix_PlayingMusic()) << name;
            Mix_HaltMusic();
            ++streamed;
            continue;
        }
        ASSERT_NE(clip->chunk(), nullptr) << name;
        int channel = Mix_PlayChannel(-1, clip->chunk(), 0);
        EXPECT_GE(channel, 0) << name << ": " << Mix_GetError();
        EXPECT_TRUE(Mix_Playing(channel)) << name;
        Mix_HaltChannel(channel);
    }
    EXPECT_EQ(streamed, 1) << "the music streams, the effects are decoded";
    Audio::Shutdown();
}

TEST_F(ShippedAssets, EveryCharacterOfEveryShippedTextHasAGlyph) {
    auto fonts = ShippedBundle("fonts");
    ASSERT_NE(fonts, nullptr);
    ASSERT_EQ(TTF_Init(), 0);
    std::vector<TTF_Font*> faces;
    std::vector<std::shared_ptr<TextAsset>> keep;
    for (const char* file : {"DejaVuSans.ttf", "DroidSansFallbackFull.ttf"}) {
        auto a = fonts->LoadAsset<TextAsset>(file);
        ASSERT_NE(a, nullptr) << file;
        keep.push_back(a);
        SDL_RWops* rw = SDL_RWFromConstMem(a->bytes().data(), static_cast<int>(a->bytes().size()));
        TTF_Font* f = TTF_OpenFontRW(rw, 1, 24);
        ASSERT_NE(f, nullptr) << file << ": " << TTF_GetError();
        faces.push_back(f);
    }
    auto texts = ShippedTexts();
    ASSERT_GT(texts.size(), 20u);
    std::set<char32_t> checked;
    int cjk = 0;
    for (const auto& [where, text] : texts) {
        for (char32_t cp : CodePoints(text)) {
            if (cp < 0x20 || !checked.insert(cp).second)
                continue;
            bool found = false;
            for (TTF_Font* f : faces)
                found = found || TTF_GlyphIsProvided32(f, static_cast<Uint32>(cp));
            EXPECT_TRUE(found) << "U+" << std::hex << static_cast<uint32_t>(cp) << " of " << where
                               << " has no glyph in any shipped font";
            cjk += cp >= 0x3000 ? 1 : 0;
        }
    }
    EXPECT_GT(cjk, 100) << "the Chinese and Japanese tables are among the texts checked";
    // What a player may type beyond the shipped texts: the Latin font keeps whole scripts.
    for (char32_t cp : {U'ğ', U'Ş', U'ı', U'ß', U'ø', U'Ł', U'ñ', U'ç', U'Ж', U'ё', U'Ω', U'€', U'…', U'→'})
        EXPECT_TRUE(TTF_GlyphIsProvided32(faces[0], static_cast<Uint32>(cp)))
            << "U+" << std::hex << static_cast<uint32_t>(cp) << " has no glyph in the Latin font";
    for (TTF_Font* f : faces)
        TTF_CloseFont(f);
    TTF_Quit();
}

} // namespace
