/*
 * Plays short sounds through a layout's background audio and checks which item is current, whether
 * the player runs, which timers are armed and what gets logged. Items are stored as content files
 * named after their ids and handed to ProcessAsync with an offset and a time window. Some tests
 * use Ogg tones made by an outside tool and are guarded by REQUIRE_PLAYLIST; others use a ready
 * WAV or noise. Playback goes on while the tests turn the event loop, so they wait for conditions
 * with a time limit.
 */
#include <gtest/gtest.h>

#include <QAudioOutput>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "UserControls/LayoutBackgroundAudio.h"
#include "foundation/DeviceSound.h"
#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "player/CrashGuard.h"
#include "qt/QtViewFixture.h"
#include "support/CapturingLogSink.h"
#include "support/RequiredService.h"
#include "support/ToneWav.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

// The same seed gives the same bytes on every run, so a decoder meets identical noise each time.
// Only the low byte of each generated number is kept.
std::string JunkBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

class LayoutBackgroundAudioTest : public QtViewFixture {
protected:
    LayoutBackgroundAudioTest() { LogHelper::InstallSink(logs); }
    // The order matters: playback ends first, the events it left behind get 50 ms to run, and the
    // log is drained before the sink is taken away, so late lines still have somewhere to go.
    // CrashGuard is stopped after every test, also after those that never started it.
    ~LayoutBackgroundAudioTest() override {
        audio->StopBackgroundAudio();
        CrashGuard::Stop();
        RunEventsFor(std::chrono::milliseconds{50});
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    // A stored one-second item of the bytes.
    MediaContent StoredItem(std::int32_t id, const std::string& extension, const std::string& bytes) const {
        StoreContent(std::to_string(id), bytes);
        MediaContent item;
        item.ContentId = id;
        item.ContentText = std::to_string(id);
        item.FileExtension = extension;
        // The catch-up test counts on this length to work out which item is due.
        item.ContentDuration = 1;
        return item;
    }

    std::ptrdiff_t FailuresOf(std::int32_t id) const {
        LogHelper::WaitUntilIdle();
        // The closing colon ends the id, so a search for 70 would not also count lines about 701.
        const std::string line = "AudioPlaybackList_ItemFailed: audio " + std::to_string(id) + ":";
        return std::ranges::count_if(logs->Lines(), [&](const std::string& logged) { return logged.find(line) != std::string::npos; });
    }

    // A second of tone as Ogg Vorbis, made with GStreamer's command line; empty without it.
    std::string Tone(int frequency) const {
        const auto file = context.Root() / ("tone" + std::to_string(frequency) + ".ogg");
        // With the source's defaults of 1024 samples a buffer and 44100 Hz, 43 buffers last 43 *
        // 1024 / 44100, about 0.998 s.
        const std::string command = "gst-launch-1.0 -q audiotestsrc num-buffers=43 freq=" + std::to_string(frequency) +
                                    " ! audioconvert ! vorbisenc ! oggmux ! filesink location=" + file.string() +
                                    " >/dev/null 2>&1";
        // A missing program and a failed pipeline both give a non-zero status, and both end in an
        // empty string.
        if (std::system(command.c_str()) != 0) return {};
        return ReadFile(file);
    }

    // Two stored one-second items, 601 and 602.
    std::vector<MediaContent> StoredPlaylist() {
        std::vector<MediaContent> audios;
        for (const std::int32_t id : {601, 602}) {
            // The id is also the pitch in hertz, so the two files differ in content.
            const std::string tone = Tone(id);
            // One failed tone gives up the whole list, so callers need only check for an empty
            // one.
            if (tone.empty()) return {};
            StoreContent(std::to_string(id), tone);
            MediaContent audio;
            audio.ContentId = id;
            audio.ContentText = std::to_string(id);
            audio.FileExtension = "ogg";
            audio.ContentDuration = 1;
            audios.push_back(audio);
        }
        return audios;
    }

    // The fields are the items, the milliseconds already gone in the layout, and the window's
    // start and end in seconds. An end of 0 leaves the window open. One test adds a fifth field,
    // which it also gives to CrashGuard::Admit.
    void Process(const LayoutBackgroundAudio::LayoutAudio& layoutAudio) {
        auto process = audio->ProcessAsync(layoutAudio);
        ASSERT_TRUE(WaitUntil([&] { return process.IsCompleted(); }));
    }

    // The player is null before anything is prepared and again after the end, so that is checked
    // before its state.
    bool Plays() const {
        return audio->Player() != nullptr && audio->Player()->playbackState() == QMediaPlayer::PlayingState;
    }

    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    std::shared_ptr<LayoutBackgroundAudio> audio = std::make_shared<LayoutBackgroundAudio>();
};

// A macro, so that the requirement is expanded in the test body itself and not in a helper.
#define REQUIRE_PLAYLIST(audios) \
    LUMORA_REQUIRE_SERVICE(!(audios).empty(), "gst-launch-1.0 with audiotestsrc, vorbisenc and oggmux is needed for a tone")

TEST_F(LayoutBackgroundAudioTest, WithoutAWindowThePlaylistStartsAtOnceAndLoops) {
    const auto audios = StoredPlaylist();
    REQUIRE_PLAYLIST(audios);
    Process({audios, 0, 0, 0});
    EXPECT_TRUE(Plays());
    EXPECT_FALSE(audio->IsStartTimerArmed());
    EXPECT_FALSE(audio->IsEndTimerArmed());
    std::vector<std::int32_t> played{*audio->CurrentContentId()};
    // Notes an id only when it differs from the last one, and passes over moments without a
    // current item. Three entries are enough to see the wrap from 602 back to 601.
    ASSERT_TRUE(WaitUntil([&] {
        if (audio->CurrentContentId() && *audio->CurrentContentId() != played.back()) played.push_back(*audio->CurrentContentId());
        return played.size() == 3;
    }, 10s));
    EXPECT_EQ(played, (std::vector<std::int32_t>{601, 602, 601}));
}

TEST_F(LayoutBackgroundAudioTest, AWindowPreparesThePlayerPausedStartsItOnTimeAndEndsIt) {
    const auto audios = StoredPlaylist();
    REQUIRE_PLAYLIST(audios);
    // The window runs from 0.5 s to 1.5 s. Until it opens the player exists but does not play;
    // when it closes the player is gone, not just paused.
    Process({audios, 0, 0.5, 1.5});
    ASSERT_NE(audio->Player(), nullptr);
    EXPECT_FALSE(Plays());
    EXPECT_TRUE(audio->IsStartTimerArmed());
    EXPECT_TRUE(audio->IsEndTimerArmed());
    EXPECT_TRUE(WaitUntil([&] { return Plays(); }, 3s));
    EXPECT_FALSE(audio->IsStartTimerArmed());
    EXPECT_TRUE(WaitUntil([&] { return audio->Player() == nullptr; }, 3s));
    EXPECT_FALSE(audio->IsEndTimerArmed());
}

TEST_F(LayoutBackgroundAudioTest, ACatchUpStartsAtItsPlaceAndOnePastTheWindowPlaysNothing) {
    const auto audios = StoredPlaylist();
    REQUIRE_PLAYLIST(audios);
    // 2.9 s into the layout, 1.4 s into the window: the second item, 0.4 s in.
    Process({audios, 2900, 1.5, 0});
    EXPECT_EQ(audio->CurrentContentId(), 602);
    EXPECT_TRUE(WaitUntil([&] { return Plays() && audio->Player()->position() >= 400; }, 3s));
    audio->StopBackgroundAudio();

    // At 5 s the window, which ended at 4 s, is already over, so not even a paused player is made.
    Process({audios, 5000, 1, 4});
    EXPECT_EQ(audio->Player(), nullptr);
}

TEST_F(LayoutBackgroundAudioTest, TheDeviceSoundAppliesAtOnceAndUnreadableFilesAreLeftOut) {
    auto audios = StoredPlaylist();
    REQUIRE_PLAYLIST(audios);
    // A copy of a good item under an id for which no file is stored, placed first so that the
    // playlist has to pass over it to reach 601.
    MediaContent missing = audios.front();
    missing.ContentId = 699;
    missing.ContentText = "699";
    audios.insert(audios.begin(), missing);
    SettingsHelper::SaveLocalStorageValue("IsMuted", false);
    Process({audios, 0, 0, 0});
    EXPECT_EQ(audio->CurrentContentId(), 601);
    ASSERT_NE(audio->Player(), nullptr);
    EXPECT_FALSE(audio->Player()->audioOutput()->isMuted());
    SettingsHelper::SaveLocalStorageValue("IsMuted", true);
    // The event carries no value, so the new setting has to be saved before it is raised.
    DeviceSound::MuteChange().Invoke();
    EXPECT_TRUE(WaitUntil([&] { return audio->Player()->audioOutput()->isMuted(); }));
    SettingsHelper::SaveLocalStorageValue("VolumeLevel", 0.25);
    DeviceSound::VolumeChange().Invoke();
    // The volume is a float, so it is compared with a small tolerance.
    EXPECT_TRUE(WaitUntil([&] { return std::abs(audio->Player()->audioOutput()->volume() - 0.25f) < 0.01f; }));
}

TEST_F(LayoutBackgroundAudioTest, AnUndecodableItemFailsOnceAndTheNextOnePlays) {
    Process({{StoredItem(701, "mp3", JunkBytes(6000, 701)), StoredItem(702, "wav", ToneWav())}, 0, 0, 0});
    // A position above 0 shows that sound really advances, which the playing state alone would not
    // prove.
    ASSERT_TRUE(WaitUntil([&] { return audio->CurrentContentId() == 702 && Plays() && audio->Player()->position() > 0; }, 10s));
    EXPECT_EQ(FailuresOf(701), 1);
    EXPECT_EQ(FailuresOf(702), 0);
}

TEST_F(LayoutBackgroundAudioTest, EveryUndecodableItemIsTriedOnceThenThePlayerGoesWithoutTakingTheProcessDown) {
    Process({{StoredItem(703, "wav", JunkBytes(6000, 703)), StoredItem(704, "mp3", JunkBytes(300 * 1024, 704))}, 0, 0, 0});
    ASSERT_TRUE(WaitUntil([&] { return audio->Player() == nullptr; }, 10s));
    // Time for a second attempt to show itself; a retry would raise one of the counts below to 2.
    RunEventsFor(std::chrono::milliseconds{200});
    EXPECT_EQ(FailuresOf(703), 1);
    EXPECT_EQ(FailuresOf(704), 1);
}

TEST_F(LayoutBackgroundAudioTest, AudioOfALayoutTornDownWhileItsFilesAreReadNeverStarts) {
    auto process = audio->ProcessAsync({{StoredItem(705, "wav", ToneWav())}, 0, 0, 0});
    // The stop comes before the test has turned the event loop, and the processing is then left to
    // finish by itself. It has to notice the stop and not create a player.
    audio->StopBackgroundAudio();
    ASSERT_TRUE(WaitUntil([&] { return process.IsCompleted(); }));
    RunEventsFor(std::chrono::milliseconds{100});
    EXPECT_EQ(audio->Player(), nullptr);
}

TEST_F(LayoutBackgroundAudioTest, AnItemTheLastRunDiedOpeningIsLeftOutAndTheNextOneIsNotedUntilItPlays) {
    const MediaContent crashed = StoredItem(706, "wav", ToneWav());
    const MediaContent next = StoredItem(707, "wav", ToneWav());
    CrashGuard::Start();
    // Imitates a run that died: the item is admitted, and the second Start finds it still noted as
    // being opened. The returned value is kept until the test ends, so that its destruction cannot
    // close the note early.
    const auto opening = CrashGuard::Admit(5, 706, "706");
    CrashGuard::Start();
    Process({{crashed, next}, 0, 0, 0, 5});
    EXPECT_EQ(audio->CurrentContentId(), 707);
    const auto note = [&] { return ReadFile(LumUtility::LocalFolder() / "OpeningContent.json"); };
    // The note is read from disk at each poll; its list of items being opened must be empty once
    // 707 plays.
    EXPECT_TRUE(WaitUntil([&] { return Plays() && note().find(R"("opening":[])") != std::string::npos; }, 10s));
    LogHelper::WaitUntilIdle();
    EXPECT_TRUE(logs->Contains("audio 706: Skipped for this run"));
}

}  // namespace
}  // namespace lumora::testing
