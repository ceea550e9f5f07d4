/*
 * Drives the Loom queue by calling Update by hand with chosen times, so each test decides when a
 * frame happens and how far game time moves. Actions append to local vectors or counters, which
 * then show what ran, in which order and in which frame. The queue is shared by all tests, so the
 * fixture empties it before and after each one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "util/Loom.h"

#include "util/LogCapture.h"

using Kestro::Loom;

namespace {
class LoomQueue : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before Clear: Current returns null while quitting is set.
        Loom::SetQuitting(false);
        Loom::Current()->Clear();
    }
    void TearDown() override {
        Loom::SetQuitting(false);
        Loom::Current()->Clear();
    }
};
} // namespace

TEST_F(LoomQueue, NextFrameActionsRunInOrderAndLateOnesWait) {
    std::vector<int> order;
    Loom::QueueOnMainThread([&] {
        order.push_back(1);
        // Queued while Update is running its batch, so it waits for the next frame even though it
        // has no delay.
        Loom::QueueOnMainThread([&] { order.push_back(3); });
    });
    Loom::QueueOnMainThread([&] { order.push_back(2); });
    Loom* loom = Loom::Current();
    loom->Update(0.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loom->Update(0.016);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loom->PendingCount(), 0u);
}

TEST_F(LoomQueue, DelayedActionsWaitForGameTime) {
    Loom* loom = Loom::Current();
    // Puts game time at 10, from which the delays below count: 1.0 is due at 11 and 2.0 at 12.
    loom->Update(10.0);
    std::vector<int> order;
    Loom::QueueOnMainThread([&] { order.push_back(2); }, 2.0f);
    Loom::QueueOnMainThread([&] { order.push_back(1); }, 1.0f);
    Loom::QueueOnMainThread([&] { order.push_back(22); }, 2.0f);
    // Game time standing still (a paused game) never brings them due.
    for (int i = 0; i < 5; ++i)
        loom->Update(10.0);
    EXPECT_TRUE(order.empty());
    loom->Update(11.0);
    EXPECT_EQ(order, (std::vector<int>{1}));
    loom->Update(11.999);
    EXPECT_EQ(order, (std::vector<int>{1}));
    loom->Update(12.0); // due exactly now: runs, in the order queued
    EXPECT_EQ(order, (std::vector<int>{1, 2, 22}));
    // A delayed action queued from a delayed action is judged from the frame it was queued on.
    Loom::QueueOnMainThread([&] { Loom::QueueOnMainThread([&] { order.push_back(4); }, 0.5f); }, 0.5f);
    // The outer action was queued at 12.0 and runs here. Its inner delay of 0.5 then counts from
    // 12.5, so 12.9 is too early and 13.0 is due.
    loom->Update(12.5);
    loom->Update(12.9);
    EXPECT_EQ(order.back(), 22);
    loom->Update(13.0);
    EXPECT_EQ(order.back(), 4);
}

TEST_F(LoomQueue, ProducersOnOtherThreadsKeepTheirOwnOrder) {
    Loom* loom = Loom::Current(); // made on the main thread before anyone else queues
    constexpr int kThreads = 4, kPerThread = 500;
    // Each producer has its own vector, but only the queued actions append to it, and those run
    // inside Update on the main thread. That is why no lock is needed.
    std::vector<std::vector<int>> seen(kThreads);
    // Holds the producers back until all of them have been created, so that their queueing
    // overlaps.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads are running.
        producers.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                Loom::QueueOnMainThread([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    go.store(true);
    // The main thread keeps running frames while the producers queue.
    std::thread::id mainId = std::this_thread::get_id();
    bool allOnMain = true;
    Loom::QueueOnMainThread([&] { allOnMain = allOnMain && std::this_thread::get_id() == mainId; });
    double time = 0;
    for (int frame = 0; frame < 50; ++frame)
        loom->Update(time += 0.016);
    for (auto& p : producers)
        p.join();
    // The 50 frames may end before the producers do. After the joins nothing more can be queued,
    // so this last frame drains the rest.
    loom->Update(time += 0.016);
    EXPECT_TRUE(allOnMain);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
}

TEST_F(LoomQueue, QuittingDropsNewActions) {
    int ran = 0;
    // Fetched before quitting is set, since the pointer is needed for Update afterwards.
    Loom* loom = Loom::Current();
    Loom::SetQuitting(true);
    EXPECT_EQ(Loom::Current(), nullptr);
    Loom::QueueOnMainThread([&] { ++ran; });
    Loom::QueueOnMainThread([&] { ++ran; }, 1.0f);
    loom->Update(5.0);
    EXPECT_EQ(ran, 0);
    // Zero pending shows that the actions were refused, not just held until they are due.
    EXPECT_EQ(loom->PendingCount(), 0u);
}

TEST_F(LoomQueue, AFailingActionIsLoggedAndTheBatchGoesOn) {
    kbtest::LogCapture log;
    std::vector<int> order;
    Loom::QueueOnMainThread([] { throw std::runtime_error("sdk callback failed"); });
    Loom::QueueOnMainThread([&] { order.push_back(1); });
    // An int is not a std::exception, so handling only that type would let this one escape from
    // Update.
    Loom::QueueOnMainThread([] { throw 5; }, 1.0f);
    Loom::QueueOnMainThread([&] { order.push_back(2); }, 1.0f);
    // The first Update runs the undelayed pair and the second the delayed pair, so both kinds of
    // batch meet one throw.
    Loom::Current()->Update(0.0);
    Loom::Current()->Update(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Error), 2u);
    EXPECT_TRUE(log.Contains("sdk callback failed"));
}
