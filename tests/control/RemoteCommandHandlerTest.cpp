/*
 * Checks how push messages turn into commands: which are carried out, in what order, and which
 * acknowledgements reach the fake server. Each test hands JSON text to the handler together with a
 * processor that records push ids in place of the real action, then compares its lists with the
 * acknowledgements found by message id. Commands are coroutines on the fixture's dispatcher, so a
 * test can hold one in progress, start others beside it and step the delays forward.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/CommandFixture.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/SettingsHelper.h"

namespace lumora::testing {
namespace {

using C = LumConstants;
using namespace std::chrono_literals;

// How the recorded action ends: with true, with false or with an exception. The last two must lead
// to the same acknowledgement, NOT_DONE.
enum class Outcome { Done, Failed, Throws };

// Records the commands it is given; each is held while `held` is set.
struct RecordingProcessor {
    std::vector<std::int32_t> started;
    std::vector<std::int32_t> finished;
    Outcome outcome = Outcome::Done;
    bool held = false;

    // The returned function points back to this object, which must therefore outlive each handling
    // started with it. A push id enters started at once, but finished only after the hold has
    // ended.
    CommandProcessor Processor() {
        return [this](const LumCommandNotification& notification) -> platform::Task<bool> {
            started.push_back(notification.pushId);
            while (held) co_await platform::Delay(50ms);
            // Recorded before the outcome is applied, so an action that fails or throws counts as
            // carried out too.
            finished.push_back(notification.pushId);
            if (outcome == Outcome::Throws) throw std::runtime_error("the action failed");
            co_return outcome == Outcome::Done;
        };
    }
};

class RemoteCommandHandlerTest : public CommandFixture {
protected:
    void Handle(const std::string& json, bool isRabbitMQ = true) {
        platform::Task<void> handling = handler->HandleCommands(json, isRabbitMQ, processor.Processor());
        Finish(handling);
    }
    // Leaves the command in flight so that a test can look at it half way; the tests pass the task
    // to Finish before they end.
    platform::Task<void> Start(const std::string& json) {
        return handler->HandleCommands(json, true, processor.Processor());
    }

    RecordingProcessor processor;
};

TEST_F(RemoteCommandHandlerTest, EachMessageIsAcknowledgedTruthfully) {
    struct Case {
        const char* name;
        std::int32_t messageId;
        std::string json;
        Outcome outcome;
        // Push id and status in the order sent. An expired message is answered with push id 0 and
        // gets no RECEIVED first.
        std::vector<std::string> acknowledgements;
        // Kept apart from the acknowledgements because the two can differ: a message without an
        // id, or with id 0, runs but is not acknowledged.
        bool carriedOut;
    };
    const std::string stamp = std::to_string(NowStamp());
    // Sent 5000 ago with a lifetime of 1000, the expired message is 4000 past its end. The alive
    // one has the same lifetime but the current stamp.
    const std::string old = std::to_string(NowStamp() - 5000);
    // Rows with a message id each have one of their own, since an id that was seen before would be
    // ignored as a repeat.
    const Case cases[] = {
        {"done", 1, R"({"messageId":1,"pushId":9,"deviceId":101})", Outcome::Done, {"9:RECEIVED", "9:DONE"}, true},
        {"failed", 2, R"({"messageId":2,"pushId":9,"deviceId":101})", Outcome::Failed, {"9:RECEIVED", "9:NOT_DONE"}, true},
        {"throws", 3, R"({"messageId":3,"pushId":9,"deviceId":101})", Outcome::Throws, {"9:RECEIVED", "9:NOT_DONE"}, true},
        {"no member", 4, R"({"messageId":4,"pushId":3,"deviceId":101})", Outcome::Done, {"3:RECEIVED", "3:DONE"}, true},
        {"other device", 5, R"({"messageId":5,"pushId":9,"deviceId":102})", Outcome::Done, {}, false},
        {"no message id", 0, R"({"pushId":9,"deviceId":101})", Outcome::Done, {}, true},
        {"message id 0", 0, R"({"messageId":0,"pushId":9,"deviceId":101})", Outcome::Done, {}, true},
        {"expired", 6, R"({"messageId":6,"pushId":9,"deviceId":101,"timeOfSendingPush":)" + old +
                        R"(,"expiryInMilliseconds":1000})",
         Outcome::Done, {"0:NOT_DONE"}, false},
        {"alive", 7, R"({"messageId":7,"pushId":9,"deviceId":101,"timeOfSendingPush":)" + stamp +
                      R"(,"expiryInMilliseconds":1000})",
         Outcome::Done, {"9:RECEIVED", "9:DONE"}, true},
        {"expiry without sending time", 8, R"({"messageId":8,"pushId":9,"deviceId":101,"expiryInMilliseconds":1})",
         Outcome::Done, {"9:RECEIVED", "9:DONE"}, true},
        {"array", 9, R"([{"messageId":9,"pushId":9,"deviceId":101}])", Outcome::Done, {}, false},
        {"text", 10, "messageId 10", Outcome::Done, {}, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Empties both lists, so finished holds at most the command of this row.
        processor = {};
        processor.outcome = item.outcome;
        Handle(item.json);
        EXPECT_EQ(Acknowledgements(item.messageId), item.acknowledgements);
        EXPECT_EQ(processor.finished.size(), item.carriedOut ? 1u : 0u);
        // No entry may stay behind as in progress, not even after an exception or a message that
        // was turned away.
        EXPECT_TRUE(handler->currentlyProgressCommandList().empty());
    }
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("Command for device 102 ignored; this device is 101"));
    EXPECT_TRUE(logs->Contains("Rabbit-MQ push received {\"messageId\":1,"));
}

// Several values would look valid if they were cut to 32 bits: 4294967397 is 2^32 + 101 and would
// become this device's id, 4294967297 would become 1 and 4294967305 would become 9. The contentId
// is one below the 32-bit minimum and the expiry one above the 64-bit maximum. The last row has
// its push id as text.
TEST_F(RemoteCommandHandlerTest, AMessageWithAnIntegerThatDoesNotFitIsNotReadAtAll) {
    for (const char* json : {
             R"({"messageId":31,"pushId":9,"deviceId":4294967397})",
             R"({"messageId":4294967297,"pushId":9,"deviceId":101})",
             R"({"messageId":32,"pushId":4294967305,"deviceId":101})",
             R"({"messageId":33,"pushId":9,"deviceId":101,"contentId":-2147483649})",
             R"({"messageId":34,"pushId":9,"deviceId":101,"expiryInMilliseconds":9223372036854775808})",
             R"({"messageId":35,"pushId":"9","deviceId":101})",
         }) {
        SCOPED_TRACE(json);
        Handle(json);
        EXPECT_TRUE(processor.started.empty());
    }
    // Nothing is acknowledged, even where the message id itself could be read.
    EXPECT_TRUE(server.RequestsTo("/push/acknowledge").empty());
    EXPECT_TRUE(handler->currentlyProgressCommandList().empty());
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("A command message cannot be read"));
}

TEST_F(RemoteCommandHandlerTest, AMessageTakenUpOverBothChannelsIsCarriedOutOnce) {
    const std::string json = R"({"messageId":21,"pushId":13,"deviceId":101})";
    Handle(json, true);
    Handle(json, false);
    EXPECT_EQ(processor.finished, std::vector<std::int32_t>{13});
    // The repeat is recognized by its message id and dropped silently, so there is one pair of
    // acknowledgements and not two.
    EXPECT_EQ(Acknowledgements(21), (std::vector<std::string>{"13:RECEIVED", "13:DONE"}));
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("Command message 21 arrived again; ignored"));
}

TEST_F(RemoteCommandHandlerTest, ASecondCopyOfANonQueuedCommandInProgressIsDropped) {
    processor.held = true;
    platform::Task<void> first = Start(R"({"messageId":31,"pushId":15,"deviceId":101})");
    dispatcher.RunUntilIdle();
    // This copy has a message id of its own, so it is not a repeated message; the push id 15
    // already in progress is what stops it. Unlike a repeat it is answered, with NOT_DONE.
    Handle(R"({"messageId":32,"pushId":15,"deviceId":101})");
    EXPECT_EQ(Acknowledgements(32), (std::vector<std::string>{"15:RECEIVED", "15:NOT_DONE"}));
    // A different non-queued command runs beside it.
    platform::Task<void> other = Start(R"({"messageId":33,"pushId":16,"deviceId":101})");
    dispatcher.RunUntilIdle();
    EXPECT_EQ(processor.started, (std::vector<std::int32_t>{15, 16}));
    processor.held = false;
    Finish(first);
    Finish(other);
    EXPECT_EQ(Acknowledgements(31), (std::vector<std::string>{"15:RECEIVED", "15:DONE"}));
    EXPECT_EQ(Acknowledgements(33), (std::vector<std::string>{"16:RECEIVED", "16:DONE"}));
}

TEST_F(RemoteCommandHandlerTest, AQueuedCommandWaitsForAnEarlierSentOneAndNotForALaterOne) {
    processor.held = true;
    // One base stamp for all three messages, so that their order follows from the offsets -10, 0
    // and +10 and not from the moment each was started.
    const std::int64_t sent = NowStamp();
    platform::Task<void> earlier = Start(R"({"messageId":41,"pushId":9,"deviceId":101,"timeOfSendingPush":)" +
                                         std::to_string(sent) + "}");
    dispatcher.RunUntilIdle();
    // Sent later: waits. Sent before the one in progress: does not wait.
    platform::Task<void> later = Start(R"({"messageId":42,"pushId":9,"deviceId":101,"timeOfSendingPush":)" +
                                       std::to_string(sent + 10) + "}");
    platform::Task<void> sentBefore = Start(R"({"messageId":43,"pushId":10,"deviceId":101,"timeOfSendingPush":)" +
                                            std::to_string(sent - 10) + "}");
    dispatcher.RunUntilIdle();
    dispatcher.AdvanceBy(500ms);
    EXPECT_EQ(processor.started, (std::vector<std::int32_t>{9, 10}));
    processor.held = false;
    // Held actions look at the flag every 50 ms, so 60 ms are enough for both to end.
    dispatcher.AdvanceBy(60ms);
    ASSERT_EQ(processor.finished.size(), 2u);
    // Polled every 100 ms, then 1000 ms more.
    dispatcher.AdvanceBy(900ms);
    // Counted from the start of the wait, the held commands end by 560 ms, the poll at 600 ms
    // finds the way free, and 1000 ms more gives 1600 ms. Now it is 1460 ms, so the third has not
    // started; the next step reaches 1760 ms.
    EXPECT_EQ(processor.started.size(), 2u);
    dispatcher.AdvanceBy(300ms);
    EXPECT_EQ(processor.started, (std::vector<std::int32_t>{9, 10, 9}));
    Finish(earlier);
    Finish(later);
    Finish(sentBefore);
    EXPECT_EQ(Acknowledgements(42), (std::vector<std::string>{"9:RECEIVED", "9:DONE"}));
}

TEST_F(RemoteCommandHandlerTest, TheInstantUpgradeFlagIsStoredBeforeTheCommandRuns) {
    Handle(R"({"messageId":51,"pushId":8,"deviceId":101,"instantAppUpgrade":false})");
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_INSTANT_APP_UPGRADE)), "False");
    // The opposite value, so the second message has to overwrite what the first one stored.
    Handle(R"({"messageId":52,"pushId":8,"deviceId":101,"instantAppUpgrade":true})");
    EXPECT_EQ(platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_INSTANT_APP_UPGRADE)), "True");
}

TEST_F(RemoteCommandHandlerTest, AnUnreachableServerDoesNotStopTheCommand) {
    // Requests to the server cannot succeed with this address, acknowledgements included, yet the
    // command has to run.
    SettingsHelper::SaveLocalStorageValue(C::API_BASE_URL, std::string("not an address"));
    Handle(R"({"messageId":61,"pushId":11,"deviceId":101})");
    EXPECT_EQ(processor.finished, std::vector<std::int32_t>{11});
}

TEST(RemoteCommandQueue, OnlyTheSevenQueuedCommandsAreAwaitable) {
    std::vector<std::int32_t> awaitable;
    // Goes through 0 to 34 and collects the matches, so an id too many is caught as well as a
    // missing one. 15 and 16 are not among them, which is why they run side by side above.
    for (std::int32_t pushId = 0; pushId <= 34; ++pushId)
        if (RemoteCommandHandler::IsAwaitablePush(pushId)) awaitable.push_back(pushId);
    EXPECT_EQ(awaitable, (std::vector<std::int32_t>{1, 5, 6, 9, 10, 12, 22}));
}

}  // namespace
}  // namespace lumora::testing
