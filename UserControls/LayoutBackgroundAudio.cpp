/*
 * Turns a layout's audio list into a looping playlist held in memory and played through one
 * QMediaPlayer at a time. A request works out the audio window, arms the start and end timers,
 * reads the files on the pool and opens the first item; the player's status signals then move it
 * from item to item. Since reads and openings are awaited, two counters, requests_ and openings_,
 * tell a resumed coroutine whether it is still wanted. ReleasePlayer drops the player alone,
 * EndPlaylist the items too, and StopBackgroundAudio also the timers and a read under way.
 */
#include "UserControls/LayoutBackgroundAudio.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QByteArray>
#include <QUrl>
#include <cmath>

#include "download/ContentStream.h"
#include "foundation/DeviceSound.h"
#include "foundation/LogHelper.h"
#include "foundation/LumExtensions.h"
#include "player/BackgroundAudioPlan.h"
#include "player/LayoutHelper.h"

namespace lumora {

// An audio item whose stored file opened, with its plain bytes.
struct LayoutBackgroundAudio::PlaylistItem {
    MediaContent content;
    // Held until EndPlaylist, so a loop through the list does not read the files again.
    QByteArray bytes;
};

// Constructor and destructor are defined here because the header only declares PlaylistItem, and
// the vector of it needs the full type.
LayoutBackgroundAudio::LayoutBackgroundAudio() = default;

LayoutBackgroundAudio::~LayoutBackgroundAudio() {
    // A token of 0 means that ProcessAsync never subscribed.
    if (muteToken_ != 0) DeviceSound::MuteChange().Remove(muteToken_);
    if (volumeToken_ != 0) DeviceSound::VolumeChange().Remove(volumeToken_);
    StopBackgroundAudio();
}

platform::Task<void> LayoutBackgroundAudio::ProcessBackgroundAudioAsync() {
    const auto& audios = LayoutHelper::Audios();
    // An empty LayoutAudio makes ProcessAsync return before it subscribes or arms a timer.
    if (!LayoutHelper::GrdDisplay() || !audios || audios->empty()) return ProcessAsync(LayoutAudio{});
    LayoutAudio audio;
    audio.audios = *audios;
    // Without synchronised contents elapsedMs stays 0, and the audio is planned as if the layout
    // had just started.
    if (LayoutHelper::SyncContents()) {
        audio.elapsedMs = std::round(
            std::chrono::duration<double, std::milli>(LumExtensions::ServerNow() - LayoutHelper::LayoutStartDateTime()).count());
    }
    audio.startSeconds = LayoutHelper::AudioStartDuration();
    audio.endSeconds = LayoutHelper::AudioEndDuration();
    audio.layoutId = LayoutHelper::LayoutID();
    return ProcessAsync(std::move(audio));
}

platform::Task<void> LayoutBackgroundAudio::ProcessAsync(LayoutAudio audio) {
    // Keeps the object alive over the waits below, even if its owner lets go of it meanwhile.
    const auto self = shared_from_this();
    if (audio.audios.empty()) co_return;
    try {
        // Subscribes once for the object's life, however many layouts it is asked to play.
        if (muteToken_ == 0) {
            // Wraps a member function so that the event, wherever it is raised, only posts to the
            // dispatcher of the thread that subscribed. The weak pointer is locked when the posted
            // work runs, so a change that arrives after the object's end is dropped.
            const auto post = [weak = weak_from_this(), dispatcher = &platform::Dispatcher::Current()](auto handler) {
                return [weak, dispatcher, handler] {
                    dispatcher->Post([weak, handler] {
                        if (const auto audioOfLayout = weak.lock()) ((*audioOfLayout).*handler)();
                    });
                };
            };
            muteToken_ = DeviceSound::MuteChange().Add(post(&LayoutBackgroundAudio::SettingsViewModel_MuteChange));
            volumeToken_ = DeviceSound::VolumeChange().Add(post(&LayoutBackgroundAudio::SettingsViewModel_VolumeChange));
        }
        const BackgroundAudioPlan::Window window =
            BackgroundAudioPlan::PlanWindow(audio.elapsedMs, audio.startSeconds, audio.endSeconds);
        // Both timers are armed before the files are read, so the time that the read takes does
        // not push back the window's ends.
        if (window.startInMs) ArmTimer(timerStartLayoutAudio_, *window.startInMs, &LayoutBackgroundAudio::timerStartLayoutAudio_Tick);
        if (window.endInMs) ArmTimer(timerEndLayoutAudio_, *window.endInMs, &LayoutBackgroundAudio::timerEndLayoutAudio_Tick);
        if (!window.endPassed) co_await PlayBackgroundAudioAsync(std::move(audio.audios), audio.layoutId, window.playNow, window.offsetMs);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LayoutHelper.ProcessBackgroundAudioAsync");
    }
}

// Starts the timer, or restarts a running one with the new interval. The tick handler is set only
// when the timer is created, so a given timer must be passed the same handler each time. Fractions
// of a millisecond are cut off: 1500.7 becomes 1500.
void LayoutBackgroundAudio::ArmTimer(std::unique_ptr<platform::DispatcherTimer>& timer, double milliseconds,
                                     void (LayoutBackgroundAudio::*tick)()) {
    if (!timer) {
        timer = std::make_unique<platform::DispatcherTimer>();
        timer->Tick = [this, tick] { (this->*tick)(); };
    } else {
        timer->Stop();
    }
    timer->SetInterval(std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds)));
    timer->Start();
}

platform::Task<void> LayoutBackgroundAudio::PlayBackgroundAudioAsync(std::vector<MediaContent> audios,
                                                                    std::int32_t layoutId, bool playAudioImmediately,
                                                                    double elapsedAudioListStartDuration) {
    const auto self = shared_from_this();
    // Taking a new number makes a request that is still reading its files give up when it resumes.
    const std::uint64_t request = ++requests_;
    struct ReadList {
        std::vector<PlaylistItem> items;
        // Items that an earlier run died opening, with the reason for their rows.
        std::vector<std::pair<std::int32_t, std::string>> skipped;
    };
    // Runs on the pool, so it works on its own copy of the list and touches no member.
    auto read = [audios] {
        ReadList list;
        for (const MediaContent& audio : audios) {
            const std::string fileName = audio.ContentText.value_or("");
            if (auto reason = CrashGuard::SkipReason(audio.ContentId, fileName)) {
                list.skipped.emplace_back(audio.ContentId, std::move(*reason));
                continue;
            }
            LumUtility::ContentStream stream = LumUtility::GetContentStream(fileName);
            // A file without bytes is left out here and gets no row.
            if (stream.bytes) list.items.push_back(PlaylistItem{audio, QByteArray::fromStdString(*stream.bytes)});
        }
        return list;
    };
    ReadList list = co_await platform::RunOnPool(read);
    // The layout was torn down, or its audio asked for again, while the files were read.
    if (request != requests_) co_return;
    // Reported here rather than in the read, because this part runs after the return from the
    // pool.
    for (const auto& [contentId, reason] : list.skipped) {
        LogHelper::LogMessage("LayoutHelper.PlayBackgroundAudioAsync: audio " + std::to_string(contentId) + ": " + reason);
        LayoutHelper::PlaybackContentReportCollection(contentId, 0, reason, std::nullopt);
    }
    std::vector<PlaylistItem> items = std::move(list.items);
    if (items.empty()) co_return;

    // Each playlist item keeps its own audio item: one whose file did not open is left out of the
    // catch-up walk as well as out of the playlist.
    elapsedCurrentAudioDuration_ = 0;
    std::size_t first = 0;
    if (playAudioImmediately && elapsedAudioListStartDuration > 0) {
        std::vector<double> durations;
        for (const PlaylistItem& item : items) durations.push_back(item.content.ContentDuration);
        // Without a starting point the first item plays from its beginning. Otherwise the position
        // is only kept here, since the player can seek no earlier than when the item has loaded.
        if (const auto start = BackgroundAudioPlan::StartingPoint(durations, elapsedAudioListStartDuration)) {
            first = start->item;
            elapsedCurrentAudioDuration_ = start->positionMs;
        }
    }
    // The old player goes before its list is replaced, because its signal handlers index playlist_
    // with current_.
    EndPlaylist();
    playlist_ = std::move(items);
    failedInARow_ = 0;
    autoPlay_ = playAudioImmediately;
    layoutId_ = layoutId;
    CreatePlayer();
    co_await OpenItemAsync(first);
}

void LayoutBackgroundAudio::CreatePlayer() {
    player_.reset(new QMediaPlayer);
    output_ = new QAudioOutput(player_.get());
    // The device's present settings are read for each new player, so a change made while there was
    // no output is not lost.
    output_->setMuted(DeviceSound::IsMuted());
    output_->setVolume(static_cast<float>(DeviceSound::VolumeLevel()));
    player_->setAudioOutput(output_);
    // The handlers hold a plain this. That holds because ReleasePlayer, which the destructor
    // reaches too, disconnects them before the player is deleted.
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                     [this](QMediaPlayer::MediaStatus status) { AudioPlayer_MediaStatusChanged(status); });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [this](QMediaPlayer::Error, const QString& message) { AudioPlaybackList_ItemFailed(message); });
}

// Makes the item the current one once its opening is noted; it plays when the player auto-plays, else
// it waits paused.
platform::Task<void> LayoutBackgroundAudio::OpenItemAsync(std::size_t index) {
    const auto self = shared_from_this();
    const std::uint64_t opening = ++openings_;
    // The index may run past the end, which is what makes the list loop: with three items, index 3
    // gives 3 % 3 = 0, the first again. The list must not be empty here.
    current_ = index % playlist_.size();
    currentReported_ = false;
    currentFailed_ = false;
    currentOpening_.reset();
    // A copy, because the playlist may be replaced or cleared during the wait below.
    const MediaContent content = playlist_[current_].content;
    CrashGuard::Admission admission =
        co_await CrashGuard::AdmitAsync(layoutId_, content.ContentId, content.ContentText.value_or(""));
    // Another item was opened, or the player let go, meanwhile.
    if (opening != openings_ || !player_) co_return;
    // An item refused here takes the same path as one that the player rejects: it gets a failed
    // row, counts towards failedInARow_ and gives way to the next.
    if (admission.skipReason) {
        AudioPlaybackList_ItemFailed(QString::fromStdString(*admission.skipReason));
        co_return;
    }
    currentOpening_ = std::move(admission.opening);
    const PlaylistItem& item = playlist_[current_];
    // As a child of the player the buffer cannot outlive it, and it goes with the player unless a
    // later item replaces it first.
    auto* source = new QBuffer(player_.get());
    source->setData(item.bytes);
    source->open(QIODevice::ReadOnly);
    // The bytes carry no name, so this URL gives the player a hint of the format; it is not
    // opened. A text of "jingle" with the extension "mp3" gives "jingle.mp3".
    const QUrl hint(QString::fromStdString(item.content.ContentText.value_or("audio") + "." +
                                           item.content.FileExtension.value_or("")));
    player_->setSourceDevice(source, hint);
    // The previous buffer is let go only after the player has been moved to the new one, as the
    // player reads from it until then.
    if (source_) source_->deleteLater();
    source_ = source;
    if (autoPlay_) {
        player_->play();
        ItemStarted();
    } else {
        // Pausing prepares the item without sound, so the start timer has only to call play.
        player_->pause();
    }
}

// The current item has started: its proof-of-play row, once.
void LayoutBackgroundAudio::ItemStarted() {
    // An item can be started from OpenItemAsync or from the start timer; the flag, cleared with
    // each opening, keeps it to one row.
    if (currentReported_) return;
    currentReported_ = true;
    LayoutHelper::PlaybackContentReportCollection(playlist_[current_].content.ContentId, 0, std::nullopt, std::nullopt);
}

void LayoutBackgroundAudio::AudioPlayer_MediaStatusChanged(QMediaPlayer::MediaStatus status) {
    if (!player_) return;
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
        // A file that loads breaks the run of failures, so only a full round without a single
        // success ends the playlist.
        failedInARow_ = 0;
        if (currentOpening_) currentOpening_->Done();
        // Catches up within the first item. With a position of 12000 ms and a duration of 30000 ms
        // playback moves to 12000; the position is then zeroed, so the items that follow start
        // from their beginning.
        if (player_->isSeekable() && elapsedCurrentAudioDuration_ > 0 &&
            static_cast<double>(player_->duration()) > elapsedCurrentAudioDuration_) {
            player_->setPosition(static_cast<qint64>(elapsedCurrentAudioDuration_));
            elapsedCurrentAudioDuration_ = 0;
            if (autoPlay_) player_->play();
        }
    } else if (status == QMediaPlayer::EndOfMedia) {
        // The same player goes on to the next item. A list of one item opens itself again, as 1 %
        // 1 is 0.
        [[maybe_unused]] auto next = OpenItemAsync(current_ + 1);
    } else if (status == QMediaPlayer::InvalidMedia) {
        AudioPlaybackList_ItemFailed(player_->errorString());
    }
}

// Both the error and the invalid-media status tell of one failure; it counts once.
void LayoutBackgroundAudio::AudioPlaybackList_ItemFailed(const QString& message) {
    if (!player_ || playlist_.empty() || currentFailed_) return;
    currentFailed_ = true;
    // A failure the player reported also settles the opening, so the note does not outlast it.
    if (currentOpening_) currentOpening_->Done();
    const std::int32_t contentId = playlist_[current_].content.ContentId;
    LayoutHelper::PlaybackContentReportCollection(contentId, 0, message.toStdString(), std::nullopt);
    LogHelper::LogMessage("AudioPlaybackList_ItemFailed: audio " + std::to_string(contentId) + ": " + message.toStdString());
    // With two items, the first failure makes the count 1 and the second item is tried; if that
    // fails too, the count is 2 and the playlist ends. A list of one ends at its first failure.
    if (++failedInARow_ >= playlist_.size()) {
        EndPlaylist();
        return;
    }
    // A player that failed does not play the next item: the next item gets a new one.
    const std::size_t next = current_ + 1;
    // Unlike EndPlaylist this keeps playlist_, which the next opening needs.
    ReleasePlayer();
    CreatePlayer();
    [[maybe_unused]] auto open = OpenItemAsync(next);
}

void LayoutBackgroundAudio::timerStartLayoutAudio_Tick() {
    if (player_) {
        // Set as well as calling play, so that the items after this one start by themselves
        // instead of waiting paused.
        autoPlay_ = true;
        player_->play();
        ItemStarted();
    }
    timerStartLayoutAudio_.reset();
}

void LayoutBackgroundAudio::timerEndLayoutAudio_Tick() {
    EndPlaylist();
    timerEndLayoutAudio_.reset();
}

// The player goes with its output and source once control is back in the event loop. Its pipeline is
// taken down first: a player deleted with its decoder still in place is called back by it half
// destroyed.
void LayoutBackgroundAudio::ReleasePlayer() {
    // An OpenItemAsync that is waiting for its admission finds the number changed and does not
    // touch the next player.
    ++openings_;
    if (player_) {
        // Disconnected first, so that the stop and the emptied source below do not call back into
        // the status and error handlers.
        QObject::disconnect(player_.get(), nullptr, nullptr, nullptr);
        player_->stop();
        player_->setSource(QUrl());
    }
    player_.reset();
    // Both objects are children of the player and are deleted with it; only the pointers are
    // cleared here.
    output_ = nullptr;
    source_ = nullptr;
    currentOpening_.reset();
}

void LayoutBackgroundAudio::EndPlaylist() {
    ReleasePlayer();
    playlist_.clear();
}

void LayoutBackgroundAudio::StopBackgroundAudio() {
    // Discards a read still under way on the pool, which would otherwise start its playlist after
    // the stop.
    ++requests_;
    EndPlaylist();
    timerStartLayoutAudio_.reset();
    timerEndLayoutAudio_.reset();
}

std::optional<std::int32_t> LayoutBackgroundAudio::CurrentContentId() const {
    // EndPlaylist leaves current_ as it was, so the list must be checked before it is indexed.
    if (!player_ || playlist_.empty()) return std::nullopt;
    return playlist_[current_].content.ContentId;
}

void LayoutBackgroundAudio::SettingsViewModel_MuteChange() {
    // There is no output between players; CreatePlayer reads the setting for the next one.
    if (output_) output_->setMuted(DeviceSound::IsMuted());
}

void LayoutBackgroundAudio::SettingsViewModel_VolumeChange() {
    if (output_) output_->setVolume(static_cast<float>(DeviceSound::VolumeLevel()));
}

}  // namespace lumora
