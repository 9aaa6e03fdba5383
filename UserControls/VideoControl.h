#pragma once

#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "UserControls/MediaRenderer.h"
#include "UserControls/PictureView.h"
#include "UserControls/ProgressRing.h"
#include "UserControls/VideoSurface.h"
#include "platform/Clock.h"
#include "platform/DispatcherTimer.h"

class QAudioOutput;
class QGridLayout;
class QUrl;

namespace lumora {

// Plays one Video item (a stored media file: decrypted in memory, or its decrypted copy on disk
// from 1 GiB on) or one Stream item (an address), in step with the clock: a stored video opens at
// the point it would have reached since the item's start, looping every item duration. A stream
// that fails is retried every 4 s (one whose address is no absolute URI is not); without network
// it shows the network-loss picture.
class VideoControl final : public MediaRenderer {
public:
    // A source that has neither opened nor failed by then counts as failed, as does a stream that has
    // sent no picture by then.
    static constexpr std::chrono::seconds kMediaOpenTimeout{15};

    VideoControl();
    ~VideoControl() override;

    // SetVideoAsync.
    platform::Task<void> LoadAsync() override;

    // What the control shows, for the screenshots and tests.
    const QMediaPlayer* Player() const { return player_; }
    // The sound settings of the video; the player plays through it when the system has a sound output.
    const QAudioOutput* AudioOutput() const;
    const VideoSurface* Element() const { return element_; }
    // The picture shown in the host grid in place of the video; empty when none is.
    std::string ShownPicture() const;
    bool CouldNotPlayStream() const { return couldNotPlayStream_; }

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    std::string ItemKey() const override { return videoContent_.ContentText.value_or(""); }
    std::string CompletedFileKey() const override { return std::to_string(videoContent_.ContentId); }
    std::chrono::milliseconds ReloadDelayAfterDownload() const override { return std::chrono::milliseconds{2000}; }
    void SetUnavailableImage(bool isDownloading) override;

    void Loaded() override;
    void Unloaded() override;

private:
    struct MemorySource;

    platform::Task<void> SetVideoAsync();
    // The large-file path: false while another pass decrypts the file (the pass ends without a row).
    platform::Task<bool> PlayDecryptedCopyAsync(const std::string& fileName);
    void PlaySource(const QUrl& url, std::unique_ptr<MemorySource> memory);
    void HandleFailure();
    void SetRetryTimer();
    void StartAtItemStart();
    platform::Task<void> TimerReload_Tick();
    void ClearGrid();
    void InitializeNoNetworkView();
    void SetVideoDimension();
    void SetElementVisible(bool visible);
    void AddToGrid(QWidget* view);
    void RemoveFromGrid(QWidget* view);
    bool IsInGrid(const QWidget* view) const;
    std::string VideoDescription() const;

    void Player_MediaStatusChanged(QMediaPlayer::MediaStatus status);
    void Player_MediaOpened();
    void Player_MediaFailed(const QString& errorMessage);
    void SyncPosition();
    platform::Task<void> LumEventListner_FileDecrypted(std::int32_t contentId);
    void SettingsViewModel_MuteChange();
    void SettingsViewModel_VolumeChange();
    void Release();

    MediaContent videoContent_;
    bool hasVideoContent_ = false;
    bool isVideoOnline_ = false;
    bool isMuted_ = false;
    std::optional<platform::LocalTime> startDateTime_;
    bool isLooping_ = false;

    QPointer<QWidget> gridBlackBackground_;
    QPointer<ProgressRing> progressBackRing_;
    QPointer<QWidget> gridContainer_;
    QGridLayout* gridLayout_ = nullptr;
    QPointer<VideoSurface> element_;
    QPointer<PictureView> imgUavailable_;
    QPointer<PictureView> gridNoNetwork_;
    QPointer<QMediaPlayer> player_;
    QPointer<QAudioOutput> audio_;
    QPointer<QTimer> openTimeout_;
    std::unique_ptr<QObject> playerSignals_;
    std::unique_ptr<MemorySource> memory_;
    std::unique_ptr<platform::DispatcherTimer> timerReload_;
    std::unique_ptr<platform::DispatcherTimer> itemStart_;

    bool elementVisible_ = true;
    bool couldNotPlayStream_ = false;
    // The state of the current source.
    bool sourceOpened_ = false;
    bool sourceFailed_ = false;
    bool frameArrived_ = false;
    bool positionSyncPending_ = false;
};

}  // namespace lumora
