#pragma once

#include <filesystem>

namespace lumora::testing {

// A fresh folder under the system's temporary folder (or another one), removed with its content at
// scope end.
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // A folder in memory (/dev/shm) when there is one, else the system's temporary folder: for tests
    // whose files need no disk and whose many database commits would otherwise wait for it.
    static std::filesystem::path InMemoryBase();

private:
    std::filesystem::path path_;
};

}  // namespace lumora::testing
