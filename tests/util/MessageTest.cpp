/*
 * Exercises the Message bus: adding, removing and sending by enumeration key, and what happens
 * when listeners change the list or throw during a dispatch. Listeners write to a counter or a
 * shared vector, whose contents show who ran and in which order. The bus is static and outlives
 * each test, while the listeners point at local objects. Every test therefore has to take its
 * registrations out again before it returns.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "util/Message.h"

namespace {
// Red and Zero both have the value 0, so only the enumeration type can keep their keys apart.
enum class Color { Red = 0, Green = 1 };
enum class Other { Zero = 0 };

// The two handlers differ in signature, with and without a payload, and MsgListener accepts both.
// They also give one object two functions that must not compare equal.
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
    // Built anew from the same object and function, so it has to match l by equality and not by
    // being the same listener object.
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
    // Takes out the last registration. The next Send runs nothing and the count stays at 4, yet
    // the key keeps its entry.
    Kestro::Message::RemoveListener(Color::Green, l);
    Kestro::Message::Send(Color::Green);
    EXPECT_EQ(a.calls, 4);
    EXPECT_TRUE(Kestro::Message::HasEntry(Kestro::Message::KeyOf(Color::Green)));
}

namespace {
// Entries outlast their listeners, so Never must not be given a listener in any test, or the
// HasEntry checks on it would fail. Recent is used by two tests, and each has to leave it empty
// for the other.
enum class Bus { Never = 0, Emptied = 1, SelfRemove = 2, Adder = 3, Throws = 4, Recent = 5, Payload = 6 };

// The vector is borrowed and must outlive the registration. Recorders that share one vector record
// the order of the dispatch in it.
struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void Hit(const Kestro::MsgPayload&) { log->push_back(name); }
};

// Two results with the same owner are equal whatever their names, because the tag is fixed and the
// function takes no part in the comparison. The name is copied into the function since the
// parameter ends with this call; the log is held by reference.
Kestro::MsgListener Tagged(const void* owner, std::vector<std::string>& log, std::string name) {
    return Kestro::MsgListener(owner, "tag", [&log, name](const Kestro::MsgPayload&) { log.push_back(name); });
}
} // namespace

using Kestro::Message;
using Kestro::MsgListener;

TEST(MessageBus, SendWithoutListenersDoesNothing) {
    Message::Send(Bus::Never);
    EXPECT_FALSE(Message::HasEntry(Message::KeyOf(Bus::Never))); // sending makes no entry
    Counter a;
    Message::RemoveListener(Bus::Never, MsgListener(&a, &Counter::OnMsg)); // nor does removing
    EXPECT_FALSE(Message::HasEntry(Message::KeyOf(Bus::Never)));

    // Adding is what creates the entry, in contrast to the sending and removing above.
    Message::AddListener(Bus::Emptied, MsgListener(&a, &Counter::OnMsg));
    Message::RemoveListener(Bus::Emptied, MsgListener(&a, &Counter::OnMsg));
    Message::Send(Bus::Emptied);
    EXPECT_EQ(a.calls, 0);
    EXPECT_TRUE(Message::HasEntry(Message::KeyOf(Bus::Emptied))); // the key stays
    EXPECT_EQ(Message::ListenerCount(Message::KeyOf(Bus::Emptied)), 0u);
}

TEST(MessageBus, RemovingWhatWasNeverAddedChangesNothing) {
    Counter a, b;
    Message::AddListener(Bus::Recent, MsgListener(&a, &Counter::OnMsg));
    // Right function but wrong object here, right object but wrong function on the next line. Both
    // parts must match, so a stays registered and runs once.
    Message::RemoveListener(Bus::Recent, MsgListener(&b, &Counter::OnMsg));
    Message::RemoveListener(Bus::Recent, MsgListener(&a, &Counter::OnOther));
    Message::Send(Bus::Recent);
    EXPECT_EQ(a.calls, 1);
    Message::RemoveListener(Bus::Recent, MsgListener(&a, &Counter::OnMsg));
}

TEST(MessageBus, RemoveTakesTheMostRecentEqualRegistration) {
    std::vector<std::string> log;
    // Only the two addresses matter, as identities; the values are not used.
    int owner = 0, other = 0;
    Message::AddListener(Bus::Recent, Tagged(&owner, log, "first"));
    Message::AddListener(Bus::Recent, Tagged(&other, log, "middle"));
    Message::AddListener(Bus::Recent, Tagged(&owner, log, "last"));
    Message::RemoveListener(Bus::Recent, Tagged(&owner, log, "whatever")); // equal by (owner, tag)
    Message::Send(Bus::Recent);
    // Had the oldest equal registration gone instead, the log would read middle, last.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "middle"}));
    Message::RemoveListener(Bus::Recent, Tagged(&owner, log, ""));
    Message::RemoveListener(Bus::Recent, Tagged(&other, log, ""));
    EXPECT_EQ(Message::ListenerCount(Message::KeyOf(Bus::Recent)), 0u);
}

namespace {
// Removes itself while Send is still walking the list. The removal works only because this and Hit
// build a listener equal to the one that was registered.
struct SelfRemover {
    std::vector<std::string>* log;
    void Hit(const Kestro::MsgPayload&) {
        log->push_back("self");
        Message::RemoveListener(Bus::SelfRemove, MsgListener(this, &SelfRemover::Hit));
    }
};
} // namespace

TEST(MessageBus, DispatchWalksTheListAsItWasWhenSendBegan) {
    std::vector<std::string> log;
    // late is registered only from inside the adder below, but it lives out here so that it is
    // still valid for the second Send.
    Recorder before{&log, "before"}, after{&log, "after"}, late{&log, "late"};
    SelfRemover self{&log};
    Message::AddListener(Bus::SelfRemove, MsgListener(&before, &Recorder::Hit));
    Message::AddListener(Bus::SelfRemove, MsgListener(&self, &SelfRemover::Hit));
    Message::AddListener(Bus::SelfRemove, MsgListener(&after, &Recorder::Hit));
    // A listener that adds another: the new one waits for the next Send.
    int adderOwner = 0;
    Message::AddListener(Bus::SelfRemove, MsgListener(&adderOwner, "adder", [&](const Kestro::MsgPayload&) {
                             log.push_back("adder");
                             Message::AddListener(Bus::SelfRemove, MsgListener(&late, &Recorder::Hit));
                             // The function can be empty because owner and tag decide equality.
                             // Without this removal the second Send would run the adder again and
                             // register late twice.
                             Message::RemoveListener(Bus::SelfRemove, MsgListener(&adderOwner, "adder", {}));
                             // Removing one that has not run yet in this dispatch does not stop it.
                         }));
    Message::Send(Bus::SelfRemove);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "self", "after", "adder"}));
    log.clear();
    // This Send starts from the changed list: self and adder are gone, and late stands at the end.
    Message::Send(Bus::SelfRemove);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after", "late"}));
    Message::RemoveListener(Bus::SelfRemove, MsgListener(&before, &Recorder::Hit));
    Message::RemoveListener(Bus::SelfRemove, MsgListener(&after, &Recorder::Hit));
    Message::RemoveListener(Bus::SelfRemove, MsgListener(&late, &Recorder::Hit));
    EXPECT_EQ(Message::ListenerCount(Message::KeyOf(Bus::SelfRemove)), 0u);
}

TEST(MessageBus, ListenerRemovedByAnEarlierOneStillRunsInThatDispatch) {
    std::vector<std::string> log;
    Recorder second{&log, "second"};
    int owner = 0;
    Message::AddListener(Bus::Adder, MsgListener(&owner, "first", [&](const Kestro::MsgPayload&) {
                             log.push_back("first");
                             // second is taken out before its turn but still runs once in this
                             // dispatch. A listener's object must therefore stay alive until the
                             // running Send has finished, not just until it has been removed.
                             Message::RemoveListener(Bus::Adder, MsgListener(&second, &Recorder::Hit));
                         }));
    Message::AddListener(Bus::Adder, MsgListener(&second, &Recorder::Hit));
    Message::Send(Bus::Adder);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    Message::Send(Bus::Adder);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    Message::RemoveListener(Bus::Adder, MsgListener(&owner, "first", {}));
}

TEST(MessageBus, AFailingListenerStopsTheDispatchAndReachesTheSender) {
    std::vector<std::string> log;
    Recorder a{&log, "a"}, c{&log, "c"};
    int owner = 0;
    Message::AddListener(Bus::Throws, MsgListener(&a, &Recorder::Hit));
    Message::AddListener(Bus::Throws, MsgListener(&owner, "thrower", [](const Kestro::MsgPayload&) {
                             throw std::runtime_error("listener failed");
                         }));
    Message::AddListener(Bus::Throws, MsgListener(&c, &Recorder::Hit));
    // The exception passes out through Send, so c, which comes after the thrower, is not reached.
    EXPECT_THROW(Message::Send(Bus::Throws), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    Message::RemoveListener(Bus::Throws, MsgListener(&owner, "thrower", {}));
    Message::Send(Bus::Throws);
    // The first a is from the failed Send; a and c are from the second one, which shows that the
    // throw left the list intact.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "c"}));
    Message::RemoveListener(Bus::Throws, MsgListener(&a, &Recorder::Hit));
    Message::RemoveListener(Bus::Throws, MsgListener(&c, &Recorder::Hit));
}

TEST(MessageBus, PayloadReachesEveryListener) {
    std::vector<int> got;
    // Both listeners use the tag t, so these two addresses are all that keeps the registrations
    // apart.
    int o1 = 0, o2 = 0;
    // A Send without a value delivers an empty payload, on which any_cast would throw; it is
    // recorded as -1 instead.
    auto take = [&](const Kestro::MsgPayload& p) { got.push_back(p.has_value() ? std::any_cast<int>(p) : -1); };
    Message::AddListener(Bus::Payload, MsgListener(&o1, "t", take));
    Message::AddListener(Bus::Payload, MsgListener(&o2, "t", take));
    Message::Send(Bus::Payload, 16);
    Message::Send(Bus::Payload);
    // Each Send calls both listeners before it returns, so the values come in pairs.
    EXPECT_EQ(got, (std::vector<int>{16, 16, -1, -1}));
    Message::RemoveListener(Bus::Payload, MsgListener(&o1, "t", {}));
    Message::RemoveListener(Bus::Payload, MsgListener(&o2, "t", {}));
}
