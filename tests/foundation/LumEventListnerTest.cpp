/*
 * Checks the process-wide events of LumEventListner: adding handlers, raising, removing by
 * subscription, and what happens when the handler list changes during a raise. Handlers run in the
 * order they were added, on the thread that raises. A raise works on the handlers present when it
 * began, so later changes show only in the next one. Since the events outlive each test,
 * subscriptions are collected in the fixture or removed by the test itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/LumEventListner.h"

namespace lumora {
namespace {

// The hub is process-wide: every test removes what it subscribed.
class LumEventListnerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A subscription that the test has already removed may stay in the list, since removing it
        // again just returns false.
        for (const auto& subscription : plain_) LumEventListner::DownloadingBatchStarted().Remove(subscription);
        for (const auto& subscription : auth_) LumEventListner::AuthenticationStatusChanged().Remove(subscription);
        // Catches a handler that a test added without recording it. Such a handler would run in
        // later tests and use locals that are gone.
        EXPECT_FALSE(LumEventListner::DownloadingBatchStarted().HasHandlers());
        EXPECT_FALSE(LumEventListner::AuthenticationStatusChanged().HasHandlers());
    }

    // Records the subscription for TearDown. The list has no lock, so this must not be called from
    // several threads at once.
    EventSubscription AddStarted(PlainEventHandler handler) {
        plain_.push_back(LumEventListner::DownloadingBatchStarted().Add(std::move(handler)));
        return plain_.back();
    }

    std::vector<EventSubscription> plain_;
    std::vector<EventSubscription> auth_;
};

TEST_F(LumEventListnerTest, HandlersRunInSubscriptionOrderAndRemoveTakesOneSubscription) {
    std::string calls;
    const auto a = AddStarted([&] { calls += 'a'; });
    AddStarted([&] { calls += 'b'; });
    PlainEventHandler shared = [&] { calls += 'c'; };
    // Adding the same handler twice makes two independent subscriptions. Removing c1 takes away
    // one of them, so "abcc" becomes "bc" once a is gone too.
    const auto c1 = AddStarted(shared);
    AddStarted(shared);

    LumEventListner::RaiseDownloadingStartEvent();
    EXPECT_EQ(calls, "abcc");

    EXPECT_TRUE(LumEventListner::DownloadingBatchStarted().Remove(c1));
    EXPECT_TRUE(LumEventListner::DownloadingBatchStarted().Remove(a));
    EXPECT_FALSE(LumEventListner::DownloadingBatchStarted().Remove(a));
    calls.clear();
    LumEventListner::RaiseDownloadingStartEvent();
    EXPECT_EQ(calls, "bc");
}

TEST_F(LumEventListnerTest, EventsAreSeparateAndASubscriptionOnlyRemovesFromItsOwnEvent) {
    int started = 0;
    const auto subscription = AddStarted([&] { ++started; });
    LumEventListner::RaiseDownloadCompletedEvent();
    LumEventListner::RaiseDownloadCancelledEvent();
    EXPECT_EQ(started, 0);

    // The wrong event refuses the subscription and the handler stays where it is, as the raise
    // that follows shows.
    EXPECT_FALSE(LumEventListner::DownloadingBatchCompleted().Remove(subscription));
    LumEventListner::RaiseDownloadingStartEvent();
    EXPECT_EQ(started, 1);
}

TEST_F(LumEventListnerTest, AuthenticationStatusCarriesTheCodeOrNone) {
    std::vector<std::optional<std::int32_t>> codes;
    // TearDown removes what is in auth_, so the subscription goes straight into that list.
    auth_.push_back(LumEventListner::AuthenticationStatusChanged().Add(
        [&](const UnauthorizedEventArgs& args) { codes.push_back(args.UnauthorizedCode); }));

    LumEventListner::RaiseAuthenticationStatusChangedEvent(200);
    LumEventListner::RaiseAuthenticationStatusChangedEvent(std::nullopt);
    LumEventListner::RaiseAuthenticationStatusChangedEvent(3);
    EXPECT_EQ(codes, (std::vector<std::optional<std::int32_t>>{200, std::nullopt, 3}));
}

TEST_F(LumEventListnerTest, ArgumentsReachTheHandlers) {
    std::int32_t decrypted = 0;
    std::optional<std::int32_t> updatedContentId;
    const auto decryptSubscription = LumEventListner::FileDecrypted().Add(
        [&](const ContentEventArgs& args) { decrypted = args.ContentId; });
    const auto updateSubscription = LumEventListner::ContentJsonUpdated().Add([&](const ContentUpdatedEventArgs& args) {
        // The result is optional and must be checked before it is dereferenced. If it were
        // missing, updatedContentId would stay empty and the comparison with 7 would fail.
        if (args.LayoutContent.result) updatedContentId = args.LayoutContent.result->contentId;
    });

    LumEventListner::RaiseFileDecryptedEvent(42);
    LumLayoutContent content;
    content.result.emplace().contentId = 7;
    LumEventListner::RaiseContentJsonUpdatedEvent(content);

    EXPECT_EQ(decrypted, 42);
    EXPECT_EQ(updatedContentId, 7);
    // TearDown knows nothing of these two events, so the test has to remove its own handlers,
    // which refer to its locals.
    EXPECT_TRUE(LumEventListner::FileDecrypted().Remove(decryptSubscription));
    EXPECT_TRUE(LumEventListner::ContentJsonUpdated().Remove(updateSubscription));
}

TEST_F(LumEventListnerTest, HandlersRunOnTheRaisingThread) {
    std::thread::id handlerThread;
    AddStarted([&] { handlerThread = std::this_thread::get_id(); });
    std::thread raiser([] { LumEventListner::RaiseDownloadingStartEvent(); });
    // The id must be read before join(), because a joined thread reports only the default id.
    const auto raiserId = raiser.get_id();
    raiser.join();
    EXPECT_EQ(handlerThread, raiserId);
}

TEST_F(LumEventListnerTest, RemovalDuringARaiseLeavesThatRaiseWhole) {
    std::latch firstRunning(1);
    std::latch removed(1);
    std::atomic<int> secondCalls = 0;
    // Signals that the raise is under way and then holds it, so that the main thread can remove
    // the second handler before its turn comes.
    AddStarted([&] {
        firstRunning.count_down();
        removed.wait();
    });
    const auto second = AddStarted([&] { ++secondCalls; });

    // The async policy is needed for a real second thread. A deferred task would not start until
    // get(), and the wait below would never end.
    auto raise = std::async(std::launch::async, [] { LumEventListner::RaiseDownloadingStartEvent(); });
    firstRunning.wait();
    EXPECT_TRUE(LumEventListner::DownloadingBatchStarted().Remove(second));
    removed.count_down();
    raise.get();
    // The second handler still runs once although it was removed before its turn.
    EXPECT_EQ(secondCalls, 1);

    LumEventListner::RaiseDownloadingStartEvent();
    EXPECT_EQ(secondCalls, 1);
}

TEST_F(LumEventListnerTest, AHandlerRemovingItselfAndAddingAnotherDoesNotChangeTheRunningRaise) {
    std::string calls;
    EventSubscription self;
    // The handler captures self by reference, so by the time of the raise it sees the subscription
    // assigned here. The first raise gives "so": the new handler has to wait. It was added behind
    // the 'o' handler, so the second raise gives "on".
    self = AddStarted([&] {
        calls += 's';
        LumEventListner::DownloadingBatchStarted().Remove(self);
        AddStarted([&] { calls += 'n'; });
    });
    AddStarted([&] { calls += 'o'; });

    LumEventListner::RaiseDownloadingStartEvent();
    EXPECT_EQ(calls, "so");
    calls.clear();
    LumEventListner::RaiseDownloadingStartEvent();
    EXPECT_EQ(calls, "on");
}

TEST_F(LumEventListnerTest, ConcurrentSubscriptionsAllArrive) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::atomic<int> calls = 0;
    // Sized up front so that each thread appends only to its own inner vector and needs no lock.
    // The lists move into plain_ after the joins, and the raise must then count 4 * 50 = 200
    // calls.
    std::vector<std::vector<EventSubscription>> added(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                added[t].push_back(LumEventListner::DownloadingBatchStarted().Add([&] { ++calls; }));
        });
    for (auto& thread : threads) thread.join();
    for (const auto& list : added) plain_.insert(plain_.end(), list.begin(), list.end());

    LumEventListner::RaiseDownloadingStartEvent();
    EXPECT_EQ(calls, kThreads * kPerThread);
}

}  // namespace
}  // namespace lumora
