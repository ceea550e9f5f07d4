// The registration table and the open / close state rules of the window manager.
#include "ShellTestSupport.h"
#include "shell/CommonWindows.h"

#include "defs/Messages.h"
#include "defs/WindowArgs.h"
#include "shell/WindowFramework.h"

namespace kbtest {
namespace {

using kb::WindowId;
using Level = Kestro::LogUtil::Level;

// Both fade flags make opening and closing take time, so a test can look at the window while it is
// still in its opening or closing state. A plain ProbeWindow is shown as soon as Open returns and
// leaves no such gap.
class FadingProbe : public ProbeWindow {
public:
    explicit FadingProbe(const kb::WinArgs& v) : ProbeWindow(v) {
        fadeWhenShow = true;
        fadeWhenHide = true;
    }
};

// Keeps what it was opened with.
class ArgsProbe : public ProbeWindow {
public:
    // Each construction overwrites both fields, so they describe the probe made last. The settings
    // are read even when no arguments came, and inGame is then expected to be false.
    explicit ArgsProbe(const kb::WinArgs& args) : ProbeWindow(args) {
        given = !args.empty();
        inGame = args.Get<kb::SettingArgs>().isInGame;
    }
    // Static, so a test can read them without holding the window. Nothing here resets them between
    // tests, so open a probe before reading them.
    static inline bool given = false, inGame = false;
};

using WindowManagerTest = ShellTest;

TEST_F(WindowManagerTest, TheTableRegistersEveryWindowOnceInItsPackage) {
    // The flag hasClass tells whether the id has a window class right after the table is built.
    // The tests below bind a probe to ids whose flag is false, such as HOME and GAME.
    struct Row {
        WindowId id;
        const char* package;
        const char* component;
        bool multiOpen, canOverlay, hasClass;
    };
    // A hand-written copy of the registrations, so a change to the table has to be made here too.
    // The loop walks these rows only; a window that is registered but not listed here goes
    // unnoticed.
    const Row rows[] = {
        {WindowId::PRELOAD, "Preload", "PreloadFrame", false, false, false},
        {WindowId::INIT, "Preload", "InitFrame", false, false, false},
        {WindowId::InputMask, "Common", "InputMaskFrame", false, true, true},
        {WindowId::LOADING_TIP, "Common", "LoadingFrame", false, true, true},
        {WindowId::AD_LOADING_TIP, "Common", "ADLoadingFrame", false, true, true},
        {WindowId::TIPS, "Common", "TipFrame", true, true, true},
        {WindowId::InputDialog, "Common", "InputDialog", true, true, true},
        {WindowId::DIALOG, "Common", "DialogFrame", true, true, true},
        {WindowId::SwitchWindow, "Common", "ChangeWindowFrame", true, true, true},
        {WindowId::SETTING, "Common", "SettingFrame", true, true, false},
        {WindowId::RewardGet, "Common", "RewardFrame", true, true, false},
        {WindowId::IDFA, "Common", "IDFAFrame", true, true, false},
        {WindowId::GAME, "Game", "GameFrame", false, false, false},
        {WindowId::TEST_BLOCK, "Game", "TestBlockFrame", false, false, false},
        {WindowId::HIGH_SCORE, "Game", "ScoreFrame", true, true, false},
        {WindowId::GAME_FAILED, "Game", "GameFailedFrame", true, true, false},
        {WindowId::HOME, "Home", "HomeFrame", false, false, false},
        {WindowId::PuzzlePromote, "Puzzle", "PuzzlePromoteFrame", false, true, false},
        {WindowId::PuzzleGame, "Puzzle", "PuzzleGameFrame", false, false, false},
        {WindowId::PuzzleHintAd, "Puzzle", "PuzzleHintADFrame", false, false, false},
        {WindowId::PuzzleSuccess, "Puzzle", "PuzzleSuccessFrame", false, false, false},
        {WindowId::PuzzleFailed, "Puzzle", "PuzzleFailFrame", false, false, false},
        {WindowId::PuzzleReward, "Puzzle", "PuzzleRewardFrame", false, false, false},
        {WindowId::PuzzlePush, "Puzzle", "PuzzlePushFrame", false, false, false},
        {WindowId::ShopMain, "Shop", "ShopMainFrame", false, false, false},
    };
    for (const Row& r : rows) {
        const kb::WindowInfo* info = wm().GetWindowInfo(r.id);
        // Must be an ASSERT, because the following checks dereference info.
        ASSERT_NE(info, nullptr) << kb::ToString(r.id);
        EXPECT_EQ(info->packageName, r.package) << kb::ToString(r.id);
        EXPECT_EQ(info->skinType, r.component) << kb::ToString(r.id);
        // The binder name follows from the package: "Preload" gives "PreloadBinder".
        EXPECT_EQ(info->binderType, std::string(r.package) + "Binder");
        EXPECT_EQ(info->multiOpen, r.multiOpen) << kb::ToString(r.id);
        EXPECT_EQ(info->canOverlay, r.canOverlay) << kb::ToString(r.id);
        EXPECT_EQ(static_cast<bool>(info->factory), r.hasClass) << kb::ToString(r.id);
    }
    EXPECT_FALSE(wm().IsRegistered(WindowId::NONE));

    // A second table build does nothing; a second registration of one id is refused with its warning.
    kb::WinTool::RegisterWindows();
    // Has to come before the deliberate duplicate below, which logs this same text and would spoil
    // the count of zero.
    EXPECT_EQ(CountLog("@WindowManager registered DIALOG"), 0u);
    wm().Register(WindowId::DIALOG, "Other", "", "X", "X", {}, false, false);
    EXPECT_EQ(CountLog(Level::Warning, "@WindowManager registered DIALOG"), 1u);
    // The first registration wins; the refused one must not leave its "Other" package behind.
    EXPECT_EQ(wm().GetWindowInfo(WindowId::DIALOG)->packageName, "Common");

    // A later screen's binder added after its package was registered runs at once.
    int binds = 0;
    kb::PackageBinders::Add("Home", [&] { ++binds; });
    EXPECT_EQ(binds, 1);
}

TEST_F(WindowManagerTest, AWindowWithoutItsClassOrRegistrationOpensNothing) {
    // An empty string instead of a uuid is how Open reports a refusal.
    EXPECT_EQ(wm().Open(WindowId::HOME), "");
    EXPECT_EQ(
        CountLog(Level::Warning,
                 "@WindowManager cannot open HOME: no window class is bound (HomeWindow); NONE stays open"),
        1u);
    // A refused open must not leave the id marked as opening, or later requests would be turned
    // away as if a window were on its way.
    EXPECT_FALSE(wm().IsOpening(WindowId::HOME));
    EXPECT_EQ(wm().Open(WindowId::NONE), "");
    EXPECT_EQ(
        CountLog(Level::Warning, "@WindowManager cannot open NONE: it is not registered; NONE stays open"),
        1u);
    // The loop passes for an empty root as well, so it allows the tips without demanding them.
    for (auto* w : root->Windows()) // at most the tips that tell the player
        EXPECT_NE(dynamic_cast<kb::TipWindow*>(w), nullptr);
    EXPECT_FALSE(wm().SetWindowClass<ProbeWindow>(WindowId::NONE));

    // Without a UI root there is nowhere to show a window: refused, nothing made.
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::GAME));
    // GAME was given a class first, so the missing root is what stops this open. Nothing later in
    // the test may use root.
    root.reset();
    EXPECT_EQ(wm().Open(WindowId::GAME), "");
    EXPECT_EQ(CountLog(Level::Error, "@WindowManager no UI root to show GAME"), 1u);
    // The root is checked before the window is constructed, so a refusal has no half-made window
    // to clean up.
    EXPECT_EQ(ProbeWindow::made, 0);
    EXPECT_FALSE(wm().IsOpening(WindowId::GAME));
}

TEST_F(WindowManagerTest, AWindowGetsItsOwnArgumentsAndNeverAnotherWindows) {
    // Both ids share one probe class, so the same static fields show what each window received.
    ASSERT_TRUE(wm().SetWindowClass<ArgsProbe>(WindowId::SETTING));
    ASSERT_TRUE(wm().SetWindowClass<ArgsProbe>(WindowId::GAME));
    EXPECT_NE(wm().Open(WindowId::SETTING, kb::SettingArgs{true}), "");
    EXPECT_TRUE(ArgsProbe::given);
    EXPECT_TRUE(ArgsProbe::inGame);
    // The settings window left both fields true. They can only turn false if a new probe was
    // constructed for GAME, and constructed without the arguments.
    EXPECT_NE(wm().Open(WindowId::GAME, kb::SettingArgs{true}), "");
    EXPECT_FALSE(ArgsProbe::given) << "the settings' arguments are not handed to the game window";
    EXPECT_FALSE(ArgsProbe::inGame);
    // Mismatched arguments are an error in the log but do not stop the window: the open above
    // still returned a uuid.
    EXPECT_EQ(CountLog(Level::Error,
                       "@WindowManager GAME was given the arguments of SETTING; it opens with its defaults"),
              1u);
}

TEST_F(WindowManagerTest, SecondOpenOfHomeIsRefusedWhileOpeningAndOnceShown) {
    // The fading probe is needed here, as the opening state lasts only while the show animation
    // runs.
    ASSERT_TRUE(wm().SetWindowClass<FadingProbe>(WindowId::HOME));
    std::string first = wm().Open(WindowId::HOME);
    ASSERT_FALSE(first.empty());
    // The window takes the current place as soon as it is requested, before it counts as opened.
    EXPECT_EQ(wm().curWindowId(), WindowId::HOME);
    EXPECT_TRUE(wm().IsOpening(WindowId::HOME));
    EXPECT_FALSE(wm().IsOpened(WindowId::HOME));

    EXPECT_EQ(wm().Open(WindowId::HOME), "");
    EXPECT_EQ(CountLog(Level::Warning, "@WindowManager can't open opening window HOME"), 1u);
    // The refusal comes before construction, so no second instance is made and thrown away.
    EXPECT_EQ(ProbeWindow::made, 1);

    // Long enough for the show animation to end, which moves HOME from opening to opened.
    Run(0.4f);
    EXPECT_FALSE(wm().IsOpening(WindowId::HOME));
    EXPECT_TRUE(wm().IsOpened(WindowId::HOME));
    EXPECT_TRUE(kb::WinTool::IsShowing(WindowId::HOME));
    // The same request is still refused, now for being on the stage already, and with a different
    // warning.
    EXPECT_EQ(wm().Open(WindowId::HOME), "");
    EXPECT_EQ(CountLog(Level::Warning, "@WindowManager window has added into stage HOME"), 1u);
    EXPECT_EQ(ProbeWindow::made, 1);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::HOME), 1);

    // An overlay window does not take the current-window place, and opening closes nothing.
    kb::WinTool::ShowInputMask();
    // InputMask is registered with canOverlay set, so HOME remains the current window beneath it.
    EXPECT_EQ(wm().curWindowId(), WindowId::HOME);
    EXPECT_TRUE(wm().IsOpened(WindowId::HOME));
}

TEST_F(WindowManagerTest, OpeningAndClosingWindowsRefuseTheOtherRequest) {
    ASSERT_TRUE(wm().SetWindowClass<FadingProbe>(WindowId::HOME));
    int opened = 0;
    // The callback belongs to the end of the show animation; the count is checked after the run
    // below.
    std::string uuid = wm().Open(WindowId::HOME, [&] { ++opened; }, {});
    // A close during opening is dropped, not queued: the window is still there after the animation
    // has finished.
    wm().Close(WindowId::HOME);
    EXPECT_EQ(CountLog(Level::Warning, "@WindowManager can't close opening window HOME"), 1u);
    EXPECT_TRUE(wm().IsOpening(WindowId::HOME));
    Run(0.4f);
    EXPECT_EQ(opened, 1);

    auto* win = dynamic_cast<ProbeWindow*>(wm().GetWindow(WindowId::HOME));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->uuid(), uuid);
    kb::WinTool::CloseWindow(WindowId::HOME);
    EXPECT_TRUE(wm().IsClosing(WindowId::HOME));
    // During the hide animation a window is both closing and opened, so IsOpened alone does not
    // tell that it is about to go.
    EXPECT_TRUE(wm().IsOpened(WindowId::HOME));
    // Closing by uuid obeys the same state rules as closing by id.
    wm().Close(uuid);
    EXPECT_EQ(CountLog(Level::Warning, "@WindowManager can't close closing window HOME"), 1u);
    EXPECT_EQ(wm().Open(WindowId::HOME), "");
    EXPECT_EQ(CountLog(Level::Warning, "@WindowManager can't open closing window HOME"), 1u);

    Run(0.4f);
    EXPECT_FALSE(wm().IsClosing(WindowId::HOME));
    EXPECT_FALSE(wm().IsOpened(WindowId::HOME));
    // Once the hide animation ends the uuid no longer finds anything, and win points to a
    // destroyed object.
    EXPECT_EQ(wm().GetWindow(uuid), nullptr);
    EXPECT_EQ(ProbeWindow::destroyed, 1);
}

TEST_F(WindowManagerTest, OnlyHiddenWindowsComeBackAndMultiOpenOnesAreAlwaysDisposed) {
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::GAME));
    std::string uuid = wm().Open(WindowId::GAME);
    auto* win = dynamic_cast<ProbeWindow*>(wm().GetWindow(uuid));
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(wm().IsOpened(WindowId::GAME)); // no animation: shown at once
    // The second argument asks only to hide. The object, its uuid and its opened state all
    // survive, so IsOpened does not mean visible.
    wm().Close(WindowId::GAME, true);
    EXPECT_FALSE(win->isShowing());
    EXPECT_TRUE(wm().IsOpened(WindowId::GAME));
    EXPECT_EQ(wm().GetWindow(uuid), win);

    // Opening a hidden window brings back the same instance under the same uuid. Its init step is
    // not repeated, while its show step runs again: inits stays 1 and shown becomes 2.
    EXPECT_EQ(wm().Open(WindowId::GAME), uuid);
    EXPECT_TRUE(win->isShowing());
    EXPECT_EQ(win->inits, 1);
    EXPECT_EQ(win->shown, 2);
    EXPECT_EQ(ProbeWindow::made, 1);
    // Without the hide flag the window is disposed at once, as it has no animation; win must not
    // be used after this.
    wm().Close(WindowId::GAME);
    EXPECT_FALSE(wm().IsOpened(WindowId::GAME));
    EXPECT_EQ(ProbeWindow::destroyed, 1);

    // multiOpen: every open is a new instance, untracked by the state lists; only-hide is refused.
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::HIGH_SCORE));
    std::string a = wm().Open(WindowId::HIGH_SCORE);
    std::string b = wm().Open(WindowId::HIGH_SCORE);
    EXPECT_NE(a, b);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::HIGH_SCORE), 2);
    // The state lists ignore multiOpen windows, so this is false with two of them on screen. Use
    // GetWindowsCount or GetWindows for such ids.
    EXPECT_FALSE(wm().IsOpened(WindowId::HIGH_SCORE));
    EXPECT_EQ(wm().GetWindows(WindowId::HIGH_SCORE), (std::vector<std::string>{a, b}));
    // The request to hide only is logged as an error, and the window is disposed all the same.
    wm().Close(a, true);
    EXPECT_EQ(CountLog(Level::Error, "@WindowExtend multi open window must be dispose when close!"), 1u);
    EXPECT_EQ(wm().GetWindow(a), nullptr);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::HIGH_SCORE), 1);

    // The list names ids to spare, so the remaining instance b survives this call and goes with
    // the next one.
    wm().CloseAllWindowWithout({WindowId::HIGH_SCORE});
    EXPECT_EQ(wm().GetWindowsCount(WindowId::HIGH_SCORE), 1);
    wm().CloseAllWindow();
    EXPECT_EQ(wm().GetWindowsCount(WindowId::HIGH_SCORE), 0);
    EXPECT_TRUE(root->Windows().empty());
}

TEST_F(WindowManagerTest, WindowsAnnounceOpenAndCloseAndDropTheirListenersWhenDisposed) {
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::GAME));
    std::vector<std::pair<kb::MsgType, WindowId>> seen;
    // The listener is known by its owner and name, and writes to the local vector, so it is
    // removed by the same pair before the test returns.
    Kestro::Message::AddListener<kb::MsgType::OPEN_UI>(this, "open", [&](const kb::MsgWindowsChange& m) {
        seen.emplace_back(kb::MsgType::OPEN_UI, m.windowId);
    });
    Kestro::Message::AddListener<kb::MsgType::CLOSE_UI>(this, "close", [&](const kb::MsgWindowsChange& m) {
        seen.emplace_back(kb::MsgType::CLOSE_UI, m.windowId);
    });
    auto langKey = Kestro::Message::KeyOf(kb::MsgType::LANGUAGE_CHANGED);
    // Other listeners may already exist, so the test compares with this number instead of zero. An
    // open window adds one of its own for language changes.
    size_t before = Kestro::Message::ListenerCount(langKey);

    wm().Open(WindowId::GAME);
    auto* win = dynamic_cast<ProbeWindow*>(wm().GetWindow(WindowId::GAME));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->page, "GAME");
    int got = 0;
    // Registered through the window, so closing the window removes it without a matching remove
    // call.
    win->AddMessageListener<kb::MsgType::ScoreGet>([&](int points) { got += points; });
    EXPECT_EQ(Kestro::Message::ListenerCount(langKey), before + 1);
    Kestro::Message::Send<kb::MsgType::ScoreGet>(1);
    EXPECT_EQ(got, 1);

    wm().Close(WindowId::GAME);
    // This second message must reach nobody: got stays at 1 after the window is disposed.
    Kestro::Message::Send<kb::MsgType::ScoreGet>(1);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(Kestro::Message::ListenerCount(langKey), before);
    // Comparing the whole list also proves that each message was sent once, and the opening before
    // the closing.
    EXPECT_EQ(seen, (std::vector<std::pair<kb::MsgType, WindowId>>{{kb::MsgType::OPEN_UI, WindowId::GAME},
                                                                   {kb::MsgType::CLOSE_UI, WindowId::GAME}}));
    Kestro::Message::RemoveListener<kb::MsgType::OPEN_UI>(this, "open");
    Kestro::Message::RemoveListener<kb::MsgType::CLOSE_UI>(this, "close");
}

TEST_F(WindowManagerTest, ShowAndHideAnimationsScaleFromTheCentreWithTouchesOff) {
    ASSERT_TRUE(wm().SetWindowClass<FadingProbe>(WindowId::GAME));
    wm().Open(WindowId::GAME);
    auto* win = wm().GetWindow(WindowId::GAME);
    ASSERT_NE(win, nullptr);
    // Centred on the 1080 x 1920 design screen.
    EXPECT_FLOAT_EQ(win->x(), (1080 - 600) / 2.0f);
    // For the 600 by 400 window this gives x = 240 and y = 760. The pivot in the middle lets the
    // scale change without moving that centre.
    EXPECT_FLOAT_EQ(win->y(), (1920 - 400) / 2.0f);
    EXPECT_EQ(win->pivot(), (kb::ui::Vec2{0.5f, 0.5f}));
    EXPECT_FALSE(win->touchable());
    // Partway through the show animation, so the scale lies strictly between 0 and 1.
    Run(0.15f);
    EXPECT_GT(win->scaleX(), 0.0f);
    EXPECT_LT(win->scaleX(), 1.0f);
    // By 0.35 seconds in total the animation has ended, and only then are touches allowed again.
    Run(0.2f);
    EXPECT_FLOAT_EQ(win->scaleX(), 1.0f);
    EXPECT_TRUE(win->touchable());
    wm().Close(WindowId::GAME);
    EXPECT_FALSE(win->touchable());
    Run(0.15f);
    EXPECT_LT(win->scaleX(), 1.0f);
    // The window stays on the stage while it shrinks; it is removed when the hide animation is
    // over.
    EXPECT_TRUE(win->isShowing());
    Run(0.2f);
    EXPECT_EQ(wm().GetWindow(WindowId::GAME), nullptr);
}

} // namespace
} // namespace kbtest
