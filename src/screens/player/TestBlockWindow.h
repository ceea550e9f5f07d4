#pragma once
// Developer window (TEST_BLOCK): every shape of the catalogue, the Hell list first and then the Normal
// list, each as a button "ID:<id>" followed by a drawing of the shape's cells. No part of the game.
#include "platform/ui/GComponent.h"
#include "platform/ui/Widgets.h"
#include "rules/game/BlockShapeInfo.h"
#include "shell/BaseWindow.h"

namespace kb {

class TestBlockWindow : public BaseWindow<ui::GComponent> {
public:
    static constexpr float kButtonWidth = 50;
    static constexpr float kButtonHeight = 80;
    static constexpr float kCell = 28;

    TestBlockWindow();
    ui::GList* list() const { return list_; }
    // A picture of the shape's cells, the anchor cell marked.
    static ui::GComponent* MakeShapeView(const BlockShapeInfo& info);

protected:
    void OnInit() override;

private:
    ui::GList* list_ = nullptr;
};

} // namespace kb
