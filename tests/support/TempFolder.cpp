/*
 * Makes a uniquely named folder with mkdtemp and deletes the whole tree in the destructor, where a
 * failed removal is ignored so that it cannot throw.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace lumora::testing {

TempFolder::TempFolder(const std::filesystem::path& base) {
    // mkdtemp replaces the six X in place, so the pattern must be writable and afterwards holds
    // the real name.
    std::string pattern = (base / "lumora-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

std::filesystem::path TempFolder::InMemoryBase() {
    const std::filesystem::path memory = "/dev/shm";
    std::error_code error;
    if (std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK | X_OK) == 0) return memory;
    return std::filesystem::temp_directory_path();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace lumora::testing
