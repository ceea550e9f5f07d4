/*
 * Builds the game's user interface inside a test and drives it with simulated pointer input and
 * simulated time. Setup points the preferences at a temporary folder, loads config, packages and
 * language from the build directory, and routes log lines and analytics event names into the
 * fixture. Input helpers send pointer events to the root, but time moves only through Run, so a
 * gesture is a series of pointer events with frames run between them. The drag helpers need an
 * open game window, because they measure its board. Teardown then detaches the global hooks that
 * point back into the fixture.
 */
#include "GameUiFixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "defs/App.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "rules/analytics/AnalyticsTool.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/BlockGuideMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "shell/DialogUIMgr.h"
#include "shell/ReturnKeyControl.h"
#include "shell/UITool.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/AppEvents.h"
#include "util/Loom.h"
#include "util/Random.h"

#include "ManagersReset.h"
#include "UiDrive.h"

namespace kbtest {

std::string BuildDir() {
    const char* build = std::getenv("KB_BUILD_DIR");
    return build ? build : ".";
}

namespace {
// The user pointer is the fixture's log vector handed to SetSink, so the sink must be removed
// before the fixture dies.
void Capture(Kestro::LogUtil::Level level, const std::string& text, void* user) {
    static_cast<std::vector<LogLine>*>(user)->push_back({level, text});
}
// A file that cannot be opened yields an empty string, because the stream iterator is at its end
// from the start; SetUp therefore checks for empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

void GameUiTest::SetUp() {
    Kestro::LogUtil::SetSink(&Capture, &log);
    Kestro::LogUtil::SetQuiet(true);
    Kestro::Random::Seed(4242);
    std::string tmpl = (std::filesystem::temp_directory_path() / "kb_gameui_XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so tmpl holds the real folder
    // name only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    ReleaseGameManagers();
    Kestro::Prefs::PrefsManager::SetDataFolder(dir.string());
    Kestro::Prefs::PrefsHelper::Init();

    std::string config = ReadFile(BuildDir() + "/generated/assets/GameConfig");
    ASSERT_FALSE(config.empty()) << "the build makes generated/assets/GameConfig";
    kb::GameConfig::Reset();
    ASSERT_TRUE(kb::GameConfig::LoadData(config));

    kb::ui::UITime::Reset();
    root = std::make_unique<kb::ui::GRoot>();
    ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/Common"), nullptr);
    ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/Game"), nullptr);
    Kestro::app().Forget<kb::LangProxy>();
    std::string lang = ReadFile(BuildDir() + "/generated/assets/Lang");
    ASSERT_FALSE(lang.empty());
    ASSERT_TRUE(Kestro::app().Get<kb::LangProxy>().LoadTable(std::vector<uint8_t>(lang.begin(), lang.end())));
    Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");
    kb::WindowFramework::Install();
    kb::WinTool::RegisterWindows();
    kb::RegisterGameWindows();
    kb::ReturnKeyControl::ResetForTests();
    // The hub keeps the event name and drops the parameters. It captures this, which is why
    // TearDown sets the hub back to null.
    Kestro::app().Get<kb::AnalyticsTool>().SetHub([this](const std::string& name,
                                                         const std::optional<std::string>&,
                                                         const kb::EventParams&) { events.push_back(name); });
    Kestro::app().Get<kb::UserDataMgr>().Init();
    // Lines logged during setup are dropped, so CountLog sees only what the test itself causes.
    log.clear();
}

void GameUiTest::TearDown() {
    kb::GameWindow::SetRewardFlyer({});
    kb::UIGamePanel::SetComboShower({});
    kb::WindowFramework::Uninstall();
    Kestro::app().Forget<kb::DialogUIMgr>();
    kb::UITool::Reset();
    root.reset();
    Kestro::app().Get<kb::BlockFactory>().SetShapeCreator({});
    ReleaseGameManagers();
    kb::ui::UIPackage::RemoveAllPackages();
    kb::ui::UIObjectFactory::ClearExtensions();
    kb::ui::UITime::Reset();
    kb::ui::FontManager::Get().ClearCaches();
    Kestro::app().Forget<kb::LangProxy>();
    Kestro::app().Get<kb::AnalyticsTool>().SetHub(nullptr);
    kb::GameConfig::Reset();
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    Kestro::LogUtil::SetQuiet(false);
    // The error_code overload keeps a failed delete from throwing out of teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// frameTime keeps growing across calls, so the loom sees one continuous clock however the test
// splits its runs. In each frame the loom updates before the end-of-frame event is raised.
void GameUiTest::Run(float seconds) {
    kbtest::RunUi(root.get(), seconds, [this](float dt) {
        frameTime += dt;
        if (auto* loom = Kestro::Loom::Current())
            loom->Update(frameTime);
        Kestro::AppEvents::RaiseEndOfFrame();
    });
}

// The condition is tested before each step, so one that already holds costs no time. The last
// check covers the final step, and a limit of zero makes this a plain test of the condition.
bool GameUiTest::RunUntil(const std::function<bool()>& done, float limit) {
    for (float t = 0; t < limit; t += 1.0f / 60) {
        if (done())
            return true;
        Run(1.0f / 60);
    }
    return done();
}

void GameUiTest::Pointer(kb::engine::PointerEvent::Kind kind, kb::ui::Vec2 p) {
    kb::engine::PointerEvent e;
    e.kind = kind;
    e.x = p.x;
    e.y = p.y;
    root->OnPointer(e);
}

// No frame runs between press and release, nor afterwards; a caller that expects animation or
// delayed work must call Run.
void GameUiTest::TapAt(kb::ui::Vec2 p) {
    Pointer(kb::engine::PointerEvent::Kind::Down, p);
    Pointer(kb::engine::PointerEvent::Kind::Up, p);
}

void GameUiTest::Tap(kb::ui::GObject* obj) {
    ASSERT_NE(obj, nullptr);
    TapAt(obj->LocalToGlobal({obj->width() / 2, obj->height() / 2}));
}

// Here the finger itself ends at the given point, wherever that leaves the shape. The path is six
// equal steps, so step 3 is halfway.
void GameUiTest::DragFingerTo(kb::UIBlockShape& shape, kb::ui::Vec2 finger) {
    auto* v = shape.view();
    ASSERT_NE(v, nullptr);
    kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    using K = kb::engine::PointerEvent::Kind;
    Pointer(K::Down, start);
    Run(0.2f); // the lift and the growth to full size
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        Pointer(K::Move, {start.x + (finger.x - start.x) * t, start.y + (finger.y - start.y) * t});
        Run(1.0f / 60);
    }
    Pointer(K::Up, finger);
    Run(0.5f);
}

// Drops the shape so that the centre of its chosen cell lands on board cell (x, y), shifted by dx
// and dy in cell sides. The finger moves by the gap between the two centres: with the finger at
// (300, 780), the cell at (280, 600) and the target at (400, 300), it ends at (420, 480). This
// relies on the shape following the finger one to one.
void GameUiTest::DragToCell(kb::UIBlockShape& shape, int x, int y, int cell, float dx, float dy) {
    auto* v = shape.view();
    ASSERT_NE(v, nullptr);
    kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    using K = kb::engine::PointerEvent::Kind;
    Pointer(K::Down, start);
    Pointer(K::Move, {start.x, start.y - 20}); // past the drag threshold: the toolkit's drag begins
    Run(0.2f);
    // Measured only after the frames above, since the lift changes where the cell sits relative to
    // the finger.
    kb::Vec2 c = shape.CellScreenCenter(cell);
    kb::ui::Vec2 finger{start.x, start.y - 20};
    kb::Vec2 target = game()->board()->CellCenter({x, y});
    // The board is ten cells wide; at width 500 a side is 50, so a dx of 0.5 shifts the target by
    // 25.
    const float side = game()->board()->BoardRect().w / 10;
    target = {target.x + dx * side, target.y + dy * side};
    kb::ui::Vec2 to{finger.x + (target.x - c.x), finger.y + (target.y - c.y)};
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        Pointer(K::Move, {finger.x + (to.x - finger.x) * t, finger.y + (to.y - finger.y) * t});
        Run(1.0f / 60);
    }
    Pointer(K::Up, to);
    Run(0.5f);
}

void GameUiTest::DragToHolder(kb::UIBlockShape& shape) {
    auto* v = shape.view();
    ASSERT_NE(v, nullptr);
    kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
    using K = kb::engine::PointerEvent::Kind;
    Pointer(K::Down, start);
    Pointer(K::Move, {start.x, start.y - 20});
    Run(0.2f);
    // Cell 0, not the middle of the shape, is what gets aimed at the holder's centre.
    kb::Vec2 c = shape.CellScreenCenter(0);
    kb::Rect h = game()->board()->HolderRect();
    kb::ui::Vec2 finger{start.x, start.y - 20};
    kb::ui::Vec2 to{finger.x + (h.x + h.w / 2 - c.x), finger.y + (h.y + h.h / 2 - c.y)};
    for (int i = 1; i <= 6; ++i) {
        float t = static_cast<float>(i) / 6;
        Pointer(K::Move, {finger.x + (to.x - finger.x) * t, finger.y + (to.y - finger.y) * t});
        Run(1.0f / 60);
    }
    Pointer(K::Up, to);
    Run(0.5f);
}

// Overwrites the manager's grid in place, where '#' is a filled cell. Missing rows and short rows
// count as empty, so {"##"} fills two cells and clears the other 98.
void GameUiTest::SetGame(const std::vector<std::string>& rows, const std::vector<int>& prepare, int score) {
    auto& mgr = Kestro::app().Get<kb::BlockGameMgr>();
    auto board = mgr.puzzlePanelLst();
    ASSERT_TRUE(board);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            kb::BlockInfo& c = (*board)[static_cast<size_t>(y)][static_cast<size_t>(x)];
            bool filled = static_cast<size_t>(y) < rows.size() && static_cast<size_t>(x) < rows[y].size() &&
                          rows[y][static_cast<size_t>(x)] == '#';
            c.type = filled ? kb::BlockType::normal : kb::BlockType::empty;
            c.life = filled ? 1 : 0;
        }
    mgr.SyncPrepareBlock(prepare);
    // A score of zero is not written, so the manager keeps the score it had.
    if (score)
        mgr.Setscore(score);
    mgr.SyncData();
}

kb::GameWindow* GameUiTest::OpenGame() {
    Kestro::app().Get<kb::BlockGameMgr>().StartGame();
    Run(1.0f);
    return game();
}

// The result is null when the window is absent or is of another type.
kb::GameWindow* GameUiTest::game() const {
    return dynamic_cast<kb::GameWindow*>(
        Kestro::app().Get<kb::WindowManager>().GetWindow(kb::WindowId::GAME));
}

std::shared_ptr<kb::UIBlockShape> GameUiTest::SlotShape(int i) {
    return game() ? game()->creater(i).GetBlockShape() : nullptr;
}

// Every type other than empty prints as '#', so special blocks look like normal ones. Each row
// ends in a newline, giving 110 characters for a 10 by 10 board.
std::string GameUiTest::BoardText() const {
    std::string out;
    auto board = Kestro::app().Get<kb::BlockGameMgr>().puzzlePanelLst();
    for (auto& row : *board) {
        for (auto& c : row)
            out += c.type == kb::BlockType::empty ? '.' : '#';
        out += '\n';
    }
    return out;
}

// Counts matching lines, not occurrences: a line holding the text twice adds one.
size_t GameUiTest::CountLog(const std::string& part) const {
    size_t n = 0;
    for (auto& l : log)
        n += l.text.find(part) != std::string::npos;
    return n;
}

void GameUiTest::Shot(const std::string& name) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, shotW, shotH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 42, 63, 150, 255);
    SDL_RenderClear(renderer);
    root->Render(renderer, kb::ui::GRoot::ComputeView(shotW, shotH));
    SDL_RenderPresent(renderer);
    // The pixels are copied because the surface is freed below. Pitch is in bytes, so dividing by
    // 4 gives 32-bit pixels.
    shotPixels.assign(static_cast<uint32_t*>(surface->pixels),
                      static_cast<uint32_t*>(surface->pixels) + shotH * surface->pitch / 4);
    std::filesystem::create_directories(BuildDir() + "/shots");
    EXPECT_EQ(IMG_SavePNG(surface, (BuildDir() + "/shots/" + name + ".png").c_str()), 0);
    // Textures belong to their renderer, so the cache lets go of them before it is destroyed; the
    // surface goes last because the renderer draws into it.
    kb::ui::TextureCache::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// Scales design coordinates to the latest shot and returns red, green, blue. A point outside it,
// or a call before any shot, gives -1 three times. The background 0xFF2A3F96 reads as 42, 63, 150.
std::array<int, 3> GameUiTest::ShotPixel(float designX, float designY) const {
    int x = static_cast<int>(designX * static_cast<float>(shotW) / kb::ui::GRoot::kDesignWidth);
    int y = static_cast<int>(designY * static_cast<float>(shotH) / kb::ui::GRoot::kDesignHeight);
    if (x < 0 || y < 0 || x >= shotW || y >= shotH || shotPixels.empty())
        return {-1, -1, -1};
    uint32_t v = shotPixels[static_cast<size_t>(y * shotW + x)];
    return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
            static_cast<int>(v & 0xff)};
}

std::vector<std::string> GameUiTest::EventNames() const {
    return events;
}

} // namespace kbtest
