/*
 * Plays a generated red clip through the video control, from memory, from a decrypted file or as a
 * stream, and checks the painted pixels, the player state, the placeholder picture and the
 * recorded failures. ShowVideo returns when loading is complete, which does not yet mean that a
 * picture is on screen, so tests that need one go on to ShowsFrame. Content and settings are
 * normally prepared before the control is shown. Where a test changes them later, it raises the
 * matching event itself, since the control acts on that event.
 */
#include <gtest/gtest.h>

#include <QAudioOutput>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "foundation/DeviceSound.h"
#include "UserControls/VideoControl.h"
#include "download/ContentFiles.h"
#include "download/DownloadLimits.h"
#include "download/EncryptionDecryptionHelper.h"
#include "download/LargeContentDecryption.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/NetworkUtility.h"
#include "foundation/SettingsHelper.h"
#include "platform/Clock.h"
#include "qt/QtViewFixture.h"
#include "support/FreeLoopbackPort.h"
#include "support/RequiredService.h"

namespace lumora::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kContentId = 201;

class VideoControlTest : public QtViewFixture {
protected:
    // On a black ground, a red pixel in the host has to come from a video frame.
    VideoControlTest() { root->SetBackgroundColor(ArgbColor{255, 0, 0, 0}); }

    // A five-second red clip of 64 by 36 pixels (Motion JPEG in AVI), made with GStreamer's command
    // line; empty when that is not installed.
    std::string RedClip() const {
        // An empty result stands for a missing tool here and for a failed pipeline below, so
        // callers need to test for one condition only.
        if (std::system("command -v gst-launch-1.0 >/dev/null 2>&1") != 0) return {};
        const auto clip = context.Root() / "red.avi";
        // 50 frames at 10 frames a second make the five seconds that the looping test counts on.
        // One solid colour lets a test sample any point inside the picture.
        const std::string command =
            "gst-launch-1.0 -q videotestsrc num-buffers=50 pattern=solid-color foreground-color=0xffff0000 ! "
            "video/x-raw,width=64,height=36,framerate=10/1 ! jpegenc ! avimux ! filesink location=" +
            clip.string() + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return {};
        return ReadFile(clip);
    }

    // MediaSize, MediaDimension and IsStretched are left alone, so a test sets just the one it is
    // about. ContentText repeats the id because that is the name under which StoreContent saves
    // the file.
    static MediaContent VideoItem() {
        MediaContent content;
        content.ContentId = kContentId;
        content.ContentType = MediaContentType::Video;
        content.ContentText = std::to_string(kContentId);
        content.FileExtension = "avi";
        content.ContentDuration = 30;
        return content;
    }

    // Drives the event loop until LoadAsync completes. The wait is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value, so the control is returned even after a
    // timeout.
    std::shared_ptr<VideoControl> ShowVideo(const RendererParameters& parameters) {
        auto video = std::dynamic_pointer_cast<VideoControl>(factory.Create(RendererClass::VideoControl, *root));
        video->SetParameters(parameters);
        auto load = video->LoadAsync();
        EXPECT_TRUE(WaitUntil([&] { return load.IsCompleted(); }));
        return video;
    }

    std::shared_ptr<VideoControl> ShowVideo(const MediaContent& content) { return ShowVideo(ParametersFor(content)); }

    // Needs both a frame and a visible element, because a frame can be present while the element
    // is hidden. It returns false after ten seconds, and callers assert on that.
    static bool ShowsFrame(const VideoControl& video) {
        return WaitUntil([&] { return video.Element()->HasFrame() && video.Element()->isVisible(); }, 10s);
    }

    QColor HostPixel(int x, int y) { return PixelOf(&host, {x, y}); }

    // Gives the tests a fixed connected network whatever the machine has. A test that needs
    // another state puts a second scope on top, and ending that scope brings this one back.
    ScopedNetworkState online{std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::InternetAccess, std::nullopt}, std::vector<HostName>{})};
};

// Belongs before the clip is stored or written, since an empty string is how RedClip says that it
// could not make one.
#define REQUIRE_CLIP(clip) \
    LUMORA_REQUIRE_SERVICE(!(clip).empty(), "gst-launch-1.0 with videotestsrc, jpegenc and avimux is needed to make a clip")

TEST_F(VideoControlTest, AStoredVideoPlaysFromMemoryAndItsFramesArePaintedByOurWidget) {
    const std::string clip = RedClip();
    REQUIRE_CLIP(clip);
    StoreContent(std::to_string(kContentId), clip);

    const auto video = ShowVideo(VideoItem());
    ASSERT_TRUE(ShowsFrame(*video));
    EXPECT_EQ(video->ShownPicture(), "");
    // The clip went through lossy JPEG and a colour conversion, so the red is compared with a
    // tolerance of 40 and not exactly.
    EXPECT_THAT(HostPixel(160, 90), ColourNear(QColor(Qt::red), 40));
    // The decrypted bytes stay in memory: the media folder holds only the encrypted file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ContentFiles::Folder()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(VideoControlTest, AStoredVideoOpensWhereItWouldBeHadItPlayedSinceTheItemStartedLoopingEveryItemDuration) {
    const std::string clip = RedClip();
    REQUIRE_CLIP(clip);
    StoreContent(std::to_string(kContentId), clip);
    // The wall clock stands still, so that where the video opens does not depend on how long opening takes.
    platform::ManualClock clock;
    clock.SetUtcNow(std::chrono::system_clock::now());
    // Declared after the clock it refers to, so it is destroyed first and the current clock never
    // points at a dead object.
    const platform::ScopedCurrentClock stillClock(clock);
    // A negative sinceStart puts the start in the future. duration is in seconds, while opensAt is
    // in milliseconds like the player's position.
    struct Case {
        std::chrono::milliseconds sinceStart;
        std::int32_t duration;
        qint64 opensAt;
    };
    // 3.2 s into a 2 s item is 1.2 s into the clip; 7.5 s into a 30 s item is 2.5 s into the second
    // pass of the 5 s clip; an item not yet started, or without a duration, opens at 0.
    for (const Case& test : {Case{3200ms, 2, 1200}, Case{7500ms, 30, 2500}, Case{-5000ms, 2, 0}, Case{3200ms, 0, 0}}) {
        SCOPED_TRACE(test.sinceStart.count());
        MediaContent item = VideoItem();
        item.ContentDuration = test.duration;
        RendererParameters parameters = ParametersFor(item);
        parameters.StartDateTime = LumExtensions::ServerNow() - test.sinceStart;
        // The steady clock keeps running while the manual one stands still. Reading it before the
        // control is created makes the measured time an upper limit for what has been played.
        const auto shown = std::chrono::steady_clock::now();
        const auto video = ShowVideo(parameters);
        ASSERT_TRUE(ShowsFrame(*video));
        RunEventsFor(200ms);
        const qint64 position = video->Player()->position();
        // It has played at most as long as it has been shown.
        const auto played = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
        // If the video should open at 1200 and 600 ms have passed since it was shown, positions
        // from 1100 to 1900 are accepted. The lower limit catches a start at 0, the upper one a
        // jump too far.
        EXPECT_GE(position, test.opensAt - 100);
        EXPECT_LE(position, test.opensAt + played.count() + 100);
        root->ClearChildren();
    }
}

TEST_F(VideoControlTest, AVideoLoadedBeforeItsItemStartsWaitsPausedOnItsFirstFrameAndPlaysFromTheStart) {
    const std::string clip = RedClip();
    REQUIRE_CLIP(clip);
    StoreContent(std::to_string(kContentId), clip);
    RendererParameters parameters = ParametersFor(VideoItem());
    parameters.StartDateTime = LumExtensions::ServerNow() + 1500ms;

    const auto video = ShowVideo(parameters);

    ASSERT_TRUE(ShowsFrame(*video));
    EXPECT_EQ(video->Player()->playbackState(), QMediaPlayer::PausedState);
    RunEventsFor(300ms);
    // The position must still be exactly 0 after a further 300 ms, which tells a paused player
    // from one that has quietly begun.
    EXPECT_EQ(video->Player()->position(), 0);
    ASSERT_TRUE(WaitUntil([&] { return video->Player()->playbackState() == QMediaPlayer::PlayingState; }, 5s));
    // Playing before the start time would be as wrong as not playing at all, so the server time is
    // compared as soon as the state changes.
    EXPECT_GE(LumExtensions::ServerNow(), *parameters.StartDateTime);
    ASSERT_TRUE(WaitUntil([&] { return video->Player()->position() > 0; }));
}

TEST_F(VideoControlTest, AMissingFileShowsNotFoundAndUnplayableBytesShowNoVideoEachWithOneFailure) {
    const auto missing = ShowVideo(VideoItem());
    EXPECT_EQ(missing->ShownPicture(), LumConstants::NOT_FOUND_VIDEO_PIC_URL);
    EXPECT_EQ(Failures(), std::vector<std::string>{LumConstants::CONTENT_NOT_AVAILABLE});
    // Clears the first control away before the same content id gets bytes, so that the second part
    // is about a new control alone.
    root->ClearChildren();

    // The same byte 20000 times is found and decrypted like other content but is no media
    // container, so the failure comes from opening it and not from a missing file.
    StoreContent(std::to_string(kContentId), std::string(20000, '\x5a'));
    const auto unplayable = ShowVideo(VideoItem());
    // The count includes the failure of the missing file. The wait is longer than the open timeout
    // because the report may come as late as that.
    ASSERT_TRUE(WaitUntil([&] { return Failures().size() == 2; }, VideoControl::kMediaOpenTimeout + 2s));
    EXPECT_EQ(unplayable->ShownPicture(), LumConstants::NO_VIDEO_PIC_URL);
    EXPECT_FALSE(unplayable->Element()->isVisible());
    EXPECT_EQ(Failures().back(), LumConstants::CONTENT_NOT_AVAILABLE);
    // Leaves time for a second report, so that a player error and the open timeout cannot both
    // count for one file.
    RunEventsFor(300ms);
    EXPECT_EQ(Failures().size(), 2u);
}

// A usable dimension gives a box with the shape of the video inside the cell. For 1920x1080 in a
// cell of 1000 by 1000 the scale is 1000 / 1920, so the height is 1080 * 1000 / 1920 = 562.5. A
// single number, a zero side, text, no dimension at all or a stretched item gives no box and fills
// the cell.
TEST_F(VideoControlTest, TheMediaDimensionFitsTheElementIntoTheCell) {
    struct Case {
        std::optional<std::string> dimension;
        bool stretched;
        std::optional<QSizeF> box;
        VideoSurface::Stretch stretch;
    };
    const Case cases[] = {
        {"1920x1080", false, QSizeF(1000, 562.5), VideoSurface::Stretch::Uniform},
        {"1080x1920", false, QSizeF(562.5, 1000), VideoSurface::Stretch::Uniform},
        {"1920", false, std::nullopt, VideoSurface::Stretch::Fill},
        {"0x0", false, std::nullopt, VideoSurface::Stretch::Fill},
        {"1920x0", false, std::nullopt, VideoSurface::Stretch::Fill},
        {"axb", false, std::nullopt, VideoSurface::Stretch::Fill},
        {std::nullopt, false, std::nullopt, VideoSurface::Stretch::Fill},
        {"1920x1080", true, std::nullopt, VideoSurface::Stretch::Fill},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.dimension.value_or("none"));
        MediaContent item = VideoItem();
        item.MediaDimension = test.dimension;
        item.IsStretched = test.stretched;
        RendererParameters parameters = ParametersFor(item);
        // Replaces the size that ParametersFor supplied, because the expected boxes are worked out
        // for a square cell of 1000.
        parameters.Container.Width = 1000;
        parameters.Container.Height = 1000;
        const auto video = ShowVideo(parameters);
        EXPECT_EQ(video->Element()->BoxSize(), test.box);
        EXPECT_EQ(video->Element()->CurrentStretch(), test.stretch);
        root->ClearChildren();
    }
}

TEST_F(VideoControlTest, ALargeVideoWaitsForItsDecryptedCopyAndPlaysItOnceItIsAnnounced) {
    const std::string clip = RedClip();
    REQUIRE_CLIP(clip);
    MediaContent item = VideoItem();
    // The declared size alone sends the item down the path for large files; the clip itself is
    // small. The status is set before the control is shown, so it finds decryption under way and
    // waits.
    item.MediaSize = LumConstants::LARGE_DOWNLOAD_FILE_SIZE;
    LumUtility::UpdateDecryptStatus(kContentId, DecryptStatus::DECRYPTING);

    const auto video = ShowVideo(item);
    EXPECT_EQ(video->ShownPicture(), "");
    EXPECT_FALSE(video->Element()->isVisible());
    // Waiting is neither a failure nor a reason for a placeholder picture.
    EXPECT_TRUE(Failures().empty());

    // The order matters: the copy is written and the status set before the event, because the
    // event carries only the id and the control must find both in place when it reacts.
    std::ofstream(ContentFiles::Folder() / (std::to_string(kContentId) + "_de"), std::ios::binary) << clip;
    LumUtility::UpdateDecryptStatus(kContentId, DecryptStatus::DECRYPTED);
    LumEventListner::RaiseFileDecryptedEvent(kContentId);
    ASSERT_TRUE(ShowsFrame(*video));
    EXPECT_THAT(HostPixel(160, 90), ColourNear(QColor(Qt::red), 40));
    EXPECT_TRUE(Failures().empty());
}

TEST_F(VideoControlTest, ALargeVideoWithoutADeclaredSizePlaysFromItsDecryptedCopyAndNeverFromMemory) {
    const std::string clip = RedClip();
    REQUIRE_CLIP(clip);
    // Lowers the limit to 64 KiB for this test, so that a short clip can count as large. The
    // previous limits return when the object goes out of scope.
    ScopedDownloadLimits lowered(DownloadLimits{64 * 1024});
    const std::string id = std::to_string(kContentId);
    const auto folder = ContentFiles::Folder();
    std::ofstream(folder / ContentFiles::PlainName(id), std::ios::binary) << clip;
    // Encrypts the plain file under the content id and hands the result on as a large file. The
    // assertion stops the test if it was not handled that way, since the checks below would then
    // prove nothing.
    ASSERT_TRUE(LumUtility::HandleLargeEncryptedFile(
        EncryptionDecryptionHelper::EncryptFileToStorage(folder, ContentFiles::PlainName(id), id), id,
        folder / ContentFiles::PlainName(id)));
    MediaContent item = VideoItem();
    // Without a declared size, the control has to learn from something other than the item that
    // the file is large.
    ASSERT_FALSE(item.MediaSize);

    const auto video = ShowVideo(item);

    ASSERT_TRUE(ShowsFrame(*video));
    // A player fed from memory would have a source device. Null here, together with the file
    // address below, shows that it reads the decrypted copy from disk.
    EXPECT_EQ(video->Player()->sourceDevice(), nullptr);
    EXPECT_EQ(video->Player()->source(),
              QUrl::fromLocalFile(QString::fromStdString((folder / ContentFiles::DecryptedName(id)).string())));
    EXPECT_EQ(LumUtility::GetDecryptStatus(kContentId), DecryptStatus::DECRYPTED);
    EXPECT_THAT(HostPixel(160, 90), ColourNear(QColor(Qt::red), 40));
    EXPECT_TRUE(Failures().empty());
}

TEST_F(VideoControlTest, AFailingStreamShowsNoVideoOnceAndRetriesUntilItPlaysAboveThatPicture) {
    const std::string clip = RedClip();
    REQUIRE_CLIP(clip);
    // Only the path is chosen here. The file does not exist yet, so the first attempts to open the
    // stream fail.
    const auto address = context.Root() / "stream.avi";
    MediaContent item = VideoItem();
    item.ContentType = MediaContentType::Stream;
    item.ContentText = QUrl::fromLocalFile(QString::fromStdString(address.string())).toString().toStdString();
    RendererParameters parameters = ParametersFor(item);
    parameters.IsOnline = true;

    const auto video = ShowVideo(parameters);
    ASSERT_TRUE(WaitUntil([&] { return video->CouldNotPlayStream(); }));
    EXPECT_EQ(video->ShownPicture(), LumConstants::NO_VIDEO_PIC_URL);
    EXPECT_EQ(Failures().size(), 1u);

    // Creating the file is all the test does to help; no event is raised, so only the control's
    // own retry can bring the picture.
    std::ofstream(address, std::ios::binary) << clip;
    ASSERT_TRUE(ShowsFrame(*video));
    // The placeholder stays set underneath while the video plays, so the red pixel is what proves
    // that the frame is painted above it. The failure count stays at 1 because failed retries are
    // not reported again.
    EXPECT_EQ(video->ShownPicture(), LumConstants::NO_VIDEO_PIC_URL);
    EXPECT_THAT(HostPixel(160, 90), ColourNear(QColor(Qt::red), 40));
    EXPECT_EQ(Failures().size(), 1u);
}

TEST_F(VideoControlTest, AStreamAddressThatIsNoAddressIsReportedAtOnceAndNotRetried) {
    for (const std::string address : {"", "   ", "not an address", "/relative/path"}) {
        SCOPED_TRACE(address);
        // Failures add up over the loop, so each address is measured against the count before it.
        const std::size_t before = Failures().size();
        MediaContent item = VideoItem();
        item.ContentType = MediaContentType::Stream;
        item.ContentText = address;
        RendererParameters parameters = ParametersFor(item);
        parameters.IsOnline = true;

        const auto video = ShowVideo(parameters);
        // There is no wait after ShowVideo, so the report must exist once loading completes.
        // Stopping here on a wrong count also keeps back() from being read on an empty list.
        ASSERT_EQ(Failures().size(), before + 1);
        EXPECT_NE(Failures().back().find("is no absolute URI"), std::string::npos) << Failures().back();
        EXPECT_EQ(video->ShownPicture(), LumConstants::NO_VIDEO_PIC_URL);
        // Goes half a second past the retry interval, so a retry that had been scheduled would
        // have shown up as a second failure.
        RunEventsFor(std::chrono::milliseconds{LumConstants::ONLINE_VIDEO_RETRY_DURATION} + 500ms);
        EXPECT_EQ(Failures().size(), before + 1);
        root->ClearChildren();
    }
}

TEST_F(VideoControlTest, ALiveStreamThatSendsNoPictureIsReportedAfterTheOpenTimeOut) {
    // A live source opens at once, with or without pictures; nothing is ever sent to this port.
    MediaContent item = VideoItem();
    item.ContentType = MediaContentType::Stream;
    item.ContentText = "udp://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    RendererParameters parameters = ParametersFor(item);
    parameters.IsOnline = true;

    const auto video = ShowVideo(parameters);
    ASSERT_TRUE(WaitUntil([&] { return !Failures().empty(); }, VideoControl::kMediaOpenTimeout + 5s));
    EXPECT_EQ(Failures(), std::vector<std::string>{LumConstants::CONTENT_NOT_AVAILABLE});
    EXPECT_EQ(video->ShownPicture(), LumConstants::NO_VIDEO_PIC_URL);
    // The failure is reported because no frame arrived in time, not because the stream was
    // refused.
    EXPECT_FALSE(video->Element()->HasFrame());
}

TEST_F(VideoControlTest, AStreamWithoutNetworkShowsTheNetworkPictureAndLoadsAgainWhenTheNetworkChanges) {
    const std::string clip = RedClip();
    REQUIRE_CLIP(clip);
    const auto address = context.Root() / "stream.avi";
    std::ofstream(address, std::ios::binary) << clip;
    MediaContent item = VideoItem();
    item.ContentType = MediaContentType::Stream;
    item.ContentText = QUrl::fromLocalFile(QString::fromStdString(address.string())).toString().toStdString();
    RendererParameters parameters = ParametersFor(item);
    parameters.IsOnline = true;

    // Lies over the fixture's connected state and is held by pointer, so the test can end it
    // midway while the control lives on.
    auto offline = std::make_unique<ScopedNetworkState>(std::make_shared<FixedNetworkState>(
        ConnectionProfile{"Ethernet", NetworkConnectivityLevel::None, std::nullopt}, std::vector<HostName>{}));
    const auto video = ShowVideo(parameters);
    EXPECT_EQ(video->ShownPicture(), LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    EXPECT_TRUE(Failures().empty());

    // Restores the connected state first and then announces the change, so the control finds a
    // network when it loads again. The announcement is made by hand because the test swaps the
    // state underneath.
    offline.reset();
    NetworkUtility::NetworkStatusChanged().Invoke();
    ASSERT_TRUE(ShowsFrame(*video));
    // Unlike a stream that failed, one that was only offline drops its picture when it loads
    // again.
    EXPECT_EQ(video->ShownPicture(), "");
    EXPECT_TRUE(Failures().empty());
}

// The region's mute and the device's mute are separate, and either one silences a video. No clip
// is stored because the audio output is there even when the file is missing.
TEST_F(VideoControlTest, AnItemOfARegionWithoutAudioStaysMutedWhateverTheDeviceSettingSays) {
    SettingsHelper::SaveLocalStorageValue(LumConstants::IS_MUTED, true);
    RendererParameters silent = ParametersFor(VideoItem());
    silent.IsMuted = true;
    const auto silentVideo = ShowVideo(silent);
    const auto audibleVideo = ShowVideo(VideoItem());
    EXPECT_TRUE(silentVideo->AudioOutput()->isMuted());
    EXPECT_TRUE(audibleVideo->AudioOutput()->isMuted());

    // Both values are saved before the events are raised, because the events carry no value and
    // the controls have to read the settings.
    SettingsHelper::SaveLocalStorageValue(LumConstants::IS_MUTED, false);
    SettingsHelper::SaveLocalStorageValue(LumConstants::VOLUME_LEVEL, 0.25);
    DeviceSound::MuteChange().Invoke();
    DeviceSound::VolumeChange().Invoke();
    ASSERT_TRUE(WaitUntil([&] { return !audibleVideo->AudioOutput()->isMuted(); }));
    // Checked after the audible video has changed, so the silent one has had the same events and
    // stayed muted by its own parameter.
    EXPECT_TRUE(silentVideo->AudioOutput()->isMuted());
    EXPECT_FLOAT_EQ(audibleVideo->AudioOutput()->volume(), 0.25f);
}

}  // namespace
}  // namespace lumora::testing
