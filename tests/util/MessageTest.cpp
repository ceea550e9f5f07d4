#include <gtest/gtest.h>

#include "util/Message.h"

namespace {
enum class Color { Red = 0, Green = 1 };
enum class Other { Zero = 0 };

struct Counter {
    int calls = 0;
    void OnMsg(const Kestro::MsgPayload&) { ++calls; }
    void OnOther() { ++calls; }
};
} // namespace

TEST(MessageBus, KeysOfDifferentEnumerationsAreApart) {
    Counter a, b;
    Kestro::Message::AddListener(Color::Red, Kestro::MsgListener(&a, &Counter::OnMsg));
    Kestro::Message::AddListener(Other::Zero, Kestro::MsgListener(&b, &Counter::OnMsg));
    Kestro::Message::Send(Color::Red);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 0);
    Kestro::Message::RemoveListener(Color::Red, Kestro::MsgListener(&a, &Counter::OnMsg));
    Kestro::Message::RemoveListener(Other::Zero, Kestro::MsgListener(&b, &Counter::OnMsg));
}

TEST(MessageBus, TwiceAddedRunsTwiceAndOneRemoveLeavesOne) {
    Counter a;
    Kestro::MsgListener l(&a, &Counter::OnMsg);
    Kestro::Message::AddListener(Color::Green, l);
    Kestro::Message::AddListener(Color::Green, Kestro::MsgListener(&a, &Counter::OnMsg));
    Kestro::Message::Send(Color::Green);
    EXPECT_EQ(a.calls, 2);
    Kestro::Message::RemoveListener(Color::Green, Kestro::MsgListener(&a, &Counter::OnMsg));
    Kestro::Message::Send(Color::Green);
    EXPECT_EQ(a.calls, 3);
    // A different member function of the same object is a different listener.
    Kestro::Message::RemoveListener(Color::Green, Kestro::MsgListener(&a, &Counter::OnOther));
    Kestro::Message::Send(Color::Green);
    EXPECT_EQ(a.calls, 4);
    Kestro::Message::RemoveListener(Color::Green, l);
    Kestro::Message::Send(Color::Green);
    EXPECT_EQ(a.calls, 4);
    EXPECT_TRUE(Kestro::Message::HasEntry(Kestro::Message::KeyOf(Color::Green)));
}
