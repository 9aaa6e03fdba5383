/*
 * Exercises a list of callbacks that are added for a token, removed by that token and called
 * together by Invoke. The tests cover call order, changes made from inside a running callback, and
 * changes made by several threads while another thread keeps invoking.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/EventHandlerList.h"

namespace lumora {
namespace {

TEST(EventHandlerListTest, InvokesHandlersInSubscriptionOrderUntilRemoved) {
    EventHandlerList<const std::string&> event;
    std::vector<std::string> calls;
    const auto first = event.Add([&](const std::string& text) { calls.push_back("first " + text); });
    event.Add([&](const std::string& text) { calls.push_back("second " + text); });

    event.Invoke("a");
    EXPECT_TRUE(event.Remove(first));
    // A token works once; a second removal returns false and leaves the other handler alone.
    EXPECT_FALSE(event.Remove(first));
    event.Invoke("b");

    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "second a", "second b"}));
}

TEST(EventHandlerListTest, HasHandlersOnlyWhileOneIsSubscribed) {
    EventHandlerList<> event;
    EXPECT_FALSE(event.HasHandlers());
    // Invoking an empty list must simply return.
    event.Invoke();
    const auto token = event.Add([] {});
    EXPECT_TRUE(event.HasHandlers());
    event.Remove(token);
    EXPECT_FALSE(event.HasHandlers());
}

TEST(EventHandlerListTest, ChangesDuringAnInvocationTakeEffectAtTheNextOne) {
    EventHandlerList<> event;
    int laterCalls = 0;
    // Declared before Add because the handler captures it by reference and reads the token when it
    // runs, after Add has returned.
    EventHandlerList<>::Token self = 0;
    int selfCalls = 0;
    self = event.Add([&] {
        ++selfCalls;
        event.Remove(self);
        event.Add([&] { ++laterCalls; });
    });

    event.Invoke();
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);

    event.Invoke();
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 1);
}

TEST(EventHandlerListTest, ConcurrentChangesAreNotLost) {
    constexpr int threadCount = 8;
    constexpr int perThread = 500;
    EventHandlerList<> event;
    std::atomic<int> calls{0};
    std::atomic<bool> raising{true};
    std::thread raiser([&] {
        while (raising) event.Invoke();
    });

    std::vector<std::vector<EventHandlerList<>::Token>> tokens(threadCount);
    std::vector<std::thread> writers;
    for (int t = 0; t < threadCount; ++t)
        writers.emplace_back([&, t] {
            // Each thread appends to its own inner vector, and the outer one was sized beforehand,
            // so the tokens need no lock.
            for (int i = 0; i < perThread; ++i) tokens[t].push_back(event.Add([&] { ++calls; }));
        });
    for (auto& writer : writers) writer.join();
    writers.clear();

    raising = false;
    raiser.join();
    // Handlers already ran during the adding phase, so the counter is reset once the raiser has
    // stopped. One Invoke must then count 8 * 500 = 4000.
    calls = 0;
    event.Invoke();
    EXPECT_EQ(calls, threadCount * perThread);

    for (int t = 0; t < threadCount; ++t)
        writers.emplace_back([&, t] {
            for (const auto token : tokens[t]) EXPECT_TRUE(event.Remove(token));
        });
    for (auto& writer : writers) writer.join();
    EXPECT_FALSE(event.HasHandlers());
}

}  // namespace
}  // namespace lumora
