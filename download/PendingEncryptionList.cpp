/*
 * Keeps an ordered list of ids in memory and mirrors single changes into one setting. Add and
 * Remove change items_ first and then await Store, which writes a numbered copy on the pool; Clear
 * and Append touch memory only.
 */
#include "download/PendingEncryptionList.h"

#include <algorithm>

#include "download/ContentIds.h"
#include "foundation/LumConstants.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"

namespace lumora {

namespace {

// The ids "12" and "15" give "12,15"; no ids give an empty text.
std::string Joined(const std::vector<std::string>& ids) {
    std::string joined;
    for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
    return joined;
}

}  // namespace

std::vector<std::string> PendingEncryptionList::ReadSetting() {
    const std::string text =
        platform::ToText(SettingsHelper::GetLocalStorageValue(LumConstants::PENDING_ENCRYPTION_FILE_LIST));
    std::vector<std::string> ids = ContentIds::SplitList(text);
    std::erase_if(ids, [](const std::string& part) { return LumUtility::IsBlankText(part); });
    return ids;
}

void PendingEncryptionList::WriteSetting(const std::vector<std::string>& ids, bool removeWhenEmpty) {
    if (ids.empty() && removeWhenEmpty) {
        SettingsHelper::RemoveLocalStorageKey(LumConstants::PENDING_ENCRYPTION_FILE_LIST);
        return;
    }
    SettingsHelper::SaveLocalStorageValue(LumConstants::PENDING_ENCRYPTION_FILE_LIST, Joined(ids));
}

bool PendingEncryptionList::Contains(const std::string& fileId) const {
    return std::ranges::find(items_, fileId) != items_.end();
}

void PendingEncryptionList::Append(const std::vector<std::string>& ids) {
    items_.insert(items_.end(), ids.begin(), ids.end());
}

platform::Task<void> PendingEncryptionList::Add(std::string fileId) {
    if (Contains(fileId)) co_return;
    items_.push_back(std::move(fileId));
    co_await Store();
}

// Only the first match goes. Append does not filter duplicates, so a second entry of the same id
// would stay listed.
platform::Task<void> PendingEncryptionList::Remove(std::string fileId) {
    const auto found = std::ranges::find(items_, fileId);
    if (found == items_.end()) co_return;
    items_.erase(found);
    co_await Store();
}

platform::Task<void> PendingEncryptionList::Store() {
    // Number and copy are taken together before the job starts, so the job never reads items_
    // while the UI thread changes it. If snapshot 2 is written before 1, the writer drops 1. The
    // list object must outlive the job.
    auto store = [this, snapshot = writer_.Take(), ids = items_] {
        writer_.Write(snapshot, [&ids] { WriteSetting(ids, false); });
    };
    co_await platform::RunOnPool(store);
}

}  // namespace lumora
