// Text handling of windows ("|" parts, inline placeholders, language changes), safe-area fitting and
// the shine of "shiny" images.
#include "ShellTestSupport.h"

#include "defs/App.h"
#include "platform/engine/Screen.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "rules/lang/LangProxy.h"
#include "shell/EffectTools.h"

namespace kbtest {
namespace {

using kb::WindowId;

// A window whose content holds a rich text field, a shrinking field, a button and a "shiny" image.
class TextProbe : public ProbeWindow {
public:
    using ProbeWindow::ProbeWindow;
    // These three are null until CreateContent runs. They point into the window's content, so they
    // must not be used after the window is closed.
    kb::ui::GRichTextField* rich = nullptr;
    kb::ui::GTextField* shrink = nullptr;
    kb::ui::GImage* shiny = nullptr;

protected:
    kb::ui::GComponent* CreateContent() override {
        auto* c = ProbeWindow::CreateContent();
        rich = new kb::ui::GRichTextField();
        rich->SetName("rich");
        rich->SetFontSize(44);
        rich->SetSize(500, 60);
        rich->SetText("confirm"); // authored text: a key, localised by the child walk
        c->AddChild(rich);
        shrink = new kb::ui::GTextField();
        shrink->SetName("shrink");
        shrink->SetFontSize(40);
        // With a fixed size of 120 by 50, a long text has to fit the field and may not stretch it.
        shrink->SetAutoSize(kb::ui::AutoSizeType::Shrink);
        shrink->SetSize(120, 50);
        c->AddChild(shrink);
        shiny = new kb::ui::GImage();
        shiny->SetItem(kb::ui::UIPackage::GetItemByURL("ui://Common/btn_primary"));
        shiny->SetSize(360, 150);
        // The only mark on this image. The sweep test finds an effect on it right after opening,
        // before adding one itself.
        shiny->SetData("Shiny");
        c->AddChild(shiny);
        return c;
    }
};

class WindowTextTest : public ShellTest {
protected:
    // Yields null when the window did not open or is of another class, so callers assert on the
    // result before using it.
    TextProbe* OpenProbe() {
        wm().SetWindowClass<TextProbe>(WindowId::GAME);
        wm().Open(WindowId::GAME);
        return dynamic_cast<TextProbe*>(wm().GetWindow(WindowId::GAME));
    }
    void TearDown() override {
        // Screen size, safe area and notch provider are shared by the whole process. Without this
        // reset, a test that changes them would affect the tests after it.
        kb::engine::Screen::SetSize(540, 960);
        kb::engine::Screen::SetSafeArea({0, 0, 540, 960});
        Kestro::app().notchProvider = {};
        ShellTest::TearDown();
    }
};

TEST_F(WindowTextTest, SetTextLocalisesKeysAndExpandsPlaceholdersOnlyInParts) {
    TextProbe* win = OpenProbe();
    ASSERT_NE(win, nullptr);
    auto& lang = Kestro::app().Get<kb::LangProxy>();
    // The field was authored with the key "confirm", and opening the window has already replaced
    // it with the text, with no SetText call.
    EXPECT_EQ(win->rich->text(), lang.getText("confirm"));

    win->SetText(win->rich, "no_video_hints");
    EXPECT_EQ(win->rich->text(), "No video available right now. Please try again later.");

    // The key's text followed by the video icon at the field's font size.
    win->SetText(win->rich, "confirm|<orangead>");
    // Both sizes are 44 because the rich field was given that font size; "confirm" itself turns
    // into "OK".
    const std::string icon = "<img src =ui://Home/coinShop_video width='44' height='44'>";
    EXPECT_EQ(win->rich->text(), "OK" + icon);
    // Parsing the result shows that the built tag is one the rich text parser understands, not
    // merely the expected string.
    auto spans = kb::ui::ParseRichText(win->rich->text(), true);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].text, "OK");
    EXPECT_EQ(spans[1].kind, kb::ui::TextSpan::Kind::Image);
    EXPECT_EQ(spans[1].src, "ui://Home/coinShop_video");
    EXPECT_FLOAT_EQ(spans[1].width, 44);
    EXPECT_FLOAT_EQ(spans[1].height, 44);
    // The placeholder may come first as well.
    win->SetText(win->rich, "<orangead>|cancel");
    // Parts are joined in the order in which they were written, with nothing in between.
    EXPECT_EQ(win->rich->text(), icon + "Cancel");

    // Without "|" the placeholder is plain text; a text that is no key is shown as it stands.
    win->SetText(win->rich, "<orangead>");
    EXPECT_EQ(win->rich->text(), "<orangead>");
    win->SetText(win->rich, "Score 100%");
    EXPECT_EQ(win->rich->text(), "Score 100%");

    // isKey is true when at least one part is a language key: "cancel|<orangead>" counts, while
    // two placeholders alone do not.
    struct Case {
        const char* text;
        int fontSize;
        const char* shown;
        bool isKey;
    };
    // A font size of -1 leaves the width and height of the icon empty instead of writing a
    // negative number.
    const Case cases[] = {
        {"cancel", 40, "Cancel", true},
        {"cancel|<orangead>", -1, "Cancel<img src =ui://Home/coinShop_video width='' height=''>", true},
        {"<orangead>|<orangead>", 36,
         "<img src =ui://Home/coinShop_video width='36' height='36'><img src =ui://Home/coinShop_video "
         "width='36' "
         "height='36'>",
         false},
        {"not a key", 40, "not a key", false},
    };
    for (const Case& c : cases) {
        auto r = kb::BaseWindowCore::BuildText(c.text, c.fontSize);
        EXPECT_EQ(r.text, c.shown) << c.text;
        EXPECT_EQ(r.isKey, c.isKey) << c.text;
    }
}

TEST_F(WindowTextTest, TextsFollowALanguageChangeAndShrinkingFieldsKeepTheirSize) {
    TextProbe* win = OpenProbe();
    ASSERT_NE(win, nullptr);
    win->SetText(win->rich, "cancel|<orangead>");
    win->SetText(win->shrink, "keyBack_info");
    // The text is a whole sentence, yet the field keeps the size it was authored with.
    EXPECT_FLOAT_EQ(win->shrink->width(), 120);
    EXPECT_FLOAT_EQ(win->shrink->height(), 50);
    // One entry for each field whose text came from a key; these are what a language change writes
    // again.
    EXPECT_EQ(win->rememberedTextCount(), 2u);

    auto& lang = Kestro::app().Get<kb::LangProxy>();
    lang.ChangeLanguage("de"); // sends LANGUAGE_CHANGED
    std::string de = lang.getText("cancel");
    // If the German word were the same as the English one, the next check would pass without any
    // change having happened.
    ASSERT_NE(de, "Cancel");
    // The text is built again from the original "cancel|<orangead>", so the icon returns at size
    // 44 beside the new word.
    EXPECT_EQ(win->rich->text(), de + "<img src =ui://Home/coinShop_video width='44' height='44'>");
    EXPECT_EQ(win->shrink->text(), lang.getText("keyBack_info"));
    EXPECT_FLOAT_EQ(win->shrink->width(), 120);

    // A field given a plain text is no longer re-localised.
    win->SetText(win->rich, "plain");
    lang.ChangeLanguage("en");
    // The plain text replaced the remembered key, so the switch back to English changes the
    // shrinking field and leaves this one alone.
    EXPECT_EQ(win->rich->text(), "plain");
    EXPECT_EQ(win->shrink->text(), "Do you want to quit the game?");
}

TEST_F(WindowTextTest, SafeAreaFittingMovesOnlyOnCutOutScreens) {
    struct Case {
        int w, h;
        float safeH;
        bool notch, cut;
    };
    // The first three sizes count as cut out although the safe height is the full height. 1080 x
    // 1920 does so only when a notch is reported, and 1080 x 2400 does because its safe height is
    // 100 short.
    const Case cases[] = {
        {1125, 2436, 2436, false, true},  {828, 1792, 1792, false, true}, {1242, 2688, 2688, false, true},
        {1080, 1920, 1920, false, false}, {1080, 1920, 1920, true, true}, {1080, 2400, 2300, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kb::BaseWindowCore::IsCutOutScreen(c.w, c.h, c.safeH, c.notch), c.cut) << c.w << "x" << c.h;

    // The fitting functions work on bare components, so no window is needed.
    kb::ui::GComponent top, bottom;
    top.SetPosition(10, 100);
    bottom.SetPosition(10, 1700);
    kb::engine::Screen::SetSize(1125, 2436);
    kb::engine::Screen::SetSafeArea({0, 0, 1125, 2436});
    kb::BaseWindowCore::FitTopSafeArea(&top);
    kb::BaseWindowCore::FitBottomSafeArea(&bottom);
    // The top part moves down by 90, from 100 to 190, and the bottom part up by 102, from 1700 to
    // 1598; x is left alone.
    EXPECT_FLOAT_EQ(top.y(), 190);
    EXPECT_FLOAT_EQ(bottom.y(), 1598);
    EXPECT_FLOAT_EQ(top.x(), 10);

    kb::engine::Screen::SetSize(1080, 1920);
    kb::engine::Screen::SetSafeArea({0, 0, 1080, 1920});
    kb::BaseWindowCore::FitTopSafeArea(&top);
    // This screen has no cut-out, so the second call changes nothing.
    EXPECT_FLOAT_EQ(top.y(), 190);
    Kestro::app().notchProvider = [] { return true; };
    kb::BaseWindowCore::FitTopSafeArea(&top);
    // Another 90 is added, 190 to 280. Fitting shifts the current position and keeps no record of
    // earlier calls, so on a cut-out screen it must run once for each component.
    EXPECT_FLOAT_EQ(top.y(), 280);
}

TEST_F(WindowTextTest, ShinyImagesGetOneSweepThatFollowsThem) {
    TextProbe* win = OpenProbe();
    ASSERT_NE(win, nullptr);
    kb::ui::GComponent* sweep = kb::EffectTools::GetShinyEffect(win->shiny);
    ASSERT_NE(sweep, nullptr);
    // The image already has its sweep, so adding again must not stack a second layer; the loop
    // below counts the layers by name.
    kb::EffectTools::AddShinyEffect(win->shiny);
    int layers = 0;
    for (auto* c : win->contentPane()->children())
        layers += c->name() == "shiny";
    EXPECT_EQ(layers, 1);
    EXPECT_TRUE(sweep->clipping());
    // One place above the image, the sweep is drawn over it but still below whatever follows it in
    // the content.
    EXPECT_EQ(win->contentPane()->GetChildIndex(sweep), win->contentPane()->GetChildIndex(win->shiny) + 1);

    win->shiny->SetPosition(100, 50);
    // The sweep takes over the position and size of the image while time runs, so the test has to
    // advance before checking.
    Run(0.3f);
    EXPECT_FLOAT_EQ(sweep->x(), 100);
    EXPECT_FLOAT_EQ(sweep->width(), 360);
    ASSERT_EQ(sweep->numChildren(), 1);
    // The moving child is sampled twice, 0.2 seconds apart. The comparison holds only if the sweep
    // does not start over in between.
    float at = sweep->GetChildAt(0)->x();
    Run(0.2f);
    EXPECT_GT(sweep->GetChildAt(0)->x(), at); // sweeping left to right
    // Hiding the image is enough; the sweep notices during the next short run and hides itself.
    win->shiny->SetVisible(false);
    Run(0.05f);
    EXPECT_FALSE(sweep->visible());
}

} // namespace
} // namespace kbtest
