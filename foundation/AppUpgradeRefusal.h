#pragma once

#include <optional>
#include <string>

namespace lumora::AppUpgradeRefusal {

// Marks a package digest as refused. A digest refused with lasting stays refused until the server
// offers another one; otherwise it may be fetched again a day later.
void RefuseDigest(const std::string& digest, bool lasting);

// Whether the offered digest (in either case) was refused and is still held back.
bool IsRefused(const std::string& digest);

// Clears the waiting package once it is installed: its flags, its archive and its unpacked folder.
void ClearPackage();

// Forgets a refused package as ClearPackage does; the version it offered no longer counts as
// downloaded, so that another digest of it is fetched.
void DropPackage();

// Leaves the reason of a refusal for the player to log and report.
void HandOver(const std::string& reason);

// The reason left by HandOver, removed from the store; none when nothing waits.
std::optional<std::string> TakeHandedOver();

}  // namespace lumora::AppUpgradeRefusal
