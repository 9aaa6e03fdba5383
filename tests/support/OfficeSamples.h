#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/RequiredService.h"

namespace lumora::testing {

// Whether soffice is on the PATH.
bool HasSoffice();

// Office documents made at test time by soffice from text, in folder: a Word document of the pages
// (one text line each) and a presentation of the slides; none when soffice is missing or fails.
std::optional<std::filesystem::path> MakeWordDocument(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& pages);
std::optional<std::filesystem::path> MakePresentation(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& slides);

}  // namespace lumora::testing

// Skips the test when soffice is missing, or fails it with CI=true.
#define REQUIRE_SOFFICE()                                 \
    LUMORA_REQUIRE_SERVICE(::lumora::testing::HasSoffice(), \
                           "soffice is not installed (libreoffice-writer-nogui, libreoffice-impress-nogui)")
