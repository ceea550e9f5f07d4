/*
 * Checks the message bus, which keeps a list of listeners for each enumeration value and runs them
 * in the order they were added. A listener is known by its key, its owner and either a tag or a
 * member function, and removal compares just these. The bus is shared by all tests and keeps a key
 * once it had a listener, so the tests remove what they add. Other cases cover changes to the list
 * during a Send, listeners that throw, and payloads.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "util/Message.h"

namespace {
// Red and Other::Zero both have the value 0, so only the type of the enumeration keeps their keys
// apart.
enum class Color { Red = 0, Green = 1 };
enum class Other { Zero = 0 };

struct Counter {
    int calls = 0;
    void OnMsg() { ++calls; }
    void OnOther() { ++calls; }
};
} // namespace

TEST(MessageBus, KeysOfDifferentEnumerationsAreApart) {
    Counter a, b;
    Kestro::Message::AddListener<Color::Red>(&a, &Counter::OnMsg);
    Kestro::Message::AddListener<Other::Zero>(&b, &Counter::OnMsg);
    Kestro::Message::Send<Color::Red>();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 0);
    // The counters live on the stack while the bus outlives the test, so a listener left behind
    // would point to a dead object.
    Kestro::Message::RemoveListener<Color::Red>(&a, &Counter::OnMsg);
    Kestro::Message::RemoveListener<Other::Zero>(&b, &Counter::OnMsg);
}

TEST(MessageBus, TwiceAddedRunsTwiceAndOneRemoveLeavesOne) {
    Counter a;
    // Listener only builds the registration and Add puts it on the bus. It equals what AddListener
    // makes from the same object and function, so either form can remove the other.
    Kestro::MsgListener l = Kestro::Message::Listener<Color::Green>(&a, &Counter::OnMsg);
    Kestro::Message::Add(l);
    Kestro::Message::AddListener<Color::Green>(&a, &Counter::OnMsg);
    Kestro::Message::Send<Color::Green>();
    EXPECT_EQ(a.calls, 2);
    Kestro::Message::RemoveListener<Color::Green>(&a, &Counter::OnMsg);
    Kestro::Message::Send<Color::Green>();
    // One of the two registrations is left, so the count goes from 2 to 3.
    EXPECT_EQ(a.calls, 3);
    // A different member function of the same object is a different listener.
    Kestro::Message::RemoveListener<Color::Green>(&a, &Counter::OnOther);
    Kestro::Message::Send<Color::Green>();
    EXPECT_EQ(a.calls, 4);
    Kestro::Message::Remove(l);
    Kestro::Message::Send<Color::Green>();
    EXPECT_EQ(a.calls, 4);
    EXPECT_TRUE(Kestro::Message::HasEntry(Kestro::Message::KeyOf(Color::Green)));
}

namespace {
// Never must not get a listener in any test, because an entry once made stays and HasEntry would
// then be true.
enum class Bus { Never = 0, Emptied = 1, SelfRemove = 2, Adder = 3, Throws = 4, Recent = 5, Payload = 6 };

struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void Hit() { log->push_back(name); }
};

// Makes a listener whose identity is the owner and the fixed tag; name only shows which
// registration ran. The log is captured by reference and has to outlive the listener.
template <auto K>
Kestro::MsgListener Tagged(const void* owner, std::vector<std::string>& log, std::string name) {
    return Kestro::Message::Listener<K>(owner, "tag", [&log, name] { log.push_back(name); });
}
} // namespace

// Payload carries an int; the other test messages carry nothing.
template <> struct Kestro::MsgPayloadOf<Bus::Payload> { using type = int; };

using Kestro::Message;
using Kestro::MsgListener;

TEST(MessageBus, SendWithoutListenersDoesNothing) {
    Message::Send<Bus::Never>();
    EXPECT_FALSE(Message::HasEntry(Message::KeyOf(Bus::Never))); // sending makes no entry
    Counter a;
    Message::RemoveListener<Bus::Never>(&a, &Counter::OnMsg); // nor does removing
    EXPECT_FALSE(Message::HasEntry(Message::KeyOf(Bus::Never)));

    Message::AddListener<Bus::Emptied>(&a, &Counter::OnMsg);
    Message::RemoveListener<Bus::Emptied>(&a, &Counter::OnMsg);
    Message::Send<Bus::Emptied>();
    EXPECT_EQ(a.calls, 0);
    EXPECT_TRUE(Message::HasEntry(Message::KeyOf(Bus::Emptied))); // the key stays
    EXPECT_EQ(Message::ListenerCount(Message::KeyOf(Bus::Emptied)), 0u);
}

// Neither another object with the same function nor the same object with another function matches
// the registration, so it still runs.
TEST(MessageBus, RemovingWhatWasNeverAddedChangesNothing) {
    Counter a, b;
    Message::AddListener<Bus::Recent>(&a, &Counter::OnMsg);
    Message::RemoveListener<Bus::Recent>(&b, &Counter::OnMsg);
    Message::RemoveListener<Bus::Recent>(&a, &Counter::OnOther);
    Message::Send<Bus::Recent>();
    EXPECT_EQ(a.calls, 1);
    Message::RemoveListener<Bus::Recent>(&a, &Counter::OnMsg);
}

TEST(MessageBus, RemoveTakesTheMostRecentEqualRegistration) {
    std::vector<std::string> log;
    // Only the addresses of these two matter, as owners to compare.
    int owner = 0, other = 0;
    Message::Add(Tagged<Bus::Recent>(&owner, log, "first"));
    Message::Add(Tagged<Bus::Recent>(&other, log, "middle"));
    Message::Add(Tagged<Bus::Recent>(&owner, log, "last"));
    Message::Remove(Tagged<Bus::Recent>(&owner, log, "whatever")); // equal by (owner, tag)
    Message::Send<Bus::Recent>();
    // "last" was the newer of the two equal registrations and is gone; "first" keeps its place
    // ahead of "middle".
    EXPECT_EQ(log, (std::vector<std::string>{"first", "middle"}));
    Message::Remove(Tagged<Bus::Recent>(&owner, log, ""));
    Message::Remove(Tagged<Bus::Recent>(&other, log, ""));
    EXPECT_EQ(Message::ListenerCount(Message::KeyOf(Bus::Recent)), 0u);
}

namespace {
// Removes its own registration while it is being called, which must not upset the walk that is
// under way.
struct SelfRemover {
    std::vector<std::string>* log;
    void Hit() {
        log->push_back("self");
        Message::RemoveListener<Bus::SelfRemove>(this, &SelfRemover::Hit);
    }
};
} // namespace

TEST(MessageBus, DispatchWalksTheListAsItWasWhenSendBegan) {
    std::vector<std::string> log;
    Recorder before{&log, "before"}, after{&log, "after"}, late{&log, "late"};
    SelfRemover self{&log};
    Message::AddListener<Bus::SelfRemove>(&before, &Recorder::Hit);
    Message::AddListener<Bus::SelfRemove>(&self, &SelfRemover::Hit);
    Message::AddListener<Bus::SelfRemove>(&after, &Recorder::Hit);
    // A listener that adds another: the new one waits for the next Send.
    int adderOwner = 0;
    // While this listener runs it adds late and removes itself, so both changes meet a Send that
    // has already begun.
    Message::AddListener<Bus::SelfRemove>(&adderOwner, "adder", [&] {
        log.push_back("adder");
        Message::AddListener<Bus::SelfRemove>(&late, &Recorder::Hit);
        Message::RemoveListener<Bus::SelfRemove>(&adderOwner, "adder");
        // Removing one that has not run yet in this dispatch does not stop it.
    });
    Message::Send<Bus::SelfRemove>();
    // All four of the starting list run, although self was removed before after had its turn. late
    // was added too late for this Send.
    EXPECT_EQ(log, (std::vector<std::string>{"before", "self", "after", "adder"}));
    log.clear();
    Message::Send<Bus::SelfRemove>();
    // The second Send sees the changed list: self and adder are gone, and late stands at the end.
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after", "late"}));
    Message::RemoveListener<Bus::SelfRemove>(&before, &Recorder::Hit);
    Message::RemoveListener<Bus::SelfRemove>(&after, &Recorder::Hit);
    Message::RemoveListener<Bus::SelfRemove>(&late, &Recorder::Hit);
    EXPECT_EQ(Message::ListenerCount(Message::KeyOf(Bus::SelfRemove)), 0u);
}

// Removal takes effect with the next Send. An owner that dies during a dispatch can therefore
// still be called in it, even if its listener was removed first.
TEST(MessageBus, ListenerRemovedByAnEarlierOneStillRunsInThatDispatch) {
    std::vector<std::string> log;
    Recorder second{&log, "second"};
    int owner = 0;
    Message::AddListener<Bus::Adder>(&owner, "first", [&] {
        log.push_back("first");
        // second stands behind this listener and has not run yet when it is removed.
        Message::RemoveListener<Bus::Adder>(&second, &Recorder::Hit);
    });
    Message::AddListener<Bus::Adder>(&second, &Recorder::Hit);
    Message::Send<Bus::Adder>();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    Message::Send<Bus::Adder>();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    Message::RemoveListener<Bus::Adder>(&owner, "first");
}

TEST(MessageBus, AFailingListenerStopsTheDispatchAndReachesTheSender) {
    std::vector<std::string> log;
    Recorder a{&log, "a"}, c{&log, "c"};
    int owner = 0;
    Message::AddListener<Bus::Throws>(&a, &Recorder::Hit);
    Message::AddListener<Bus::Throws>(&owner, "thrower", [] { throw std::runtime_error("listener failed"); });
    Message::AddListener<Bus::Throws>(&c, &Recorder::Hit);
    // The exception passes through Send to the caller. c stands behind the thrower and is not
    // reached.
    EXPECT_THROW(Message::Send<Bus::Throws>(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    Message::RemoveListener<Bus::Throws>(&owner, "thrower");
    Message::Send<Bus::Throws>();
    // The throw left the list as it was: once the thrower is removed, the next Send runs a and c,
    // adding to the first "a".
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "c"}));
    Message::RemoveListener<Bus::Throws>(&a, &Recorder::Hit);
    Message::RemoveListener<Bus::Throws>(&c, &Recorder::Hit);
}

TEST(MessageBus, PayloadReachesEveryListenerAsItsDeclaredType) {
    // A listener may take the payload by value, by const reference or not at all.
    std::vector<int> got;
    int o1 = 0, o2 = 0, o3 = 0;
    Message::AddListener<Bus::Payload>(&o1, "t", [&](int v) { got.push_back(v); });
    Message::AddListener<Bus::Payload>(&o2, "t", [&](const int& v) { got.push_back(v * 10); });
    Message::AddListener<Bus::Payload>(&o3, "t", [&] { got.push_back(-1); }); // reads nothing
    Message::Send<Bus::Payload>(16);
    Message::Send<Bus::Payload>(3);
    // Each Send runs through all three listeners before the next begins: 16 gives 16, 160 and -1,
    // then 3 gives 3, 30 and -1.
    EXPECT_EQ(got, (std::vector<int>{16, 160, -1, 3, 30, -1}));
    // A member function that takes the payload is a listener of its own.
    struct Sum {
        int total = 0;
        void Take(const int& v) { total += v; }
    } sum;
    Message::AddListener<Bus::Payload>(&sum, &Sum::Take);
    Message::Send<Bus::Payload>(5);
    Message::RemoveListener<Bus::Payload>(&sum, &Sum::Take);
    // Goes out after Sum was removed, so its total stays at 5 and does not reach 10.
    Message::Send<Bus::Payload>(5);
    EXPECT_EQ(sum.total, 5);
    // All three use the tag "t", so only the owner tells them apart when they are removed.
    for (const int* owner : {&o1, &o2, &o3})
        Message::RemoveListener<Bus::Payload>(owner, "t");
    EXPECT_EQ(Message::ListenerCount(Message::KeyOf(Bus::Payload)), 0u);
}

// The same owner and tag under two keys are two listeners.
TEST(MessageBus, AListenerBelongsToTheKeyItWasMadeFor) {
    Counter a;
    Message::AddListener<Color::Red>(&a, &Counter::OnMsg);
    // Has the same owner, function and numeric value as the listener above but another
    // enumeration, so it removes nothing.
    Message::RemoveListener<Other::Zero>(&a, &Counter::OnMsg);
    Message::Send<Color::Red>();
    EXPECT_EQ(a.calls, 1);
    Message::RemoveListener<Color::Red>(&a, &Counter::OnMsg);
    Message::Send<Color::Red>();
    EXPECT_EQ(a.calls, 1);
}
