/*
 * Checks that content being opened when a run of the player ends without a stop is skipped
 * afterwards, first through CrashGuard alone and then through a playing layout. A run begins with
 * Start, Admit either hands out an opening or gives a reason to skip, and Done or the renderer's
 * report takes the entry off the note file. Calling Start again without Stop stands for a crash,
 * because the note then still names what was open. The note on disk carries the state from run to
 * run, so the order of these calls is the substance of each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "download/ContentFiles.h"
#include "foundation/JsonRecord.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityTime.h"
#include "player/CrashGuard.h"
#include "player/PlaybackFixture.h"
#include "records/ContentPlayBackManager.h"
#include "support/CapturingLogSink.h"

namespace lumora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Polls every 10 ms for at most 10 s of real time. The tests use it where the note file may be
// updated some time after the call that caused it has returned.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Runs of the player on one local folder: each Start is the start of a run, and what a run leaves
// noted is what it was opening when it ended without its stop.
class CrashGuardTest : public testing::PlaybackFixture {
protected:
    // The sink goes in before the first Start, so that the device errors and log lines of each run
    // can be read back.
    CrashGuardTest() {
        LogHelper::InstallSink(sink);
        Store("90", "first version");
        Store("91", "another content");
    }
    // The guard is reached through static calls and so outlives the fixture; stopping it here ends
    // the run before the next test begins its own.
    ~CrashGuardTest() override { CrashGuard::Stop(); }

    static void Store(const std::string& name, const std::string& bytes) {
        std::ofstream(ContentFiles::Folder() / name, std::ios::binary) << bytes;
    }
    static std::filesystem::path NoteFile() { return LumUtility::LocalFolder() / "OpeningContent.json"; }
    // The contents the note names as being opened; none for a file that is no note.
    static std::vector<std::int32_t> NotedOpening() {
        // Parsing without exceptions turns a missing, empty or half-written file into a value that
        // is no object, which gives {-1}. An empty result therefore means a readable note with
        // nothing open, and a check for emptiness fails when there is no note.
        std::ifstream input(NoteFile(), std::ios::binary);
        const json::Json note = json::Json::parse(input, nullptr, false);
        std::vector<std::int32_t> ids;
        if (!note.is_object() || !note.contains("opening")) return {-1};
        for (const json::Json& entry : note["opening"]) ids.push_back(entry["contentId"].get<std::int32_t>());
        return ids;
    }
    std::vector<std::string> DeviceErrorsOf(std::int32_t contentId) const {
        // Lets pending log work reach the sink before it is read. The errors add up over all the
        // runs of a test.
        LogHelper::WaitUntilIdle();
        std::vector<std::string> texts;
        for (const DeviceError& error : sink->DeviceErrors())
            if (error.contentId == contentId) texts.push_back(error.errorDescription);
        return texts;
    }

    std::shared_ptr<testing::CapturingLogSink> sink = std::make_shared<testing::CapturingLogSink>();
};

TEST_F(CrashGuardTest, WhatARunDiedOpeningIsSkippedForOneRunAndAfterTwoSuchRunsUntilANewerVersion) {
    CrashGuard::Start();
    const auto crashed = CrashGuard::Admit(11, 90, "90");
    // The opening of 90 is never marked as done, whereas that of 91 is finished at once, so the
    // note has to settle on 90 alone.
    ASSERT_TRUE(crashed.opening);
    CrashGuard::Admit(11, 91, "91").opening->Done();
    ASSERT_TRUE(WaitUntil([] { return NotedOpening() == std::vector<std::int32_t>{90}; }));

    // The run died: the next one skips 90 only, and tells why.
    CrashGuard::Start();
    EXPECT_THAT(CrashGuard::SkipReason(90, "90").value_or(""), StartsWith("Skipped for this run"));
    EXPECT_TRUE(CrashGuard::Admit(11, 90, "90").skipReason);
    // Stays open until the Stop below, to show that a clean stop clears it from the note and that
    // the next run does not hold it against 91.
    const auto stillOpening = CrashGuard::Admit(11, 91, "91");
    EXPECT_TRUE(stillOpening.opening);
    EXPECT_THAT(DeviceErrorsOf(90), ElementsAre(HasSubstr("content 90 of layout 11")));
    EXPECT_TRUE(sink->Contains("CrashGuard.Start: the last run ended while it opened content 90 of layout 11"));
    // A clean stop blames nothing that was still being opened.
    CrashGuard::Stop();
    EXPECT_THAT(NotedOpening(), IsEmpty());

    // The next run tries 90 again, and dies opening it a second time.
    CrashGuard::Start();
    EXPECT_FALSE(CrashGuard::SkipReason(91, "91"));
    EXPECT_FALSE(CrashGuard::SkipReason(90, "90"));
    // The second opening of 90 that ends without a stop: the first pass of the loop below calls
    // Start while it is still open.
    const auto crashedAgain = CrashGuard::Admit(11, 90, "90");
    ASSERT_TRUE(crashedAgain.opening);

    // Two runs with clean stops show that this skip outlasts a run, unlike the first one, which
    // was gone after a single run.
    for (int run = 0; run < 2; ++run) {
        CrashGuard::Start();
        EXPECT_THAT(CrashGuard::SkipReason(90, "90").value_or(""), StartsWith("Skipped until a newer version"));
        CrashGuard::Stop();
    }
    // Exactly two errors, one for each verdict: the second run of the loop skips 90 again but
    // reports nothing new.
    EXPECT_THAT(DeviceErrorsOf(90), ElementsAre(HasSubstr("for this run"), HasSubstr("until a newer version")));

    CrashGuard::Start();
    // Replaced while the run is going on, so the answer below has to follow from the file as it is
    // now and not from a verdict fixed at Start.
    Store("90", "second version, which plays");
    EXPECT_FALSE(CrashGuard::SkipReason(90, "90"));
    CrashGuard::Admit(11, 90, "90").opening->Done();
    // The note has to be empty before the next Start, which comes without a Stop and would
    // otherwise count 90 as a third death.
    ASSERT_TRUE(WaitUntil([] { return NotedOpening().empty(); }));
    CrashGuard::Start();
    EXPECT_FALSE(CrashGuard::SkipReason(90, "90"));
}

TEST_F(CrashGuardTest, ANoteThatCannotBeReadIsStartedOverAndItsReadableEntriesCount) {
    const std::string entry92 = R"({"layoutId":11,"contentId":92,"storedFile":"92","version":""})";
    struct Case {
        const char* name;
        std::string note;
        bool skips92;
    };
    // Several notes come close to naming 92 and must not. The id 4294967388 is 2^32 + 92 and would
    // become 92 if cut to 32 bits. The oversized note is valid JSON with the good entry, padded
    // with 2 MiB of spaces, so its size alone rules it out. In the last row the same entry counts
    // despite the junk around it.
    const std::vector<Case> cases{
        {"empty", "", false},
        {"zero bytes", std::string(64, '\0'), false},
        {"junk", "\x89PNG\r\n\x1a\n not json at all", false},
        {"truncated", R"({"opening":[{"layoutId":11,"contentId":92,"storedFi)", false},
        {"wrong types", R"({"opening":[{"layoutId":"11","contentId":92.5,"storedFile":9,"version":[]}],"suspects":7})", false},
        {"an object for the list", R"({"opening":{"contentId":92}})", false},
        {"an id beyond 32 bits", R"({"opening":[{"layoutId":11,"contentId":4294967388,"storedFile":"92","version":""}]})", false},
        {"oversized", R"({"opening":[)" + entry92 + std::string(2 << 20, ' ') + "]}", false},
        {"one good entry among junk", R"({"opening":[7,null,)" + entry92 + R"(],"suspects":[{"deaths":"x"}]})", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The temporary stream closes at the end of this statement, so the whole note is on disk
        // before Start reads it.
        std::ofstream(NoteFile(), std::ios::binary | std::ios::trunc) << test.note;
        EXPECT_NO_THROW(CrashGuard::Start());
        EXPECT_EQ(CrashGuard::SkipReason(92, "92").has_value(), test.skips92);
        // Checked without waiting: by the time Start returns, the bad file has been replaced by a
        // readable note with an empty list, as an unreadable one would give {-1}.
        EXPECT_THAT(NotedOpening(), IsEmpty());
        CrashGuard::Stop();
    }
}

// Layout 7 from 12:00:00: region 4 shows the stored image 1 for 10 s, then a clock (content 2) for 10 s.
class GuardedPlaybackTest : public CrashGuardTest {
protected:
    GuardedPlaybackTest() {
        // Half a second before the layout begins, so that Build runs ahead of the first item.
        Store("1", "a picture");
        SetNow(At(11, 59, 59, 500));
    }

    static MediaContent Item(std::int32_t id, MediaContentType kind, std::optional<std::string> storedFile) {
        MediaContent item;
        item.ContentId = id;
        item.ContentType = kind;
        item.ContentText = std::move(storedFile);
        item.ContentDuration = 10;
        return item;
    }

    void Build() {
        PlayerRegion region;
        region.RegionId = 4;
        region.Width = region.Height = 100;
        region.Content = std::vector{Item(1, MediaContentType::Image, "1"), Item(2, MediaContentType::WidgetClock, std::nullopt)};
        PlayerLayout layout;
        layout.LayoutId = 7;
        layout.Regions = std::vector{region};
        const ScheduledLayout entry{3, std::nullopt, 7, "2024-03-15 12:00:00", "2024-03-15 12:30:00", std::nullopt};
        auto task = LayoutHelper::GetScreenRegionsAsync(root, layout, entry, false);
        dispatcher.RunUntilIdle();
        // A failed assertion leaves Build but not the calling test, which goes on without a
        // layout.
        ASSERT_TRUE(task.Result());
    }

    bool RendererMadeFor(std::int32_t contentId) const {
        return std::ranges::any_of(factory->Created(),
                                   [&](const auto& renderer) { return renderer->Parameters().Content.ContentId == contentId; });
    }

    std::vector<std::pair<std::int32_t, std::string>> RowsAt(platform::LocalTime moment) {
        Settle();
        // Closes the playback records at the given moment, so that the item still showing has an
        // ending too. Each row then reads as status, a space and the reason, which is why a played
        // item without a reason gives "YES " with a trailing space.
        ContentPlayBackManager::UpdateContentPlayBackEnding(LumUtility::GetUnixTimeStamp(moment, true));
        std::vector<std::pair<std::int32_t, std::string>> rows;
        for (const auto& row : ContentPlayBackManager::GetContentPlayBack())
            rows.emplace_back(row.contentId, row.playbackStatus + " " + row.reasonForFailure);
        return rows;
    }
};

TEST_F(GuardedPlaybackTest, AStoredItemIsNotedUntilItsRendererOpensIt) {
    CrashGuard::Start();
    Build();
    // One second into the first item. Its renderer exists but has not reported that it opened, so
    // the item is still on the note.
    RunUntil(At(12, 0, 1));
    ASSERT_TRUE(RendererMadeFor(1));
    EXPECT_EQ(NotedOpening(), std::vector<std::int32_t>{1});
    factory->Created().front()->Parameters().ReportOpened();
    EXPECT_TRUE(WaitUntil([] { return NotedOpening().empty(); }));
}

TEST_F(GuardedPlaybackTest, TheLayoutPlaysWithoutTheItemTheLastRunDiedOpening) {
    CrashGuard::Start();
    const auto crashed = CrashGuard::Admit(7, 1, "1");
    CrashGuard::Start();
    Build();
    // 21 s covers a full round of 10 s + 10 s, so a renderer for content 1 would have been made by
    // now if it had been admitted.
    RunUntil(At(12, 0, 21));
    EXPECT_FALSE(RendererMadeFor(1));
    EXPECT_TRUE(RendererMadeFor(2));
    EXPECT_THAT(RowsAt(At(12, 0, 22)),
                ElementsAre(std::pair<std::int32_t, std::string>{1, "NO Skipped for this run: the player stopped while "
                                                                    "it opened this content"},
                            std::pair<std::int32_t, std::string>{2, "YES "}));
}

}  // namespace
}  // namespace lumora
