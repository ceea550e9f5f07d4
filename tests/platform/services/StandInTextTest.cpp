// The stand-ins' own screens (leaderboard, store review) in every language of the game, drawn with the
// fonts the game ships: every text fits and has its glyphs, and the signs no font has to carry (the
// rating stars, the close cross) are drawn.
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ShippedFonts.h"
#include "StandInTestSupport.h"
#include "TempDir.h"
#include "platform/services/games/LocalGamesServices.h"
#include "platform/services/review/LocalStoreReview.h"
#include "platform/services/review/StandInUi.h"
#include "util/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using kb::ui::GComponent;
using kb::ui::GObject;
using kb::ui::GTextField;

class StandInTextTest : public kbtest::StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        ASSERT_TRUE(kbtest::UseShippedFonts());
    }
    // The text source and the font chain belong to the whole process, not to this fixture. Both
    // are put back before the base class tears down, or the next test would run with the last
    // language and the shipped fonts.
    void TearDown() override {
        kb::services::standin::SetTextSource({});
        kb::ui::FontManager::Get().SetChain(kb::ui::FontManager::DefaultChain());
        StandInTest::TearDown();
    }
    static bool HasGlyph(uint32_t cp) { return kbtest::HasGlyph(cp); }
    // Walks the tree depth first and builds a dotted path on the way down, so a failure names the
    // language, the screen and the text field. Empty fields are skipped and not counted.
    void CheckTexts(GComponent* comp, const std::string& where) {
        for (GObject* child : comp->children()) {
            if (auto* tf = child->As<GTextField>(); tf && !tf->text().empty()) {
                const std::string what = where + "." + child->name() + " \"" + tf->text() + "\"";
                const auto& layout = tf->layout();
                // Half a unit of slack lets rounding in the measured width pass.
                EXPECT_LE(layout.width, tf->width() + 0.5f) << what;
                // A text may shrink to fit, but not below half its authored size and never below
                // 18: a 48 font may go down to 24, a 30 font only to 18.
                EXPECT_GE(tf->shownFontSize(), std::max(18, tf->fontSize() / 2)) << what;
                for (uint32_t cp : kbtest::CodePoints(tf->text()))
                    EXPECT_TRUE(HasGlyph(cp)) << what << ": no glyph for U+" << std::hex << cp;
                ++checked;
            }
            if (auto* c = child->As<GComponent>())
                CheckTexts(c, where + "." + child->name());
        }
    }
    int checked = 0;
};

TEST_F(StandInTextTest, LeaderboardAndReviewSpeakEveryLanguageWithGlyphsThatFit) {
    kbtest::LogCapture quiet;
    // A control for the glyph check: U+2605 is the black star, which the shipped fonts lack. If
    // HasGlyph answered true for everything, the checks below would prove nothing.
    EXPECT_FALSE(HasGlyph(0x2605)) << "the check cannot tell a missing glyph";
    kbtest::TempDir dir;
    auto games = std::make_shared<kb::services::LocalGamesServices>(dir.str());
    games->Activate();
    games->Authenticate({});
    Run(0.05f);
    games->ReportScore(1290, "board", {});
    Run(0.05f);
    auto review = std::make_shared<kb::services::LocalStoreReview>();
    int languages = 0;
    for (const auto& file :
         fs::directory_iterator(std::string(std::getenv("KB_SOURCE_DIR")) + "/assets/lang")) {
        // languages.json lies in the same folder but is no language of its own, so it is neither
        // loaded nor counted.
        if (file.path().filename() == "languages.json")
            continue;
        std::ifstream in(file.path());
        // The last two arguments make a broken file throw and let comments in the JSON pass. The
        // table is held by a shared_ptr because the text source captures it and outlives this turn
        // of the loop.
        auto texts = std::make_shared<nlohmann::json>(nlohmann::json::parse(in, nullptr, true, true));
        kb::services::standin::SetTextSource([texts](const std::string& key) {
            auto it = texts->find(key);
            // A missing key, or one whose value is no string, comes back as the key itself, so the
            // screen shows the key in place of a text.
            return it != texts->end() && it->is_string() ? it->get<std::string>() : key;
        });
        const std::string lang = file.path().stem().string();
        games->ShowLeaderboardUI("board");
        Run(0.1f);
        auto* board = dynamic_cast<kb::ui::Window*>(games->window());
        ASSERT_NE(board, nullptr);
        CheckTexts(board->contentPane(), lang + " leaderboard");
        if (lang != "en") {
            EXPECT_NE(board->contentPane()->GetChildByPath("panel.title")->text(), "Leaderboard")
                << lang << ": the title is not translated";
        }
        games->CloseWindow();
        review->LaunchReviewFlow({});
        Run(0.1f);
        auto* dialog = dynamic_cast<kb::ui::Window*>(review->dialog());
        ASSERT_NE(dialog, nullptr);
        CheckTexts(dialog->contentPane(), lang + " review");
        if (lang == "en") {
            // The signs are drawn: gold in the middle of a star, white in the middle of the cross.
            SDL_Surface* shot = Shot("standin-review.png");
            auto* star = dialog->contentPane()->GetChildByPath("panel.star3");
            kb::ui::Vec2 p = star->LocalToGlobal({star->width() / 2, star->height() / 2});
            // The sample is taken in the middle of the third star, converted to root coordinates.
            // The bounds leave room for shading: much red, a fair amount of green, little blue.
            SDL_Color c = PixelAt(shot, p.x, p.y);
            EXPECT_TRUE(c.r > 230 && c.g > 170 && c.b < 110) << "no star drawn";
            SDL_FreeSurface(shot);
        }
        auto* notNow = dialog->contentPane()->GetChildByPath("panel.notNow");
        ASSERT_NE(notNow, nullptr);
        // The dialog is closed by a real tap, which also leaves no dialog open for the next
        // language.
        kbtest::TapCentre(root.get(), notNow);
        Run(0.1f);
        EXPECT_EQ(review->dialog(), nullptr);
        ++languages;
    }
    // Both counts guard against a loop that passes by doing nothing: nine languages must be found,
    // and more than 90 texts measured, over ten a language on average.
    EXPECT_EQ(languages, 9);
    EXPECT_GT(checked, 9 * 10);

    // The text source of the last language read is still installed here; only the cross matters,
    // so it makes no difference which language that is.
    games->ShowLeaderboardUI("board");
    Run(0.1f);
    SDL_Surface* shot = Shot("standin-leaderboard.png");
    auto* close =
        dynamic_cast<kb::ui::Window*>(games->window())->contentPane()->GetChildByPath("panel.closeBtn");
    ASSERT_NE(close, nullptr);
    // The sample lies 5 units above the middle of the button: with a height of 100 it is taken at
    // 45.
    kb::ui::Vec2 p = close->LocalToGlobal({close->width() / 2, (close->height() - 10) / 2});
    SDL_Color c = PixelAt(shot, p.x, p.y);
    EXPECT_TRUE(c.r > 230 && c.g > 230 && c.b > 230) << "no cross drawn on the close button";
    SDL_FreeSurface(shot);
    games->CloseWindow();
}

} // namespace
