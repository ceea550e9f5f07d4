/*
 * Lists the block shapes of the catalogue for inspection. OnInit asks BlockFactory for the shapes
 * of both modes and adds two items per shape, an id button and a drawing built from the shape's
 * cells. The views are made in code, with no package item behind them.
 */
#include "screens/player/TestBlockWindow.h"

#include <algorithm>
#include <climits>
#include <string>

#include "defs/App.h"
#include "platform/ui/Text.h"
#include "rules/game/BlockFactory.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
ui::GButton* MakeIdButton(int id) {
    auto* btn = new ui::GButton();
    btn->SetName("btnId" + std::to_string(id));
    btn->SetSize(TestBlockWindow::kButtonWidth, TestBlockWindow::kButtonHeight);
    auto* bg = new ui::GGraph();
    bg->DrawRect(TestBlockWindow::kButtonWidth, TestBlockWindow::kButtonHeight, ui::Color{70, 90, 140, 255},
                 8);
    // Background and title take no touches, so a tap lands on the button itself.
    bg->SetTouchable(false);
    btn->AddChild(bg);
    auto* title = new ui::GTextField();
    title->SetName("title");
    title->SetSize(TestBlockWindow::kButtonWidth, TestBlockWindow::kButtonHeight);
    title->SetAutoSize(ui::AutoSizeType::Shrink);
    title->SetFontSize(16);
    title->SetAlign(ui::AlignType::Center);
    title->SetVerticalAlign(ui::VertAlignType::Middle);
    title->SetColor(ui::Color{255, 255, 255, 255});
    title->SetTouchable(false);
    btn->AddChild(title);
    // Called once the field named "title" is a child, and before SetTitle writes the caption.
    btn->BindTitleAndIcon();
    btn->SetTitle("ID:" + std::to_string(id));
    return btn;
}
} // namespace

TestBlockWindow::TestBlockWindow() {
    fitType = FitType::FullScreen;
    ignoreAd = true;
}

ui::GComponent* TestBlockWindow::MakeShapeView(const BlockShapeInfo& info) {
    auto* view = new ui::GComponent();
    view->SetName("shape" + std::to_string(info.id));
    const auto& cells = info.shapePosList();
    // The bounds start at 0, so the origin is always part of the picture: cells at x = 1 and 2
    // give a width of three cells (84) with an empty first column.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const ShapePos& p : cells) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        auto* cell = new ui::GGraph();
        // The first cell in the list is the anchor and gets its own colour.
        const bool anchor = i == 0;
        // Drawn 2 smaller than the grid step, which leaves a gap between neighbours.
        cell->DrawRect(kCell - 2, kCell - 2,
                       anchor ? ui::Color{255, 200, 61, 255} : ui::Color{63, 162, 247, 255}, 5);
        // Subtracting the minimum moves negative cells into view: with minX = -1, the cell at x =
        // -1 is drawn at 0 and the cell at x = 0 at 28.
        cell->SetPosition(static_cast<float>(cells[i].x - minX) * kCell,
                          static_cast<float>(cells[i].y - minY) * kCell);
        cell->SetTouchable(false);
        view->AddChild(cell);
    }
    view->SetSize(static_cast<float>(maxX - minX + 1) * kCell, static_cast<float>(maxY - minY + 1) * kCell);
    return view;
}

void TestBlockWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    list_ = uiPanel->GetChildAs<ui::GList>("list");
    if (!list_) {
        Kestro::LogUtil::LogError("@TestBlockWindow list missing");
        return;
    }
    const BlockFactory& factory = Kestro::app().Get<BlockFactory>();
    for (GameType mode : {GameType::Hell, GameType::Normal}) {
        for (const BlockShapeInfo* info : factory.List(mode)) {
            if (!info)
                continue;
            list_->AddChild(MakeIdButton(info->id));
            list_->AddChild(MakeShapeView(*info));
        }
    }
    // Laid out once, after the last item has been added.
    list_->ArrangeItems();
}

} // namespace kb
