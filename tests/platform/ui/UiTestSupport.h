#pragma once
// Shared fixture of the UI tests: a fresh root and UI clock per test, the demo package loaded from the
// build, and pointer helpers in design coordinates.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/GRoot.h"

namespace kb::ui::test {

std::string DemoPackageDir();

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Press(float x, float y, int id = 0);
    void Move(float x, float y, int id = 0);
    void Release(float x, float y, int id = 0);
    void Tap(float x, float y) {
        Press(x, y);
        Release(x, y);
    }
    // Advances UI time in frames of at most 1/60 s.
    void Run(float seconds);
    std::unique_ptr<GRoot> root;
};

} // namespace kb::ui::test
