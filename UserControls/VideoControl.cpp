/*
 * Plays one video in a grid, from a network stream, a decrypted copy on disk or bytes held in
 * memory, and shows a picture when it cannot. SetVideoAsync is one full pass: it picks the source,
 * hands it to PlaySource and puts the matching view in the grid; retries, finished decryptions
 * and, for streams, network changes run it again. The player answers later through the signals
 * connected in Loaded, which end in Player_MediaOpened or Player_MediaFailed. PlaySource resets
 * the flags that let one source open once and fail once. Release takes everything down and can run
 * twice, from Unloaded and from the destructor.
 */
#include "UserControls/VideoControl.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QByteArray>
#include <QGridLayout>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cmath>
#include <stdexcept>

#include "foundation/DeviceSound.h"
#include "UserControls/PictureView.h"
#include "UserControls/ProgressRing.h"
#include "UserControls/SoundOutput.h"
#include "UserControls/VideoSurface.h"
#include "download/ContentFiles.h"
#include "download/ContentIds.h"
#include "download/ContentStream.h"
#include "download/LargeContentDecryption.h"
#include "download/StoredFormat.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExceptions.h"
#include "foundation/LumExtensions.h"
#include "foundation/NetworkUtility.h"

namespace lumora {

namespace {

constexpr double kProgressRingSize = 50.0;

// The "WIDTHxHEIGHT" of a media dimension; none (logged) when it is no positive size.
std::optional<QSizeF> MediaSizeOf(const std::string& dimension) {
    const auto separator = dimension.find('x');
    if (separator != std::string::npos) {
        try {
            // "1920x1080" gives 1920 by 1080. stod also accepts "inf" and "nan", hence the finite
            // check, and both errors it throws are logic errors.
            const QSizeF size(std::stod(dimension.substr(0, separator)), std::stod(dimension.substr(separator + 1)));
            if (std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0) {
                return size;
            }
        } catch (const std::logic_error&) {
            // Not numbers: logged below.
        }
    }
    LogHelper::LogMessage("VideoControl.SetVideoDimension: the media dimension \"" + dimension + "\" is no size");
    return std::nullopt;
}

}  // namespace

// Decrypted bytes that the player reads from memory; they never reach the disk.
struct VideoControl::MemorySource {
    // The view shares the memory of bytes without a copy and the buffer points at the view, so the
    // object must stay at one address while the player reads it.
    explicit MemorySource(std::string plain)
        : bytes(std::move(plain)), view(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))) {
        buffer.setBuffer(&view);
        buffer.open(QIODevice::ReadOnly);
    }

    // The order of these fields matters: view is built from bytes, and on destruction the buffer
    // goes first and the bytes last.
    std::string bytes;
    QByteArray view;
    QBuffer buffer;
};

VideoControl::VideoControl()
    : MediaRenderer(new QWidget, {LumConstants::NOT_FOUND_VIDEO_PIC_URL, LumConstants::NO_VIDEO_PIC_URL}) {
    QWidget* root = Widget();
    auto* rootLayout = new QGridLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);

    // Background, ring and container share one cell; a widget created later lies above, so a
    // picture or video in the container covers the ring.
    gridBlackBackground_ = new QWidget(root);
    gridBlackBackground_->setObjectName("gridBlackBackground");
    gridBlackBackground_->setStyleSheet("background-color: black;");
    gridBlackBackground_->setAttribute(Qt::WA_StyledBackground);
    gridBlackBackground_->hide();
    rootLayout->addWidget(gridBlackBackground_, 0, 0);

    progressBackRing_ = new ProgressRing(root);
    progressBackRing_->setObjectName("progressBackRing");
    progressBackRing_->setFixedSize(static_cast<int>(kProgressRingSize), static_cast<int>(kProgressRingSize));
    progressBackRing_->hide();
    rootLayout->addWidget(progressBackRing_, 0, 0, Qt::AlignCenter);

    gridContainer_ = new QWidget(root);
    gridContainer_->setObjectName("gridContainer");
    gridLayout_ = new QGridLayout(gridContainer_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(gridContainer_, 0, 0);

    // A child of the container but not yet in its layout; AddToGrid places it when there is
    // something to show.
    element_ = new VideoSurface(gridContainer_);
    element_->setObjectName("mymedia");
    element_->hide();

    // The root widget owns the player, the audio output and the timer.
    player_ = new QMediaPlayer(root);
    audio_ = new QAudioOutput(root);
    audio_->setVolume(static_cast<float>(DeviceSound::VolumeLevel()));
    // The audio output exists even without a sound device, so volume and mute can be set without
    // asking; it is then just not connected.
    if (SoundOutput::IsAvailable()) player_->setAudioOutput(audio_);
    player_->setVideoSink(element_->Sink());

    openTimeout_ = new QTimer(root);
    openTimeout_->setSingleShot(true);
    openTimeout_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(kMediaOpenTimeout));
}

VideoControl::~VideoControl() { Release(); }

const QAudioOutput* VideoControl::AudioOutput() const { return audio_.data(); }

void VideoControl::ApplyParameters(const RendererParameters& parameters) {
    videoContent_ = parameters.Content;
    // SetVideoAsync does nothing until this is set, so a network change that comes before the
    // parameters is harmless.
    hasVideoContent_ = true;
    isVideoOnline_ = parameters.IsOnline;
    isMuted_ = parameters.IsMuted;
    startDateTime_ = parameters.StartDateTime;
    isLooping_ = parameters.IsLooping;
}

platform::Task<void> VideoControl::LoadAsync() { return SetVideoAsync(); }

std::string VideoControl::VideoDescription() const {
    return "video " + videoContent_.ContentText.value_or("") + " (File extension - " +
           videoContent_.FileExtension.value_or("") + ")";
}

platform::Task<void> VideoControl::SetVideoAsync() {
    // Holds the control through the waits below; each wait is followed by a check for release
    // before the player or the grid is touched.
    const auto self = shared_from_this();
    if (IsReleased() || !player_ || !hasVideoContent_ || !gridContainer_) co_return;
    std::exception_ptr failure;
    try {
        // Once a stream has failed, its picture stays in the grid during the retries, so they do
        // not flash an empty view.
        if (!couldNotPlayStream_) ClearGrid();
        SetVideoDimension();
        player_->setLoops(isLooping_ ? QMediaPlayer::Infinite : QMediaPlayer::Once);
        // Either mute is enough: the item's own or the device's.
        audio_->setMuted(isMuted_ || DeviceSound::IsMuted());
        element_->setObjectName("mymedia");

        const std::string contentText = videoContent_.ContentText.value_or("");
        if (isVideoOnline_) {
            if (!NetworkUtility::IsInternetAvailable()) {
                InitializeNoNetworkView();
                // AddToGrid ignores a view that is already in the grid, so it is taken out first
                // to come back on top.
                RemoveFromGrid(gridNoNetwork_);
                AddToGrid(gridNoNetwork_);
                co_return;
            }
            const QUrl address(QString::fromStdString(contentText), QUrl::StrictMode);
            if (!address.isValid() || address.isRelative()) {
                // Retrying cannot mend the address: the picture stays until the item changes.
                SetUnavailableImage(false);
                const std::invalid_argument refused("The stream address \"" + contentText + "\" is no absolute URI");
                LogHelper::ExceptionLogging(refused, "VideoControl.SetVideoAsync => " + VideoDescription());
                ReportFailure(std::make_exception_ptr(refused));
                co_return;
            }
            // The ring shows for the first attempt; during a retry the unavailable picture is kept
            // instead.
            if (!couldNotPlayStream_) {
                gridBlackBackground_->show();
                progressBackRing_->show();
            }
            PlaySource(address, nullptr);
            // Puts the element above a picture left by a failed attempt. It stays hidden there, as
            // HandleFailure cleared elementVisible_, until the stream opens.
            RemoveFromGrid(element_);
            AddToGrid(element_);
            co_return;
        }

        // A true result means that nothing is played in this pass; the call may have filled in the
        // failure that is reported at the end.
        if (!co_await CheckDownloadingAsync(failure)) {
            bool success = false;
            // The stored file's format decides; the declared size only while nothing is stored.
            auto inChunks = [contentText] { return LumUtility::IsStoredInChunks(contentText); };
            const std::optional<bool> storedInChunks = co_await platform::RunOnPool(inChunks);
            if (IsReleased()) co_return;
            // With nothing stored, a missing size counts as 0 and leads to the in-memory branch.
            if (storedInChunks.value_or(videoContent_.MediaSize.value_or(0) >= LumConstants::LARGE_DOWNLOAD_FILE_SIZE)) {
                // False is no failure: the file is still being decrypted elsewhere, or the control
                // was released during the wait.
                if (!co_await PlayDecryptedCopyAsync(contentText)) co_return;
                success = true;
            } else {
                // The read runs on the pool, so a slow disk does not hold up the UI thread.
                auto read = [contentText] { return LumUtility::GetContentStream(contentText); };
                LumUtility::ContentStream stream = co_await platform::RunOnPool(read);
                if (IsReleased()) co_return;
                SetIsUnavailable(stream.missing);
                if (stream.bytes) {
                    // The buffer has no file name, so the player gets one as a format hint:
                    // content "123" with extension "mp4" becomes "123.mp4".
                    const QUrl hint(QString::fromStdString(contentText + "." + videoContent_.FileExtension.value_or("")));
                    PlaySource(hint, std::make_unique<MemorySource>(std::move(*stream.bytes)));
                    success = true;
                }
            }
            if (IsReleased()) co_return;
            if (success) {
                // Comes before AddToGrid, which shows the element according to this flag.
                SetElementVisible(true);
                AddToGrid(element_);
            } else {
                SetUnavailableImage(false);
                failure = std::make_exception_ptr(ContentNotPlayedException());
            }
        }
    } catch (const std::exception& error) {
        // Covers whatever the pass throws, including a bad content id, and for a stream it also
        // arms the retry timer.
        HandleFailure();
        LogHelper::ExceptionLogging(error, "VideoControl.SetVideoAsync => " + VideoDescription());
        failure = std::current_exception();
    }
    if (IsReleased()) co_return;
    ReportFailure(failure);
}

platform::Task<bool> VideoControl::PlayDecryptedCopyAsync(const std::string& fileName) {
    const auto self = shared_from_this();
    // The name must be a content id, as the status is looked up by it; the exception ends in the
    // handler of SetVideoAsync.
    const auto contentId = ContentIds::Parse(fileName);
    if (!contentId) throw std::invalid_argument("The stored video name \"" + fileName + "\" is no content id");
    const DecryptStatus status = LumUtility::GetDecryptStatus(*contentId);
    // The decryption is already under way, so the pass ends with the ring showing; the
    // FileDecrypted event for this content runs the pass again.
    if (status == DecryptStatus::DECRYPTING) {
        progressBackRing_->show();
        co_return false;
    }
    if (status != DecryptStatus::DECRYPTED) {
        progressBackRing_->show();
        // fileName is a reference, but the awaiting SetVideoAsync keeps its string alive through
        // this wait.
        co_await LumUtility::DecryptLargeFileAndUpdateStatus(fileName);
        if (IsReleased()) co_return false;
        progressBackRing_->hide();
    }
    const auto copy = ContentFiles::Folder() / ContentFiles::DecryptedName(fileName);
    PlaySource(QUrl::fromLocalFile(QString::fromStdString(copy.string())), nullptr);
    co_return true;
}

// Sets the source and starts it; the previous in-memory source is released once replaced. The
// source is cleared first, as the player ignores the address it already has (a stream's retry).
void VideoControl::PlaySource(const QUrl& url, std::unique_ptr<MemorySource> memory) {
    element_->ClearFrame();
    player_->setSource(QUrl());
    // The flags describe one source, so they are cleared before the new one is set and can begin
    // to report.
    sourceOpened_ = false;
    sourceFailed_ = false;
    frameArrived_ = false;
    positionSyncPending_ = false;
    if (memory) {
        player_->setSourceDevice(&memory->buffer, url);
    } else {
        player_->setSource(url);
    }
    // Assigned after the player has the new source: freeing the old buffer earlier would leave the
    // player reading released memory.
    memory_ = std::move(memory);
    StartAtItemStart();
    // Starting a running timer begins its period anew, so each source gets the full time to open.
    openTimeout_->start();
}

// A stored video prefetched before its item's start waits paused on its first frame and plays from the
// start; one joined late plays at once, from the position the item has reached.
void VideoControl::StartAtItemStart() {
    // An item without a start time gets a zero wait and plays at once.
    const auto untilStart = startDateTime_ ? *startDateTime_ - LumExtensions::ServerNow() : platform::LocalTime::duration{};
    if (isVideoOnline_ || untilStart <= platform::LocalTime::duration::zero()) {
        player_->play();
        return;
    }
    player_->pause();
    if (!itemStart_) {
        itemStart_ = std::make_unique<platform::DispatcherTimer>();
        // Captures a weak pointer because the control owns the timer; Release may also have run,
        // hence the check before playing.
        itemStart_->Tick = [weak = weak_from_this()] {
            const auto self = weak.lock();
            if (!self) return;
            auto& video = static_cast<VideoControl&>(*self);
            // Stopped at its first tick, so one wait leads to one play call.
            video.itemStart_->Stop();
            if (video.player_ && !video.IsReleased()) video.player_->play();
        };
    }
    // Rounded up so that play does not come early: 1500.2 ms becomes 1501.
    itemStart_->SetInterval(std::chrono::ceil<std::chrono::milliseconds>(untilStart));
    itemStart_->Start();
}

void VideoControl::Player_MediaStatusChanged(QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::InvalidMedia) {
        // The player may raise errorOccurred for the same source too; sourceFailed_ lets the first
        // of the two count.
        Player_MediaFailed(player_->errorString());
    } else if ((status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) && !sourceOpened_ &&
               !sourceFailed_) {
        sourceOpened_ = true;
        Player_MediaOpened();
    }
}

void VideoControl::Player_MediaOpened() {
    ReportOpened();
    if (isVideoOnline_) {
        // A stream counts as playing once its first picture arrives.
        if (frameArrived_) openTimeout_->stop();
        // Uncovers the element that an earlier failure had hidden.
        SetElementVisible(true);
        return;
    }
    openTimeout_->stop();
    // Stays set while the source is not seekable or has no known length; the seekable and duration
    // signals then call SyncPosition again.
    positionSyncPending_ = true;
    SyncPosition();
}

// Seeks to where the video would be had it played since the item's start, looping every item
// duration, and within a clip shorter than that, looping every clip length. A source that becomes
// seekable, or tells its length, only after it opened is synchronised then.
void VideoControl::SyncPosition() {
    if (!positionSyncPending_ || !player_->isSeekable()) return;
    try {
        if (!startDateTime_ || videoContent_.ContentDuration <= 0) {
            positionSyncPending_ = false;
            return;
        }
        const double elapsed = std::chrono::duration<double, std::milli>(LumExtensions::ServerNow() - *startDateTime_).count();
        // The item has not begun, so the video stays at its start and itemStart_ plays it when
        // due.
        if (elapsed <= 0) {
            positionSyncPending_ = false;
            return;
        }
        // With an item of 60 s, a clip of 25 s and 100 s elapsed, 100 mod 60 gives 40 and 40 mod
        // 25 gives 15, so the seek goes to 15000 ms.
        double position = std::fmod(elapsed, videoContent_.ContentDuration * 1000.0);
        const auto clipLength = static_cast<double>(player_->duration());
        // Returns with the sync still pending, so the duration signal can finish it.
        if (clipLength <= 0) return;
        // Cleared before the seek, so signals raised by it do not seek a second time.
        positionSyncPending_ = false;
        position = std::fmod(position, clipLength);
        player_->setPosition(static_cast<qint64>(position));
    } catch (const std::exception& error) {
        positionSyncPending_ = false;
        LogHelper::ExceptionLogging(error, "VideoControl.Element_MediaOpened => " + VideoDescription());
    }
}

void VideoControl::Player_MediaFailed(const QString& errorMessage) {
    // An error signal, an invalid status and the open timeout can all concern one source; the
    // first is handled and the rest are dropped.
    if (sourceFailed_) return;
    sourceFailed_ = true;
    openTimeout_->stop();
    // A media failure is recorded once per stored source, and once for a stream that keeps failing.
    const bool reportable = !isVideoOnline_ || !couldNotPlayStream_;
    // Must follow the reading of couldNotPlayStream_ above, because it sets that flag for a stream
    // and would suppress even the first report.
    HandleFailure();
    LogHelper::LogMessage("Following error occured in playing video " + videoContent_.ContentText.value_or("") +
                          " ( File extension - " + videoContent_.FileExtension.value_or("") +
                          ") : " + errorMessage.toStdString());
    if (reportable) ReportFailure(std::make_exception_ptr(ContentNotPlayedException()));
}

void VideoControl::HandleFailure() {
    if (!element_) return;
    try {
        gridBlackBackground_->hide();
        progressBackRing_->hide();
        SetElementVisible(false);
        SetUnavailableImage(false);
        // A stored video gets no retry timer; it is tried again when its file has been decrypted.
        if (isVideoOnline_) SetRetryTimer();
    } catch (const std::exception& error) {
        LogHelper::ExceptionLogging(error, "VideoControl.HandleFailure");
    }
}

void VideoControl::SetRetryTimer() {
    if (!timerReload_) {
        timerReload_ = std::make_unique<platform::DispatcherTimer>();
        timerReload_->Tick = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                [[maybe_unused]] auto tick = static_cast<VideoControl&>(*self).TimerReload_Tick();
            }
        };
    }
    timerReload_->SetInterval(std::chrono::milliseconds{LumConstants::ONLINE_VIDEO_RETRY_DURATION});
    // The timer is made once and started again after each failure.
    timerReload_->Start();
}

platform::Task<void> VideoControl::TimerReload_Tick() {
    const auto self = shared_from_this();
    if (!timerReload_) co_return;
    // One failure gives one retry; if that fails as well, HandleFailure starts the timer again.
    timerReload_->Stop();
    co_await SetVideoAsync();
}

void VideoControl::SetUnavailableImage(bool isDownloading) {
    // For a stream that has already failed, the picture is in the grid, so there is nothing to do.
    if (couldNotPlayStream_ || !gridContainer_) return;
    try {
        if (isVideoOnline_) couldNotPlayStream_ = true;
        if (!imgUavailable_) {
            imgUavailable_ = new PictureView(gridContainer_);
            imgUavailable_->SetStretch(PictureView::Stretch::Uniform);
            imgUavailable_->hide();
        }
        // Set on each call, as the picture for a download in progress can differ from the one for
        // a failure.
        imgUavailable_->SetAsset(UnavailablePictureUrl(isDownloading));
        RemoveFromGrid(imgUavailable_);
        AddToGrid(imgUavailable_);
    } catch (const std::exception& error) {
        LogHelper::ExceptionLogging(error, "VideoControl.SetUnavailableImage");
    }
}

void VideoControl::ClearGrid() {
    // Views that were not created yet or are not in the grid are skipped; the others are hidden
    // and kept for reuse.
    RemoveFromGrid(gridNoNetwork_);
    RemoveFromGrid(imgUavailable_);
    RemoveFromGrid(element_);
}

void VideoControl::InitializeNoNetworkView() {
    if (gridNoNetwork_) return;
    gridNoNetwork_ = new PictureView(gridContainer_);
    gridNoNetwork_->setObjectName("mymedia");
    gridNoNetwork_->SetBackground(QColor(Qt::white));
    gridNoNetwork_->SetStretch(PictureView::Stretch::Uniform);
    gridNoNetwork_->SetAsset(LumConstants::OFFLINE_NETWORK_IMAGE_URL);
    gridNoNetwork_->hide();
}

void VideoControl::SetVideoDimension() {
    const auto& dimension = videoContent_.MediaDimension;
    const double cellWidth = Container().Width;
    const double cellHeight = Container().Height;
    // Only a stored video that is not to be stretched keeps its proportions, and only if its size
    // and the region are known; otherwise it fills the region.
    const bool fitted = !isVideoOnline_ && !videoContent_.IsStretched && dimension && !dimension->empty() &&
                        cellWidth > 0 && cellHeight > 0;
    const std::optional<QSizeF> media = fitted ? MediaSizeOf(*dimension) : std::nullopt;
    if (!media) {
        element_->SetStretch(VideoSurface::Stretch::Fill);
        return;
    }
    // 1920 by 1080 in a region of 800 by 800 becomes 800 by 450.
    element_->SetBoxSize(media->scaled(QSizeF(cellWidth, cellHeight), Qt::KeepAspectRatio));
}

// The element shows while it is in the host grid and not collapsed.
void VideoControl::SetElementVisible(bool visible) {
    // Remembered even while the element is outside the grid; AddToGrid applies it later.
    elementVisible_ = visible;
    if (element_ && IsInGrid(element_)) element_->setVisible(visible);
}

bool VideoControl::IsInGrid(const QWidget* view) const {
    // A null view counts as absent, so callers can pass pictures that have not been created.
    return view != nullptr && gridLayout_->indexOf(const_cast<QWidget*>(view)) >= 0;
}

// Adds the view on top of the host grid's other views, filling it.
void VideoControl::AddToGrid(QWidget* view) {
    if (view == nullptr || IsInGrid(view)) return;
    gridLayout_->addWidget(view, 0, 0);
    // Pictures show as soon as they are added, while the element follows elementVisible_.
    view->setVisible(view != element_ || elementVisible_);
    view->raise();
}

void VideoControl::RemoveFromGrid(QWidget* view) {
    if (!IsInGrid(view)) return;
    gridLayout_->removeWidget(view);
    // Leaving the layout does not hide a widget: it would stay on screen as a child of the
    // container.
    view->hide();
}

std::string VideoControl::ShownPicture() const {
    for (const PictureView* picture : {imgUavailable_.data(), gridNoNetwork_.data()}) {
        if (IsInGrid(picture)) return picture->AssetUrl();
    }
    return {};
}

void VideoControl::Loaded() {
    MediaRenderer::Loaded();
    const UiPoster post = Poster();
    Subscribe(LumEventListner::FileDecrypted(), [post](const ContentEventArgs& args) {
        // The id is copied out of the arguments, which are only a reference and may be gone when
        // the posted work runs.
        post([contentId = args.ContentId](MediaRenderer& self) {
            [[maybe_unused]] auto task = static_cast<VideoControl&>(self).LumEventListner_FileDecrypted(contentId);
        });
    });
    Subscribe(DeviceSound::VolumeChange(), [post] {
        post([](MediaRenderer& self) { static_cast<VideoControl&>(self).SettingsViewModel_VolumeChange(); });
    });
    Subscribe(DeviceSound::MuteChange(), [post] {
        post([](MediaRenderer& self) { static_cast<VideoControl&>(self).SettingsViewModel_MuteChange(); });
    });
    Subscribe(NetworkUtility::NetworkStatusChanged(), [post] {
        post([](MediaRenderer& self) {
            auto& video = static_cast<VideoControl&>(self);
            // A stored video does not depend on the network, so a change does not interrupt it.
            if (video.isVideoOnline_) {
                [[maybe_unused]] auto task = video.SetVideoAsync();
            }
        });
    });
    // The player's signals reach the control through a context that it deletes when it lets go of
    // the player, with any of them still queued. Queued, so that a failure raised while a source is
    // being set is handled after that pass.
    playerSignals_ = std::make_unique<QObject>();
    QObject* context = playerSignals_.get();
    QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, context,
                     [this](QMediaPlayer::MediaStatus status) { Player_MediaStatusChanged(status); },
                     Qt::QueuedConnection);
    QObject::connect(player_, &QMediaPlayer::errorOccurred, context,
                     [this](QMediaPlayer::Error, const QString& message) { Player_MediaFailed(message); },
                     Qt::QueuedConnection);
    // Together with the duration signal below this completes a pending sync, whichever of the two
    // comes last.
    QObject::connect(player_, &QMediaPlayer::seekableChanged, context, [this](bool seekable) {
        if (seekable) SyncPosition();
    });
    QObject::connect(player_, &QMediaPlayer::durationChanged, context, [this](qint64) { SyncPosition(); });
    QObject::connect(element_->Sink(), &QVideoSink::videoFrameChanged, context, [this](const QVideoFrame& frame) {
        // An invalid frame is no picture, and after the first valid one the later frames return at
        // once.
        if (frameArrived_ || !frame.isValid()) return;
        frameArrived_ = true;
        if (sourceOpened_) openTimeout_->stop();
    }, Qt::QueuedConnection);
    QObject::connect(openTimeout_, &QTimer::timeout, context, [this] {
        // The timeout may fire just as the source succeeds or fails, so the flags are checked
        // again; a stream also needs its first picture.
        if (sourceFailed_ || (sourceOpened_ && (!isVideoOnline_ || frameArrived_))) return;
        // Stops the player before the failure is handled, so a source that opens too late does not
        // play behind the picture.
        player_->stop();
        Player_MediaFailed(sourceOpened_
                               ? QString("the stream sent no picture within %1 s").arg(kMediaOpenTimeout.count())
                               : QString("the media did not open within %1 s").arg(kMediaOpenTimeout.count()));
    });
}

platform::Task<void> VideoControl::LumEventListner_FileDecrypted(std::int32_t contentId) {
    const auto self = shared_from_this();
    // The event is raised for other content too, so only this item's id starts a new pass.
    if (contentId != videoContent_.ContentId) co_return;
    co_await platform::Delay(std::chrono::milliseconds{1000});
    if (IsReleased()) co_return;
    co_await SetVideoAsync();
}

void VideoControl::SettingsViewModel_MuteChange() {
    // An item muted by its own setting stays muted, whatever the device does.
    if (audio_ && !isMuted_) audio_->setMuted(DeviceSound::IsMuted());
}

void VideoControl::SettingsViewModel_VolumeChange() {
    if (audio_) audio_->setVolume(static_cast<float>(DeviceSound::VolumeLevel()));
}

void VideoControl::Unloaded() {
    MediaRenderer::Unloaded();
    // The destructor calls Release again later, so each step there copes with things already gone.
    Release();
}

void VideoControl::Release() {
    try {
        // The timers go first, so no retry or delayed start can reach a player that is being taken
        // down.
        timerReload_.reset();
        itemStart_.reset();
        if (openTimeout_) openTimeout_->stop();
        // Cut before the player stops, as stopping and clearing the source raise signals that
        // would otherwise come back as status changes or failures.
        playerSignals_.reset();
        if (player_) {
            player_->stop();
            player_->setSource(QUrl());
        }
        // Freed after the player has dropped its source, because the player reads directly from
        // this buffer.
        memory_.reset();
        if (gridContainer_) ClearGrid();
    } catch (const std::exception& error) {
        LogHelper::ExceptionLogging(error, "VideoControl_Unloaded");
    }
}

}  // namespace lumora
