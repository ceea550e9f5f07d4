/*
 * Feeds small folders of JSON sources to the language compiler, which must either write one
 * property list with a table for each language or refuse, name the source file at fault and write
 * nothing. The fixture gives each test a fresh folder with languages.json in place; the test adds
 * en.json and de.json and compiles. Output is read back both by a Python helper process and by the
 * game's PlistReader, so a mistake shared by writer and reader would still show. The closing tests
 * check the built game's own table and the escaping function.
 */
#include <array>
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "LangCompiler.h"
#include "rules/lang/PlistReader.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

class LangCompilerTest : public testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        dir = fs::path(testing::TempDir()) /
              ("kb_langc_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write("languages.json", {{"en", "English"}, {"de", "Deutsch"}});
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes with the statement, so the file is complete before a compile
    // reads it. ordered_json keeps the keys as written, which the key-order check depends on.
    void Write(const std::string& name, const ordered_json& doc) { std::ofstream(dir / name) << doc.dump(2); }

    std::string CompileErrors() {
        // A test may compile several times in one folder, so any earlier output goes first;
        // otherwise the check below could find an old file.
        fs::remove(dir / "Lang");
        std::string report;
        EXPECT_FALSE(kb::langc::Compile(dir, dir / "Lang", &report));
        EXPECT_FALSE(fs::exists(dir / "Lang")) << "nothing is written when the sources are refused";
        return report;
    }

    // The compiled file as Python's plistlib reads it.
    ordered_json ReadWithPython() {
        std::string cmd =
            std::string(KB_PYTHON3) + " '" + KB_READ_LANG_PY + "' '" + (dir / "Lang").string() + "'";
        std::string out;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        EXPECT_TRUE(pipe);
        std::array<char, 4096> buf;
        // A line longer than the buffer arrives in pieces, which are simply joined again.
        while (pipe && std::fgets(buf.data(), buf.size(), pipe))
            out += buf.data();
        // pclose also hands back the script's exit status, so a failing script is caught here. If
        // the pipe never opened, -1 fails the check without closing a null pipe.
        EXPECT_EQ(pipe ? ::pclose(pipe) : -1, 0);
        return ordered_json::parse(out);
    }

    fs::path dir;
};

TEST_F(LangCompilerTest, WritesATableBothReadersAgreeOn) {
    const std::string tricky = "Fish & <chips> \"quoted\" it's\nnext line";
    // The English keys are deliberately not alphabetical and the German file orders them
    // differently, so the order check below cannot pass by accident. NUM also swaps its
    // placeholders between the languages, which must be accepted.
    Write("en.json", {{"B_KEY", "Bee"}, {"A_KEY", tricky}, {"NUM", "x%num% of {0}"}});
    Write("de.json", {{"A_KEY", "Fisch & <Pommes>"}, {"NUM", "{0}: x%num%"}, {"B_KEY", "Biene"}});
    std::string report;
    ASSERT_TRUE(kb::langc::Compile(dir, dir / "Lang", &report)) << report;

    ordered_json py = ReadWithPython();
    EXPECT_EQ(py.begin().key(), "en");
    EXPECT_EQ(py["en"]["A_KEY"], tricky);
    EXPECT_EQ(py["de"]["A_KEY"], "Fisch & <Pommes>");
    EXPECT_EQ(py["de"]["de"], "Deutsch");
    EXPECT_EQ(py["en"]["de"], "Deutsch") << "display names are the languages' own, in every table";
    // Every table follows the English order.
    std::vector<std::string> deKeys;
    for (auto& [k, v] : py["de"].items())
        deKeys.push_back(k);
    // The language names come first, in the order of languages.json, then the texts in the order
    // of en.json.
    EXPECT_EQ(deKeys, (std::vector<std::string>{"en", "de", "B_KEY", "A_KEY", "NUM"}));

    std::ifstream in(dir / "Lang", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto root = kb::PlistReader::Read(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(*root->Find("en")->AsDict()->Find("A_KEY")->AsString(), tricky);
}

TEST_F(LangCompilerTest, RefusesAKeyMissingFromALanguage) {
    Write("en.json", {{"LB_PLAY", "Play"}, {"LB_SHOP", "Shop"}});
    Write("de.json", {{"LB_PLAY", "Spielen"}});
    std::string report = CompileErrors();
    EXPECT_NE(report.find("de.json: key \"LB_SHOP\" is missing"), std::string::npos) << report;
}

TEST_F(LangCompilerTest, RefusesTextsThatWouldNotReadBackAsWritten) {
    // The texts with odd spacing or markup all keep %num%, so they satisfy the placeholder rule
    // and are refused for not reading back.
    struct Case {
        ordered_json de;
        std::string message;
    } cases[] = {
        {{{"K", "x%val%"}}, "de.json: key \"K\" has placeholders x"},
        {{{"K", "two  spaces %num%"}}, "de.json: key \"K\" would not read back"},
        {{{"K", "line<br>break %num%"}}, "de.json: key \"K\" would not read back"},
        {{{"K", "&lt; %num%"}}, "de.json: key \"K\" would not read back"},
        {{{"K", 5}}, "de.json: key \"K\" must be a text"},
        {{{"K", ""}}, "de.json: key \"K\" is empty"},
    };
    Write("en.json", {{"K", "value %num%"}});
    for (const auto& c : cases) {
        Write("de.json", c.de);
        std::string report = CompileErrors();
        // A wanted message ending in x is cut before the x, so that case checks the wording but
        // not which placeholders are listed. The other messages end in other letters and are
        // compared whole.
        std::string want = c.message.back() == 'x' ? c.message.substr(0, c.message.size() - 1) : c.message;
        EXPECT_NE(report.find(want), std::string::npos) << c.de.dump() << "\n" << report;
    }
}

TEST_F(LangCompilerTest, RefusesBadSourceFiles) {
    Write("en.json", {{"K", "v"}});
    { std::ofstream(dir / "de.json") << "{ not json"; }
    EXPECT_NE(CompileErrors().find("de.json: not valid JSON"), std::string::npos);
    // Each table also holds the display names under the language codes, so a text with the key
    // "de" would collide with one of them.
    Write("de.json", {{"K", "v"}, {"de", "Deutsch"}});
    EXPECT_NE(CompileErrors().find("de.json: key \"de\" is a language code"), std::string::npos);
    fs::remove(dir / "de.json");
    EXPECT_NE(CompileErrors().find("de.json: cannot be read"), std::string::npos);
    Write("languages.json", {{"de", "Deutsch"}});
    EXPECT_NE(CompileErrors().find("languages.json: must list \"en\""), std::string::npos);
}

// The shipped table as Python's plistlib reads it holds exactly what the game's reader sees.
TEST(ShippedLangFile, PythonsReaderAndOursAgree) {
    // Reads the build's output, so the language file must have been generated before this test
    // runs.
    fs::path lang = fs::path(KB_BUILD_DIR_DEFAULT) / "generated/assets/Lang";
    std::string cmd = std::string(KB_PYTHON3) + " '" + KB_READ_LANG_PY + "' '" + lang.string() + "'";
    std::string out;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), pipe))
        out += buf.data();
    ASSERT_EQ(::pclose(pipe), 0);
    ordered_json py = ordered_json::parse(out);

    std::ifstream in(lang, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto root = kb::PlistReader::Read(bytes);
    ASSERT_TRUE(root);
    // With equal counts and a match at each position, neither reader can hold an entry the other
    // lacks. The assert also stops the test before an index could run past the end.
    ASSERT_EQ(root->Size(), py.size());
    size_t l = 0;
    for (auto& [code, table] : py.items()) {
        ASSERT_EQ(root->NameAt(l), code);
        const kb::PlistDict& ours = *root->ValueAt(l++).AsDict();
        ASSERT_EQ(ours.Size(), table.size()) << code;
        size_t k = 0;
        for (auto& [key, text] : table.items()) {
            EXPECT_EQ(ours.NameAt(k), key) << code;
            EXPECT_EQ(*ours.ValueAt(k++).AsString(), text.get<std::string>()) << code << " " << key;
        }
    }
}

TEST(LangCompiler, EscapesTheThreeMarkupCharacters) {
    // The ampersand must not be escaped after the others, or "&lt;" would turn into "&amp;lt;".
    // Quotes stay as they are, since they need no escaping in element text.
    EXPECT_EQ(kb::langc::EscapeXml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d\"e'f");
}

} // namespace
