/*
 * Keeps the state of a refused app upgrade package in the local settings store and none of it in
 * memory. RefuseDigest writes the digest, with a time when the refusal is temporary, and IsRefused
 * reads both back. ClearPackage and DropPackage remove the waiting package but leave the refused
 * digest, while HandOver and TakeHandedOver pass one reason through the store.
 */
#include "foundation/AppUpgradeRefusal.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "foundation/LumConstants.h"
#include "foundation/LumExtensions.h"
#include "foundation/LumUtilityFiles.h"
#include "foundation/SettingsHelper.h"
#include "foundation/TextCase.h"

namespace lumora::AppUpgradeRefusal {

namespace {

using C = LumConstants;
constexpr std::chrono::hours kRefusalHold{24};

std::string StoredText(const char* key) { return platform::ToText(SettingsHelper::GetLocalStorageValue(key)); }

}  // namespace

void RefuseDigest(const std::string& digest, bool lasting) {
    SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_REFUSED_DIGEST, AsciiLowerCase(digest));
    // A missing time is what marks a lasting refusal, so a time left by an earlier temporary one
    // has to go.
    if (lasting) {
        SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_PACKAGE_REFUSED_AT);
    } else {
        SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_PACKAGE_REFUSED_AT,
                                              LumExtensions::ToLumDateTimeString(LumExtensions::ServerNow()));
    }
}

bool IsRefused(const std::string& digest) {
    const std::string refused = StoredText(C::SETTING_APP_PACKAGE_REFUSED_DIGEST);
    // The stored digest is already lower case, so only the offered one is folded here.
    if (refused.empty() || refused != AsciiLowerCase(digest)) return false;
    const std::string refusedAt = StoredText(C::SETTING_APP_PACKAGE_REFUSED_AT);
    if (refusedAt.empty()) return true;
    const auto moment = LumExtensions::TryToLumDateTime(refusedAt);
    // A time that cannot be parsed does not hold the package back. A digest refused at 10:00 is
    // held until just before 10:00 the next day.
    return moment && LumExtensions::ServerNow() < *moment + kRefusalHold;
}

void ClearPackage() {
    // Read before its key is removed below, or the archive could no longer be found.
    const std::string archive = StoredText(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME);
    SettingsHelper::SaveLocalStorageValue(C::SETTING_IS_NEW_VERSION_AVAILABLE, std::string("false"));
    SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_PACKAGE_ZIP_FILE_NAME);
    SettingsHelper::RemoveLocalStorageKey(C::SETTING_INSTANT_APP_UPGRADE);
    std::error_code ignored;
    if (LumUtility::IsSafeName(archive)) std::filesystem::remove(LumUtility::LocalFolder() / archive, ignored);
    std::filesystem::remove_all(LumUtility::LocalFolder() / C::UPGRADE_PACKAGE, ignored);
}

void DropPackage() {
    ClearPackage();
    SettingsHelper::RemoveLocalStorageKey(C::SETTING_DOWNLOADED_APP_VERSION);
}

void HandOver(const std::string& reason) { SettingsHelper::SaveLocalStorageValue(C::SETTING_APP_UPGRADE_REFUSAL, reason); }

std::optional<std::string> TakeHandedOver() {
    const std::string reason = StoredText(C::SETTING_APP_UPGRADE_REFUSAL);
    if (reason.empty()) return std::nullopt;
    SettingsHelper::RemoveLocalStorageKey(C::SETTING_APP_UPGRADE_REFUSAL);
    return reason;
}

}  // namespace lumora::AppUpgradeRefusal
