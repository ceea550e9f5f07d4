/*
 * Checks how lists build, place, recycle and select their items, and how a combo box uses such a
 * list as its drop-down. Items come from the Demo package's ListItem, whose size of 220 by 120 is
 * behind the expected positions and sizes. Items sent back to the pool are handed out again before
 * new ones are needed, so the tests compare object pointers as well as counts.
 */
#include <set>

#include <fmt/format.h>

#include <fmt/format.h>

#include "UiTestSupport.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

using ListTest = UiTest;

TEST_F(ListTest, ItemsComeBackFromThePoolAndTheWidthFollowsThem) {
    auto* list = new GList();
    list->layout = GList::Layout::SingleRow;
    list->columnGap = 20;
    list->autoResizeWidth = true;
    list->defaultItem = "ui://Demo/ListItem";
    root->AddChild(list);
    std::set<GObject*> first;
    for (int i = 0; i < 3; ++i)
        first.insert(list->AddItemFromPool());
    ASSERT_EQ(list->numItems(), 3);
    // Gaps lie only between items: 3 * 220 + 2 * 20 = 700.
    EXPECT_FLOAT_EQ(list->width(), 3 * 220 + 2 * 20);
    EXPECT_FLOAT_EQ(list->GetChildAt(2)->x(), 2 * (220 + 20));

    list->RemoveChildrenToPool();
    EXPECT_EQ(list->numItems(), 0);
    // The objects stay alive in the pool, which is why the pointers in first can still be compared
    // below.
    EXPECT_EQ(list->poolSize(), 3);
    EXPECT_FLOAT_EQ(list->width(), 0);
    std::set<GObject*> second;
    for (int i = 0; i < 2; ++i)
        second.insert(list->AddItemFromPool());
    for (GObject* o : second)
        EXPECT_TRUE(first.count(o)) << "a pooled item was not reused";
    // Three were pooled and two taken out again, which leaves one.
    EXPECT_EQ(list->poolSize(), 1);
    EXPECT_FLOAT_EQ(list->width(), 2 * 220 + 20);

    // Filling by count with a renderer; a returned item takes no stale click handler along.
    int clicks = 0;
    list->On(EventType::ClickItem, [&](EventContext& e) {
        ++clicks;
        EXPECT_EQ(e.data, list->GetChildAt(1));
    });
    list->itemRenderer = [](int i, GObject* item) { item->SetText(fmt::format("x{}", i * 10)); };
    // Two items are already in the list; the renderer gets the index, so the last of the four,
    // index 3, shows x30.
    list->SetNumItems(4);
    EXPECT_EQ(list->GetChildAt(3)->text(), "x30");
    list->RemoveChildrenToPool();
    list->SetNumItems(3);
    // The second item starts at 220 + 20 = 240, so the tap lands at x = 290, well inside it.
    Tap(list->GetChildAt(1)->x() + 50, 50);
    EXPECT_EQ(clicks, 1);
    // Radio items: the clicked one is selected, the others not.
    EXPECT_EQ(list->selectedIndex(), 1);
}

TEST_F(ListTest, ColumnAndFlowLayouts) {
    auto* list = new GList();
    list->defaultItem = "ui://Demo/ListItem";
    list->lineGap = 10;
    list->autoResizeHeight = true;
    root->AddChild(list);
    for (int i = 0; i < 3; ++i)
        list->AddItemFromPool();
    // Each row takes 120 plus the gap of 10, so the third starts at 260.
    EXPECT_FLOAT_EQ(list->GetChildAt(2)->y(), 2 * 130);
    EXPECT_FLOAT_EQ(list->height(), 3 * 120 + 2 * 10);
    list->layout = GList::Layout::FlowHorizontal;
    list->SetWidth(500); // two per row
    // Two items need 440 of the 500 and a third would need 660, so it wraps to the next row, one
    // height plus the line gap down.
    list->ArrangeItems();
    EXPECT_FLOAT_EQ(list->GetChildAt(1)->x(), 220);
    EXPECT_FLOAT_EQ(list->GetChildAt(2)->x(), 0);
    EXPECT_FLOAT_EQ(list->GetChildAt(2)->y(), 130);
}

TEST_F(ListTest, ComboBoxOpensItsDropDownAndPicksARow) {
    auto* combo = new GComboBox();
    combo->SetSize(300, 80);
    auto* title = new GTextField();
    title->SetName("title");
    combo->AddChild(title);
    root->AddChild(combo);
    // The three vectors run in parallel: picking row 1 must give the text, icon and value at index
    // 1.
    combo->items = {"English", "中文", "Русский"};
    combo->icons = {"ui://Demo/star", "ui://Demo/block", ""};
    combo->values = {"en", "zh", "ru"};
    // Built in code: give it the title binding and the click that opens the list.
    combo->ShowDropdown();
    ASSERT_TRUE(root->hasAnyPopup());
    GList* rows = combo->dropdownList();
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->numChildren(), 3);
    EXPECT_EQ(rows->GetChildAt(1)->text(), "中文");
    EXPECT_EQ(rows->GetChildAt(1)->icon(), "ui://Demo/block");
    int changed = 0;
    // Listening starts once the list is open, so the count covers the pick alone.
    combo->On(EventType::Changed, [&](EventContext&) { ++changed; });
    // The row's own coordinates are converted to root ones, so the test need not know where the
    // drop-down was placed.
    Vec2 p = rows->GetChildAt(1)->LocalToGlobal({20, 20});
    Tap(p.x, p.y);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(combo->selectedIndex(), 1);
    EXPECT_EQ(combo->value(), "zh");
    EXPECT_FALSE(root->hasAnyPopup());

    // A press outside an open drop-down closes it without a change.
    combo->ShowDropdown();
    Tap(1000, 1800);
    EXPECT_FALSE(root->hasAnyPopup());
    EXPECT_EQ(changed, 1);
}

} // namespace
} // namespace kb::ui::test
