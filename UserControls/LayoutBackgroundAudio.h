#pragma once

#include <QMediaPlayer>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/PlayerLayout.h"
#include "platform/DispatcherTimer.h"
#include "player/CrashGuard.h"
#include "player/ILayoutAudio.h"

class QAudioOutput;
class QBuffer;

namespace lumora {

// The playing layout's background audio: its audio items in a loop on one player, inside the
// layout's audio window, at the device's mute and volume, with a proof-of-play row (region 0) for
// each item that starts and a failed row for one that cannot play. UI thread.
class LayoutBackgroundAudio final : public ILayoutAudio, public std::enable_shared_from_this<LayoutBackgroundAudio> {
public:
    // What the audio of a layout is made of.
    struct LayoutAudio {
        std::vector<MediaContent> audios;
        // Milliseconds since the layout's start for a catch-up build, else 0.
        double elapsedMs = 0;
        double startSeconds = 0;
        double endSeconds = 0;
        std::int32_t layoutId = 0;
    };

    LayoutBackgroundAudio();
    ~LayoutBackgroundAudio() override;

    // From the playing layout of LayoutHelper; nothing without a display grid or audio items.
    platform::Task<void> ProcessBackgroundAudioAsync() override;
    void StopBackgroundAudio() override;

    platform::Task<void> ProcessAsync(LayoutAudio audio);

    // For the tests: the player (none while no audio plays or waits), the content of its current
    // item, and whether the start and end timers run.
    const QMediaPlayer* Player() const { return player_.get(); }
    std::optional<std::int32_t> CurrentContentId() const;
    bool IsStartTimerArmed() const { return timerStartLayoutAudio_ != nullptr; }
    bool IsEndTimerArmed() const { return timerEndLayoutAudio_ != nullptr; }

private:
    struct PlaylistItem;

    platform::Task<void> PlayBackgroundAudioAsync(std::vector<MediaContent> audios, std::int32_t layoutId,
                                                  bool playAudioImmediately, double elapsedAudioListStartDuration);
    void ArmTimer(std::unique_ptr<platform::DispatcherTimer>& timer, double milliseconds, void (LayoutBackgroundAudio::*tick)());
    void timerStartLayoutAudio_Tick();
    void timerEndLayoutAudio_Tick();
    platform::Task<void> OpenItemAsync(std::size_t index);
    void ItemStarted();
    void AudioPlayer_MediaStatusChanged(QMediaPlayer::MediaStatus status);
    void AudioPlaybackList_ItemFailed(const QString& message);
    void CreatePlayer();
    void ReleasePlayer();
    void EndPlaylist();
    void SettingsViewModel_MuteChange();
    void SettingsViewModel_VolumeChange();

    // Deletes a Qt object once control is back in the event loop: a player may be released from one of
    // its own signals.
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };

    std::vector<PlaylistItem> playlist_;
    std::size_t current_ = 0;
    // Moves on with every playlist request and stop: a request that finds it moved after a wait is no
    // longer wanted.
    std::uint64_t requests_ = 0;
    // Moves on with every item opened and the player's release: what was queued for an item that is no
    // longer the open one is dropped.
    std::uint64_t openings_ = 0;
    bool currentFailed_ = false;
    std::int32_t layoutId_ = 0;
    // The note that the current item is being opened, until it plays or fails.
    std::shared_ptr<CrashGuard::Opening> currentOpening_;
    // Items that failed one after the other; when all have, the playlist stops.
    std::size_t failedInARow_ = 0;
    bool autoPlay_ = false;
    bool currentReported_ = false;
    double elapsedCurrentAudioDuration_ = 0;
    std::unique_ptr<QMediaPlayer, DeleteLater> player_;
    // Children of the player.
    QAudioOutput* output_ = nullptr;
    QBuffer* source_ = nullptr;
    std::unique_ptr<platform::DispatcherTimer> timerStartLayoutAudio_;
    std::unique_ptr<platform::DispatcherTimer> timerEndLayoutAudio_;
    std::uint64_t muteToken_ = 0;
    std::uint64_t volumeToken_ = 0;
};

}  // namespace lumora
