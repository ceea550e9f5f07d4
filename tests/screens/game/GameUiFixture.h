#pragma once
// The game screen headless: a fresh save folder and profile, the shipped configuration, the Common and
// Game packages, the English text table and the window framework; pointer helpers that drag a waiting
// shape so a chosen cell of it lands on a board cell.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/GRoot.h"
#include "rules/analytics/AnalyticsTool.h"
#include "screens/game/GameWindow.h"
#include "util/LogUtil.h"

namespace kbtest {

struct LogLine {
    Kestro::LogUtil::Level level;
    std::string text;
};

class GameUiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Advances UI time (and the save store's frame) in frames of at most 1/60 s.
    void Run(float seconds);
    // Frames until `done` holds, at most `limit` seconds; whether it came to hold.
    bool RunUntil(const std::function<bool()>& done, float limit);
    void Pointer(kb::engine::PointerEvent::Kind kind, kb::ui::Vec2 p);
    void Tap(kb::ui::GObject* obj);
    void TapAt(kb::ui::Vec2 p);
    // Drags the shape so that its cell `cell` lands on board cell (x, y), `dx`, `dy` cells off its
    // centre, and lets go.
    void DragToCell(kb::UIBlockShape& shape, int x, int y, int cell = 0, float dx = 0, float dy = 0);
    // Drags the shape and lets go at a screen point of the finger.
    void DragFingerTo(kb::UIBlockShape& shape, kb::ui::Vec2 finger);
    void DragToHolder(kb::UIBlockShape& shape);

    // A game in progress: the board rows as text ('#' filled, '.' empty) and [slot 0..2, holder].
    void SetGame(const std::vector<std::string>& rows, const std::vector<int>& prepare, int score = 0);
    kb::GameWindow* OpenGame(); // starts the current mode and returns the screen
    kb::GameWindow* game() const;
    std::shared_ptr<kb::UIBlockShape> SlotShape(int i);
    std::string BoardText() const; // the saved board
    size_t CountLog(const std::string& part) const;
    // Renders the screen on the software renderer into <build>/shots/<name>.png; the pixel reader
    // answers for that picture (design coordinates) until the next shot.
    void Shot(const std::string& name);
    std::array<int, 3> ShotPixel(float designX, float designY) const;
    std::vector<uint32_t> shotPixels;
    int shotW = 540, shotH = 960;
    uint32_t shotFormat = 0;
    std::vector<std::string> EventNames() const;

    std::filesystem::path dir;
    std::unique_ptr<kb::ui::GRoot> root;
    std::vector<LogLine> log;
    std::vector<std::string> events;
    double frameTime = 0;
};

std::string BuildDir();

} // namespace kbtest
