/*
 * Keeps the records and files of contents stored in chunks: the large-content list, a decrypt
 * status per content in the local settings, and the decrypted copy. When a chunked encryption is
 * placed, the stored schedule decides whether the plain file stays as that copy or is removed and
 * a timer set. DecryptLargeFileAndUpdateStatus makes the copy from the encryption, moving the
 * status from NOT_DECRYPTED through DECRYPTING to DECRYPTED. A content must be in the list before
 * the schedule is asked about it, because its layout ids come from there.
 */
#include "download/LargeContentDecryption.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <set>

#include "download/ContentDecryptTimer.h"
#include "download/ContentFiles.h"
#include "download/ContentIds.h"
#include "download/EncryptionDecryptionHelper.h"
#include "foundation/EnumConversions.h"
#include "foundation/LayoutRecords.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"
#include "foundation/LumEventListner.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "platform/AppContext.h"
#include "server/LargeContentList.h"

namespace lumora::LumUtility {

namespace fs = std::filesystem;
using platform::LocalTime;

namespace {

// How far ahead of its start a layout already counts as current in IsLargeContentTime.
constexpr auto kRetainOffset = std::chrono::seconds{LumConstants::LARGE_CONTENT_RETAIN_OFFSET};

// Prefix plus decimal id. ClearUnusedDecryptionStatus finds these keys by the prefix and parses
// the id back, so both must keep to this form.
std::string DecryptStatusKey(std::int32_t contentId) {
    return std::string(LumConstants::DECRYPT_SETTING_PREFIX) + std::to_string(contentId);
}

// An unlisted content and an unreadable list both give no ids, which the callers take as not
// scheduled.
std::vector<std::int32_t> LayoutIdsOf(std::int32_t contentId) {
    const auto large = GetLargeContent(contentId);
    return large ? large->LayoutIds : std::vector<std::int32_t>{};
}

std::vector<ScheduledLayout> StoredScheduleEntries() {
    const auto schedule = ReadJsonFromTextFile<LumLayoutSchedule>(LumConstants::JSON_FILE_NAME_FOR_SCHEDULE,
                                                                  LumConstants::JSON_FOLDER_NAME_FOR_SCHEDULE);
    // Each level of the stored schedule is optional, and a gap at any of them counts as an empty
    // schedule.
    if (!schedule || !schedule->result || !schedule->result->layouts) return {};
    return *schedule->result->layouts;
}

// An entry's start and end; none, with a log line, when either is missing or malformed.
std::optional<std::pair<LocalTime, LocalTime>> EntryTimes(const ScheduledLayout& entry) {
    try {
        // A missing time goes to the parser as empty text and fails like a malformed one. Catching
        // it per entry lets the search go on with the remaining entries.
        return std::make_pair(LumExtensions::ToLumDateTime(entry.startDateTime.value_or("")),
                              LumExtensions::ToLumDateTime(entry.endDateTime.value_or("")));
    } catch (const std::exception& failure) {
        LogHelper::LogMessage("Schedule entry of layout " + std::to_string(entry.layoutId) +
                              " skipped: " + failure.what());
        return std::nullopt;
    }
}

bool UsesLayout(const std::vector<std::int32_t>& layoutIds, const ScheduledLayout& entry) {
    return std::ranges::find(layoutIds, entry.layoutId) != layoutIds.end();
}

// The contents being decrypted by this process (UI thread), so that two starts never write one copy.
std::set<std::int32_t>& DecryptionsRunning() {
    static std::set<std::int32_t> running;
    return running;
}

}  // namespace

bool SaveLargeContents(const std::vector<LargeContent>& largeContents) {
    return SaveStringToTextFile(json::Json(largeContents).dump(), LumConstants::LARGE_CONTENT_LIST_FILE_NAME,
                                LumConstants::LARGE_CONTENT_LIST_FOLDER_NAME);
}

std::optional<std::vector<LargeContent>> GetLargeContents() {
    try {
        return ReadJsonFromTextFile<std::vector<LargeContent>>(LumConstants::LARGE_CONTENT_LIST_FILE_NAME,
                                                               LumConstants::LARGE_CONTENT_LIST_FOLDER_NAME);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.GetLargeContents");
        return std::nullopt;
    }
}

std::optional<LargeContent> GetLargeContent(std::int32_t contentId) {
    const auto list = GetLargeContents();
    if (!list) return std::nullopt;
    const auto found = std::ranges::find(*list, contentId, &LargeContent::ContentId);
    if (found == list->end()) return std::nullopt;
    return *found;
}

void ListStoredFormat(std::int32_t contentId, bool storedInChunks) {
    // Downloads call this from pool threads. Reading, changing and saving the list has to be one
    // step, or two contents finishing together could each save a list without the other's entry.
    static std::mutex listMutex;
    try {
        std::lock_guard lock(listMutex);
        auto list = GetLargeContents().value_or(std::vector<LargeContent>{});
        const auto entry = std::ranges::find(list, contentId, &LargeContent::ContentId);
        if (storedInChunks) {
            if (entry != list.end()) return;
            const auto large = APIHelper::StoredLargeContent(contentId);
            // Without details for the content nothing is listed; it then has no layout ids, and
            // IsLargeContentTime answers false for it.
            if (!large) return;
            list.push_back(*large);
        } else {
            // Comes before the test for an entry, so a leftover status goes even when the content
            // is not listed.
            SettingsHelper::RemoveLocalStorageKey(DecryptStatusKey(contentId));
            if (entry == list.end()) return;
            list.erase(entry);
            ContentFiles::RemoveFile(ContentFiles::Folder() / ContentFiles::DecryptedName(std::to_string(contentId)));
        }
        SaveLargeContents(list);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.ListStoredFormat");
    }
}

DecryptStatus GetDecryptStatus(std::int32_t contentId) {
    const auto stored = SettingsHelper::GetLocalStorageValue(DecryptStatusKey(contentId));
    // NA means that no status was ever saved or that it was removed, which is not the same as
    // NOT_DECRYPTED.
    if (!stored) return DecryptStatus::NA;
    return DecryptStatusFromStored(platform::ToInt32(stored));
}

void UpdateDecryptStatus(std::int32_t contentId, DecryptStatus status) {
    SettingsHelper::SaveLocalStorageValue(DecryptStatusKey(contentId), static_cast<std::int32_t>(status));
}

bool HandleLargeEncryptedFile(const std::optional<fs::path>& encryptedFile, const std::string& contentId,
                              const fs::path& contentFile) {
    // Lets a caller pass on the empty result of a failed encryption, which was logged where it
    // failed.
    if (!encryptedFile) return false;
    try {
        const auto id = ContentIds::Parse(contentId);
        if (!id) throw std::invalid_argument("content id \"" + contentId + "\" is not a decimal number");
        const fs::path folder = encryptedFile->parent_path();
        // The encryption is placed before the plain file is touched, so a failure here leaves
        // contentFile where it was.
        ContentFiles::ReplaceFile(*encryptedFile, folder / contentId);
        // Must come before IsLargeContentTime, which reads the layout ids from the list; a new
        // content would otherwise look unscheduled.
        ListStoredFormat(*id, true);
        if (IsLargeContentTime(*id)) {
            // The plain file itself becomes the decrypted copy, which saves a decryption pass. It
            // is flushed before the move, and the status changes only once the copy has its final
            // name.
            ContentFiles::FlushFile(contentFile);
            ContentFiles::ReplaceFile(contentFile, folder / ContentFiles::DecryptedName(contentId));
            UpdateDecryptStatus(*id, DecryptStatus::DECRYPTED);
        } else {
            ContentFiles::RemoveFile(contentFile);
            // Set before the timer, because DecryptLargeFileAndUpdateStatus decrypts only from
            // this status.
            UpdateDecryptStatus(*id, DecryptStatus::NOT_DECRYPTED);
            SetContentDecryptTimer(*id);
        }
        return true;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.HandleLargeEncryptedFile");
        return false;
    }
}

bool IsLargeContentTime(std::int32_t contentId) {
    try {
        const auto layoutIds = LayoutIdsOf(contentId);
        if (layoutIds.empty()) return false;
        const LocalTime now = LumExtensions::ServerNow();
        const LocalTime limit = now + kRetainOffset;
        for (const ScheduledLayout& entry : StoredScheduleEntries()) {
            if (!UsesLayout(layoutIds, entry)) continue;
            const auto times = EntryTimes(entry);
            // True from the retain offset before the start until just before the end. Taking 600 s
            // as an example offset, at 10:00 a layout from 10:08 to 11:00 counts, one starting at
            // 10:15 does not, nor does one ending at exactly 10:00.
            if (times && times->first <= limit && times->second > now) return true;
        }
        return false;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.IsLargeContentTime");
        return false;
    }
}

std::optional<LocalTime> GetLargeContentDecryptTime(std::int32_t contentId) {
    try {
        const auto layoutIds = LayoutIdsOf(contentId);
        if (layoutIds.empty()) return std::nullopt;
        const LocalTime now = LumExtensions::ServerNow();
        for (const ScheduledLayout& entry : StoredScheduleEntries()) {
            if (!UsesLayout(layoutIds, entry)) continue;
            const auto times = EntryTimes(entry);
            // Ended and unreadable entries are passed over; the first one left, in the schedule's
            // own order, sets the time. A layout already running qualifies, so the result can lie
            // in the past.
            if (!times || times->second <= now) continue;
            std::mt19937 random(std::random_device{}());
            // The distribution includes both bounds, so the 1 taken off keeps the maximum itself
            // out: bounds of 10 and 20 would give 10 to 19 seconds before the start. The offset is
            // drawn anew on each call.
            std::uniform_int_distribution<int> offset(LumConstants::LARGE_CONTENT_DECRYPT_OFFSET_MIN,
                                                      LumConstants::LARGE_CONTENT_DECRYPT_OFFSET_MAX - 1);
            return times->first - std::chrono::seconds{offset(random)};
        }
        return std::nullopt;
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.GetLargeContentDecryptTime");
        return std::nullopt;
    }
}

void SetContentDecryptTimer(std::int32_t contentId) {
    try {
        const auto due = GetLargeContentDecryptTime(contentId);
        if (!due) return;
        // A time already past becomes a delay of zero: due 30 s ago gives 0 ms instead of -30 s,
        // and the timer is started at once.
        const auto delay = std::max(std::chrono::milliseconds{0}, *due - LumExtensions::ServerNow());
        // Posted and not started directly, since HandleLargeEncryptedFile brings this call onto a
        // download thread.
        platform::Dispatcher::Current().Post([contentId, delay] { ContentDecryptTimer::Start(contentId, delay); });
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.SetContentDecryptTimer");
    }
}

// Takes the id by value because the coroutine still needs the text after its first suspension. Ids
// that do not parse or are not positive are ignored without a log line.
platform::Task<void> DecryptLargeFileAndUpdateStatus(std::string contentId) {
    const auto id = ContentIds::Parse(contentId);
    if (!id || *id <= 0) co_return;
    if (DecryptionsRunning().contains(*id)) co_return;
    try {
        // Under any other status the call only sets NOT_DECRYPTED and ends, and a following call
        // does the decrypting. A DECRYPTING status left by a process that ended midway is taken
        // back in this way.
        if (GetDecryptStatus(*id) != DecryptStatus::NOT_DECRYPTED) {
            UpdateDecryptStatus(*id, DecryptStatus::NOT_DECRYPTED);
            co_return;
        }
        const fs::path folder = ContentFiles::Folder();
        UpdateDecryptStatus(*id, DecryptStatus::DECRYPTING);
        // No suspension lies between the test at the top and this insert, so on the UI thread two
        // calls for one content cannot both get past the test.
        DecryptionsRunning().insert(*id);
        auto decrypt = [folder, contentId] {
            return EncryptionDecryptionHelper::DecryptFileToStorage(folder, contentId, ContentFiles::DECRYPTED_POSTFIX);
        };
        const bool decrypted = co_await platform::RunOnPool(decrypt);
        DecryptionsRunning().erase(*id);
        if (decrypted) {
            UpdateDecryptStatus(*id, DecryptStatus::DECRYPTED);
            // Raised after the status is saved, so a handler that asks for it finds DECRYPTED.
            LumEventListner::RaiseFileDecryptedEvent(*id);
        } else {
            // Back to the one status that allows decrypting, so a later call can try again.
            UpdateDecryptStatus(*id, DecryptStatus::NOT_DECRYPTED);
        }
        co_return;
    } catch (const std::exception& failure) {
        // Erasing an id that was not yet inserted does nothing, so this fits a failure at any
        // point of the try block.
        DecryptionsRunning().erase(*id);
        LogHelper::ExceptionLogging(failure, "LumUtility.DecryptLargeFileAndUpdateStatus");
    }
    try {
        // Saving the status can fail as well, perhaps for the same reason as before; its own try
        // keeps that exception from leaving the coroutine.
        UpdateDecryptStatus(*id, DecryptStatus::NOT_DECRYPTED);
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.DecryptLargeFileAndUpdateStatus_FailedStatusUpdate");
    }
}

void ClearUnusedDecryptionStatus(const std::optional<std::vector<std::int32_t>>& largeContentIds) {
    try {
        const std::string prefix = LumConstants::DECRYPT_SETTING_PREFIX;
        for (const std::string& key : platform::AppContext::Current().Settings().Keys()) {
            if (!key.starts_with(prefix)) continue;
            const auto id = ContentIds::Parse(std::string_view(key).substr(prefix.size()));
            // A status stays only when its id parses and is in the given list. Without a list
            // nothing counts as listed, so all the statuses are removed; keys without the prefix
            // are left alone.
            const bool listed =
                largeContentIds && id && std::ranges::find(*largeContentIds, *id) != largeContentIds->end();
            if (!listed) SettingsHelper::RemoveLocalStorageKey(key);
        }
    } catch (const std::exception& failure) {
        LogHelper::ExceptionLogging(failure, "LumUtility.ClearUnusedDecryptionStatus");
    }
}

}  // namespace lumora::LumUtility
