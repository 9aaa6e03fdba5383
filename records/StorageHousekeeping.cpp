/*
 * Frees disk space by deleting content that coming layouts do not need and report data that is too
 * old. FreeDiscSpace starts a background job, which drops content if space is short, then runs the
 * report pass, and finally reports a storage error if space is still short. Under shortage, the
 * report steps try an upload before they delete. Each step handles its own exceptions, so one
 * failure does not keep the next from running. Free space is measured again between steps, because
 * each step can change it.
 */
#include "records/StorageHousekeeping.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "download/ContentFiles.h"
#include "download/DownloadAnalytics.h"
#include "download/DownloadingHelper.h"
#include "download/LargeContentDecryption.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumExceptions.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityDocuments.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/LumUtilityStorage.h"
#include "foundation/LumUtilityTime.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextFormat.h"
#include "foundation/BackgroundWork.h"
#include "records/DataCollectionManager.h"
#include "records/DeviceErrorManager.h"
#include "records/FileTimes.h"
#include "records/LogManager.h"
#include "records/PanelStatusManager.h"
#include "records/PlaybackRecords.h"
#include "records/ReportUploads.h"

namespace lumora::LumUtility {
namespace {

namespace fs = std::filesystem;
using C = LumConstants;
using platform::LocalTime;
using std::chrono::days;

constexpr double SHORTAGE_PERCENT = STORAGE_RESERVE_PERCENT;
// Only printed in log lines. It is not derived from the limit that is compared, so the two have to
// be changed together.
constexpr const char* SHORTAGE_TEXT = "20";
// Under shortage, report files are deleted until this much is free, not just until the shortage
// ends, which leaves some room before the next one.
constexpr double RECOVERED_PERCENT = 30;
constexpr days REPORT_AGE_LIMIT{30};
constexpr auto ACTIVE_AHEAD = std::chrono::hours{24};
constexpr const char* WRITING_SUFFIX = ".writing";

struct FreeSpace {
    std::mutex mutex;
    std::function<double()> source;
};

FreeSpace& FreeSpaceState() {
    static FreeSpace state;
    return state;
}

double FreeSpacePercentNow() {
    FreeSpace& state = FreeSpaceState();
    // The source is copied under the lock and called outside it, so a slow source does not hold up
    // SetFreeSpaceSource, and one that calls it does not deadlock. Without a source, the real disk
    // is measured.
    std::function<double()> source;
    {
        const std::lock_guard lock(state.mutex);
        source = state.source;
    }
    return source ? source() : GetFreeSpacePercent();
}

// Exactly the limit is not a shortage yet.
bool IsShortage(double free) { return free < SHORTAGE_PERCENT; }

std::string Percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The start of the device's day, server-corrected, less 30 days.
LocalTime ReportAgeLimit() {
    // The time of day is cut off first, so the limit stays put for the whole day. At 15:40 on 31
    // March the floor gives 31 March 00:00, and 30 days less is 1 March 00:00, leaving the server
    // correction aside.
    return LumExtensions::ToLumTime(std::chrono::floor<days>(platform::Clock::Current().LocalNow())) - REPORT_AGE_LIMIT;
}
std::int64_t ReportAgeLimitUnix() { return GetUnixTimeStamp(ReportAgeLimit(), true); }

bool EndsWith(const std::string& text, const std::string& end) {
    // The length is compared first, because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// --- media and descriptions ---

std::optional<LocalTime> ScheduleMoment(const std::optional<std::string>& text) {
    // A missing text and an unreadable one both give no moment, and the caller skips the entry
    // either way.
    if (!text) return std::nullopt;
    try {
        return LumExtensions::ToLumDateTime(*text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Appends the ids of the background image, the audios and the playlist items of the regions. An id
// used twice is added twice; DeleteContentNotNeeded removes the repeats.
void CollectLayoutContent(std::int32_t layoutId, std::vector<std::string>& keepIds) {
    const auto stored = ReadJsonFromTextFile<LumLayout>(
        FormatText(C::JSON_FILE_NAME_FOR_LAYOUT, {std::to_string(layoutId)}), C::JSON_FOLDER_NAME_FOR_LAYOUT);
    // A layout without a stored description adds nothing, so its media stay only if another active
    // layout names them.
    if (!stored || !stored->result) return;
    const LayoutResult& layout = *stored->result;
    if (layout.backgroundImageContentId) keepIds.push_back(std::to_string(*layout.backgroundImageContentId));
    for (const Audio& audio : layout.audios.value_or(std::vector<Audio>{})) keepIds.push_back(std::to_string(audio.contentId));
    for (const Region& region : layout.regions.value_or(std::vector<Region>{}))
        for (const auto& item : region.globalRegionContentPlaylistContents.value_or(
                 std::vector<GlobalRegionContentPlaylistContent>{}))
            keepIds.push_back(std::to_string(item.contentId));
}

// The content ids of the layouts that play within the next 24 hours; their layout files stay, the
// others go.
std::vector<std::string> ContentOfActiveLayouts() {
    std::vector<std::string> keepIds;
    const auto schedule = ReadJsonFromTextFile<LumLayoutSchedule>(C::JSON_FILE_NAME_FOR_SCHEDULE,
                                                                   C::JSON_FOLDER_NAME_FOR_SCHEDULE);
    const std::vector<ScheduledLayout> entries =
        schedule && schedule->result ? schedule->result->layouts.value_or(std::vector<ScheduledLayout>{})
                                     : std::vector<ScheduledLayout>{};
    // Without entries, the layout files are left as they are and no content id is kept.
    if (entries.empty()) return keepIds;
    // Taken once, so that all entries are judged against the same moment.
    const LocalTime now = LumExtensions::ServerNow();
    std::vector<std::int32_t> active;
    for (const ScheduledLayout& entry : entries) {
        const auto start = ScheduleMoment(entry.startDateTime);
        const auto end = ScheduleMoment(entry.endDateTime);
        if (!start || !end) {
            LogHelper::LogMessage("A schedule entry of layout " + std::to_string(entry.layoutId) +
                                  " has no readable start or end; its files are not kept");
            continue;
        }
        // The entry must not have ended and must start in less than 24 hours. At 10:00 on Monday,
        // one that starts on Tuesday at 09:00 is active, while one that starts on Tuesday at 10:00
        // or ended on Monday at 10:00 is not.
        if (*end > now && *start < now + ACTIVE_AHEAD) active.push_back(entry.layoutId);
    }
    std::vector<std::string> layoutFiles;
    for (const std::int32_t id : active) layoutFiles.push_back(FormatText(C::JSON_FILE_NAME_FOR_LAYOUT, {std::to_string(id)}));
    const fs::path layoutFolder = LocalFolder() / C::JSON_FOLDER_NAME_FOR_LAYOUT;
    // The files of active layouts are on the list of names to keep, so the loop below can still
    // read them.
    if (fs::is_directory(layoutFolder)) DeleteExtraFiles(layoutFolder, layoutFiles);
    for (const std::int32_t id : active) CollectLayoutContent(id, keepIds);
    return keepIds;
}

bool IsKept(const std::vector<std::string>& keepIds, const std::string& id) {
    return std::find(keepIds.begin(), keepIds.end(), id) != keepIds.end();
}

// The plain copy of a document and the page folder made from it, with the lock and the replaced
// folder the conversion keeps beside it.
bool IsDocumentFile(const std::string& id, const std::string& base) {
    // Names are compared in full, so a file that merely begins with the id is not taken for a
    // document file.
    if (base == ContentFiles::DocumentCopyName(id)) return true;
    for (const char* pages : {LumUtility::WORD_PAGES_POSTFIX, LumUtility::PPT_PAGES_POSTFIX})
        for (const char* beside : {"", ".lock", ".old"})
            if (base == id + pages + beside) return true;
    return false;
}

// Whether a file of the media folder stays: a kept content with its document copy and pages, a
// decrypted copy of a kept large video that is decrypted or being decrypted, and a file being
// written for a kept content or while a download batch runs.
bool IsMediaKept(const std::string& name, const std::vector<std::string>& keepIds) {
    // Takes the name apart: "123.mp4.writing" gives the base "123.mp4", the id "123" and the
    // suffix ".mp4". A name without a dot or underscore is an id as a whole. Files being written
    // skip the first two tests and are settled by the third, where a running download also keeps
    // them.
    const bool writing = EndsWith(name, WRITING_SUFFIX);
    const std::string base = writing ? name.substr(0, name.size() - std::string(WRITING_SUFFIX).size()) : name;
    const std::string id = base.substr(0, base.find_first_of("._"));
    const std::string suffix = base.substr(id.size());
    const bool keptId = IsKept(keepIds, id);
    if (suffix.empty() && !writing) return keptId;
    if (!writing && IsDocumentFile(id, base)) return keptId;
    // During a download batch these files stay even if no active layout names the content, since
    // the batch may still be working on them.
    if (writing || base == ContentFiles::PlainName(id) || base == ContentFiles::EncryptingName(id))
        return keptId || DownloadingHelper::IsDownloadingInProgress;
    if (base == ContentFiles::DecryptedName(id) && keptId) {
        try {
            const DecryptStatus status = GetDecryptStatus(std::stoi(id));
            return status == DecryptStatus::DECRYPTED || status == DecryptStatus::DECRYPTING;
        } catch (const std::logic_error&) {
            // stoi throws subclasses of logic_error for text that is no number or does not fit an
            // int. Such a file is let go, and the deletion goes on.
            return false;
        }
    }
    // Names that match no pattern above are not kept. A new kind of file in the media folder needs
    // its own test here, or the next shortage deletes it.
    return false;
}

void DeleteMediaNotKept(const std::vector<std::string>& keepIds) {
    const fs::path folder = LocalFolder() / C::CONTENT_FOLDER_NAME;
    if (!fs::is_directory(folder)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Page folders are directories with files in them, which a plain remove would refuse.
        if (!IsMediaKept(name, keepIds)) fs::remove_all(entry.path());
    }
}

void DeleteContentNotNeeded(double free) {
    LogHelper::LogMessage(FormatText("Content Deleting started because remaining space({0}%) is less then {1}%",
                                     {Percent(free), SHORTAGE_TEXT}));
    // Besides gathering the ids, this call deletes the files of inactive layouts.
    std::vector<std::string> keepIds = ContentOfActiveLayouts();
    std::sort(keepIds.begin(), keepIds.end());
    // unique only drops equal neighbours, hence the sort before it.
    keepIds.erase(std::unique(keepIds.begin(), keepIds.end()), keepIds.end());
    std::vector<std::string> keepDescriptions;
    for (const std::string& id : keepIds) keepDescriptions.push_back(FormatText(C::JSON_FILE_NAME_FOR_CONTENT, {id}));
    const fs::path descriptions = LocalFolder() / C::JSON_FOLDER_NAME_FOR_CONTENT;
    if (fs::is_directory(descriptions)) DeleteExtraFiles(descriptions, keepDescriptions);
    DeleteMediaNotKept(keepIds);
}

// --- old report data ---

void ArchiveAndDeleteOldReportingFiles(bool isFreeSpaceShortage, const std::string& folderName,
                                       const std::string& fileName = {}) {
    // With a blank name the path would be the local folder itself, and the files lying there would
    // be candidates.
    if (IsBlankText(folderName)) return;
    const fs::path folder = LocalFolder() / folderName;
    if (!fs::is_directory(folder)) return;
    const std::int64_t limit = ReportAgeLimitUnix();
    // Files are collected first and deleted afterwards, so the folder does not change while it is
    // being listed.
    std::vector<fs::path> candidates;
    // Without a file name, the regular files directly in the folder are judged by their
    // modification time. A named file is judged by its creation time, because every write to it
    // would renew the modification time.
    if (fileName.empty()) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const bool old = FileModificationUnixTime(entry.path()) < limit;
            // A file being written is young: one older than the limit is what a cut-off write left.
            const bool beingWritten = EndsWith(entry.path().filename().string(), WRITING_SUFFIX);
            // Under shortage a finished file qualifies at whatever age, an unfinished one only
            // when old. Without shortage, age decides for both.
            if (beingWritten ? old : isFreeSpaceShortage || old) candidates.push_back(entry.path());
        }
    } else {
        const fs::path file = folder / fileName;
        if (fs::is_regular_file(file) && (isFreeSpaceShortage || FileCreationUnixTime(file) < limit))
            candidates.push_back(file);
    }
    for (const fs::path& file : candidates) {
        fs::remove(file);
        // Space is measured after each deletion. Starting at 18 percent, with readings of 24 and
        // then 30, two files go and the rest stay. Without shortage, the whole list is deleted.
        if (isFreeSpaceShortage && FreeSpacePercentNow() >= RECOVERED_PERCENT) break;
    }
}

// Under shortage the upload comes first; the deletion runs unless it went through.
template <typename Upload, typename Delete>
void UploadOrDelete(Upload upload, Delete deleteOld) {
    // Without shortage the upload is not even called and only the deletion runs. An upload that
    // throws skips the deletion as well, and the exception goes to the calling step.
    const bool uploaded = IsShortage(FreeSpacePercentNow()) && upload();
    if (!uploaded) deleteOld();
}

void DeleteOldScreenCaptureData(bool isFreeSpaceShortage) {
    try {
        // Uses the shortage found at the start of the pass, unlike the later steps, which measure
        // again.
        const bool uploaded = isFreeSpaceShortage && APIHelper::UploadDeviceSnapshots();
        if (!uploaded) ArchiveAndDeleteOldReportingFiles(isFreeSpaceShortage, C::SCREEN_CAPTURE_FOLDER_NAME);
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.DeleteOldScreenCaptureData");
    }
}

// A failure here adds no row to the table being purged.
void DeleteOldLumLogFile() {
    try {
        UploadOrDelete([] { return APIHelper::UploadDeviceLog(); },
                       [] { LogManager::DeleteLogBefore(ReportAgeLimit()); });
    } catch (const std::exception&) {
    }
}

void DeleteOldPendingDownloadAnalyticsFile() {
    try {
        UploadOrDelete([] { return APIHelper::ReportPendingDownloadAnalytics(); },
                       [] {
                           // Measured again, as this function is not given the result of
                           // UploadOrDelete's own check. Under shortage the file goes whatever its
                           // age, otherwise only past the limit.
                           ArchiveAndDeleteOldReportingFiles(IsShortage(FreeSpacePercentNow()),
                                                             C::PENDING_DOWNLOAD_ANALYTICS_FOLDER_NAME,
                                                             C::PENDING_DOWNLOAD_ANALYTICS_FILE_NAME);
                       });
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.DeleteOldPendingDownloadAnalyticsFile");
    }
}

// Drops the records of the old playback-report file that are older than the limit.
void TrimOldPlayBackFile() {
    auto records = ReadJsonFromTextFile<std::vector<LumContentPlayBackReport>>(C::CONTENT_PLAY_BACK_FILE_NAME,
                                                                               C::CONTENT_PLAY_BACK_FOLDER_NAME);
    if (!records) return;
    const std::int64_t limit = ReportAgeLimitUnix();
    const std::size_t before = records->size();
    std::erase_if(*records, [limit](const LumContentPlayBackReport& record) {
        // A record without a last-played time stays, and one exactly at the limit goes.
        return record.contentLastPlayed && *record.contentLastPlayed <= limit;
    });
    // The file is rewritten only if records were dropped: with 2 of 5 too old, the remaining 3 are
    // saved. A failed write is thrown for the caller to log.
    if (records->size() < before &&
        !SaveStringToTextFile(json::Json(*records).dump(), C::CONTENT_PLAY_BACK_FILE_NAME, C::CONTENT_PLAY_BACK_FOLDER_NAME))
        throw std::runtime_error("the trimmed playback-report file could not be written");
}

void DeleteOldReportContentPlayBackData() {
    try {
        UploadOrDelete([] { return APIHelper::UploadPlayBackMedia(); }, [] { TrimOldPlayBackFile(); });
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.DeleteOldReportContentPlayBackData");
    }
}

void DeleteOldReportDataCollectionsData() {
    try {
        UploadOrDelete([] { return APIHelper::UploadDataCollection(); },
                       [] { DataCollectionManager::DeleteDataCollectionBefore(ReportAgeLimitUnix()); });
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.DeleteOldReportDataCollectionsData");
    }
}

// A failure here adds no row to the table being purged.
void DeleteOldReportDeviceErrorData() {
    try {
        UploadOrDelete([] { return APIHelper::UploadDeviceError(); },
                       [] { DeviceErrorManager::DeleteDeviceErrorBefore(ReportAgeLimitUnix()); });
    } catch (const std::exception&) {
    }
}

void DeleteOldReportPanelStatusData() {
    try {
        UploadOrDelete([] { return APIHelper::UploadPanelStatus(); },
                       [] { PanelStatusManager::DeletePanelStatusBefore(ReportAgeLimitUnix()); });
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.DeleteOldReportPanelStatusData");
    }
}

// Whether the pass already ran on the device's current day.
bool RanToday() {
    const std::string last =
        platform::ToText(SettingsHelper::GetLocalStorageValue(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME));
    // No stored time, or one that does not read, counts as not run, so the pass goes ahead and
    // stores a fresh time.
    if (IsBlankText(last)) return false;
    try {
        return LumExtensions::ToLumDateTime(last) >= std::chrono::floor<days>(platform::Clock::Current().LocalNow());
    } catch (const std::invalid_argument&) {
        return false;
    }
}

}  // namespace

// Takes effect from the next measurement; one already under way finishes with the source it
// copied. An empty function brings back the measurement of the real disk.
void SetFreeSpaceSource(std::function<double()> freeSpacePercent) {
    FreeSpace& state = FreeSpaceState();
    const std::lock_guard lock(state.mutex);
    state.source = std::move(freeSpacePercent);
}

void DeleteOldAnalyticsData() {
    const double free = FreeSpacePercentNow();
    const bool shortage = IsShortage(free);
    // Without shortage the pass runs once a day; under shortage it runs on every call.
    if (!shortage && RanToday()) return;
    LogHelper::LogMessage(shortage ? FormatText("Reporting data deleting started because remaining space({0}%) is less then {1}%.",
                                                {Percent(free), SHORTAGE_TEXT})
                                   : std::string("Checking if old reporting data needs to be deleted."));
    // Stored before the steps run, so a pass in which a step fails is not repeated that day unless
    // space is short.
    SettingsHelper::SaveLocalStorageValue(C::SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME,
                                          LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
    // The order matters under shortage: if deleting screen captures ends it, the later steps skip
    // their uploads and only remove data past the age limit.
    DeleteOldScreenCaptureData(shortage);
    DeleteOldLumLogFile();
    DeleteOldPendingDownloadAnalyticsFile();
    DeleteOldReportContentPlayBackData();
    DeleteOldReportDataCollectionsData();
    DeleteOldReportDeviceErrorData();
    DeleteOldReportPanelStatusData();
}

void RunStorageHousekeeping() {
    try {
        // Media are removed before the report pass, so the space they free can spare report data
        // that is still young.
        if (const double free = FreeSpacePercentNow(); IsShortage(free)) DeleteContentNotNeeded(free);
        DeleteOldAnalyticsData();
        if (IsShortage(FreeSpacePercentNow())) {
            // The exception is built only to be logged, not thrown, so the upload below still
            // runs.
            LogHelper::ExceptionLogging(DevieStorageFullException(), "LumUtility.FreeDiscSpace");
            // The error row is written by the logging jobs; it goes with this upload.
            LogHelper::WaitUntilIdle();
            APIHelper::UploadDeviceError();
        }
    } catch (const std::exception& ex) {
        LogHelper::ExceptionLogging(ex, "LumUtility.FreeDiscSpace");
    }
}

void FreeDiscSpace() {
    // A background job keeps the application context for its run and is waited for at the stop.
    BackgroundWork::Start(
        [] {
            static std::mutex running;
            // A request that comes while a run is under way is dropped instead of queued. The
            // mutex is static, so all calls share it, and the lock is held until the run ends.
            const std::unique_lock inTurn(running, std::try_to_lock);
            if (inTurn.owns_lock()) RunStorageHousekeeping();
        },
        "LumUtility.FreeDiscSpace");
}

}  // namespace lumora::LumUtility
