/*
 * Drives touch, drag and text entry through the real root with synthetic pointer positions and
 * checks what reaches the widgets. The fixture nests a red cell in an opaque shape in a full-size
 * holder, and each listened-for event on the shape appends a label to one shared log, so a test
 * compares a whole gesture as an ordered list. Positions are in root coordinates. A test that
 * wants only its later gesture in the log has to clear it first.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

class InputTest : public UiTest {
protected:
    void SetUp() override {
        // The base fixture runs first because root, used just below, belongs to it.
        UiTest::SetUp();
        holder = new GComponent();
        holder->SetSize(1080, 1920);
        root->AddChild(holder);
        shape = new GComponent();
        shape->SetSize(100, 100);
        shape->SetPosition(200, 200);
        // The cell covers only 50 by 50 of the 100 by 100 shape; being opaque lets the shape take
        // presses on the rest itself.
        shape->SetOpaque(true);
        holder->AddChild(shape);
        cell = new GGraph();
        cell->DrawRect(50, 50, {255, 0, 0, 255});
        shape->AddChild(cell);
        for (auto [type, label] :
             std::initializer_list<std::pair<EventType, const char*>>{{EventType::TouchBegin, "begin"},
                                                                      {EventType::TouchMove, "move"},
                                                                      {EventType::TouchEnd, "end"},
                                                                      {EventType::Click, "click"},
                                                                      {EventType::DragStart, "dragStart"},
                                                                      {EventType::DragMove, "dragMove"},
                                                                      {EventType::DragEnd, "dragEnd"}}) {
            // A structured binding can't be captured by a lambda in C++17, so the label is copied
            // into a string that the listener then owns.
            std::string l = label;
            shape->On(type, [this, l](EventContext&) { log.push_back(l); });
        }
    }
    GComponent* holder = nullptr;
    GComponent* shape = nullptr;
    GGraph* cell = nullptr;
    std::vector<std::string> log;
};

TEST_F(InputTest, TapGivesBeginEndClickInOrderAndBubbles) {
    int parentClicks = 0;
    GObject* initiator = nullptr;
    holder->On(EventType::Click, [&](EventContext& e) {
        ++parentClicks;
        initiator = e.initiator;
    });
    // (210, 210) is (10, 10) inside the shape and so lands on the cell. The cell is the initiator,
    // while the shape and the holder hear the events by bubbling.
    Tap(210, 210);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "end", "click"}));
    EXPECT_EQ(parentClicks, 1);
    EXPECT_EQ(initiator, cell);
    // Pressing, leaving the object and releasing elsewhere is not a click on it.
    log.clear();
    Press(210, 210);
    Release(900, 900);
    // The end still goes to the object that was pressed, though the pointer is far outside it;
    // only the click is dropped.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(InputTest, DraggableObjectFollowsThePointerAfterTheSensitivity) {
    shape->SetDraggable(true);
    Press(220, 220);
    Move(225, 222); // inside the sensitivity: no drag yet
    EXPECT_EQ(shape->position(), Vec2(200, 200));
    Move(260, 240);
    EXPECT_TRUE(shape->dragging());
    EXPECT_EQ(shape->position(), Vec2(200, 200)); // held where the drag began, no jump
    Move(320, 300);
    // The drag is measured from (260, 240), where it began, not from the press at (220, 220): the
    // pointer has moved (60, 60) since, so 200 + 60 gives 260 on both axes.
    EXPECT_EQ(shape->position(), Vec2(260, 260));
    Release(320, 300);
    EXPECT_FALSE(shape->dragging());
    // The move that crosses the sensitivity gives move, dragStart and dragMove in that order, and
    // a finished drag ends with dragEnd and no click.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "move", "move", "dragStart", "dragMove", "move",
                                             "dragMove", "end", "dragEnd"}));
}

TEST_F(InputTest, DragStartCanBeCancelledAndExplicitDragStartsAtOnce) {
    shape->SetDraggable(true);
    int h = shape->On(EventType::DragStart, [](EventContext& e) { e.PreventDefault(); });
    Press(220, 220);
    Move(300, 300);
    Release(300, 300);
    EXPECT_EQ(shape->position(), Vec2(200, 200));
    // The handle returned by On removes just this listener; left in place it would go on
    // preventing drags.
    shape->Off(h);

    // The toolkit's drag started by code on touch begin (a shape in rotate mode): no sensitivity wait,
    // no click at the end, and the shape moves to the top layer keeping its place.
    shape->SetDraggable(false);
    log.clear();
    int started = shape->On(EventType::TouchBegin, [this](EventContext&) {
        // The global place must be read before AddChild, because changing the parent changes what
        // the shape's local coordinates map to.
        Vec2 g = shape->LocalToGlobal({0, 0});
        root->topLayer()->AddChild(shape);
        shape->SetPosition(root->topLayer()->GlobalToLocal(g));
        shape->StartDrag(0);
    });
    Press(250, 250);
    Move(252, 251);
    EXPECT_EQ(shape->parent(), root->topLayer());
    // With no sensitivity the drag is anchored at the press, so a pointer move of (2, 1) shifts
    // the shape by exactly that.
    EXPECT_EQ(shape->position(), Vec2(202, 201));
    Release(252, 251);
    shape->Off(started);
    // A drag started by code reports no dragStart, unlike one that begins by crossing the
    // sensitivity.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "move", "dragMove", "end", "dragEnd"}));
}

TEST_F(InputTest, TextInputTakesTextWhenFocused) {
    auto* input = new GTextInput();
    input->SetSize(400, 60);
    input->SetPosition(0, 600);
    input->maxLength = 5;
    root->AddChild(input);
    int changes = 0;
    input->On(EventType::Changed, [&](EventContext&) { ++changes; });
    // Nothing has focus yet, so this text is dropped and adds nothing to the change count.
    root->InputText("ignored");
    EXPECT_EQ(input->text(), "");
    Tap(10, 610);
    EXPECT_TRUE(input->focused());
    root->InputText("ab");
    root->InputText("你好世界");
    // The limit counts characters, not bytes: 2 + 4 would be 6, so the last one is cut, although
    // the five that stay take 11 bytes in UTF-8.
    EXPECT_EQ(input->text(), "ab你好世");
    root->InputKey(GRoot::Key::Backspace);
    EXPECT_EQ(input->text(), "ab你好");
    // Two accepted inputs and one Backspace; the Backspace removes a whole multi-byte character.
    EXPECT_EQ(changes, 3);
    Tap(900, 1500); // elsewhere: focus lost
    EXPECT_FALSE(input->focused());
}

} // namespace
} // namespace kb::ui::test
