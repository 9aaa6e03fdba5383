#pragma once

#include <string>
#include <vector>

#include "download/SnapshotWriter.h"
#include "platform/Task.h"

namespace lumora {

// The FileIds whose verified plain download ("Content/<id>.part") still awaits its encryption,
// mirrored in the setting "pendingEncryptionFileList" (joined with ","). The list lives on the UI
// thread; its writes run on the pool in order, the newest list winning.
class PendingEncryptionList {
public:
    // The setting's ids, blank parts left out.
    static std::vector<std::string> ReadSetting();
    // Stores the ids; with removeWhenEmpty an empty list removes the setting, else it stores "".
    static void WriteSetting(const std::vector<std::string>& ids, bool removeWhenEmpty);

    const std::vector<std::string>& Items() const { return items_; }
    bool Contains(const std::string& fileId) const;

    void Clear() { items_.clear(); }
    // Appends the ids as they are (a batch's start takes the setting's).
    void Append(const std::vector<std::string>& ids);
    // Adds the id when missing and stores the list; resumes once it is stored.
    platform::Task<void> Add(std::string fileId);
    // Removes the id when listed and stores the list; resumes once it is stored.
    platform::Task<void> Remove(std::string fileId);

private:
    platform::Task<void> Store();

    std::vector<std::string> items_;
    SnapshotWriter writer_;
};

}  // namespace lumora
