#pragma once

#include <filesystem>

namespace lumora::testing {

// A fresh folder under the system's temporary folder, removed with its content at scope end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace lumora::testing
