#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumora::testing {

// Whether soffice is on the PATH.
bool HasSoffice();
// Whether a test that needs soffice fails without it (CI=true) instead of being skipped.
bool RequiresSofficeToFail();

// Office documents made at test time by soffice from text, in folder: a Word document of the pages
// (one text line each) and a presentation of the slides; none when soffice is missing or fails.
std::optional<std::filesystem::path> MakeWordDocument(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& pages);
std::optional<std::filesystem::path> MakePresentation(const std::filesystem::path& folder,
                                                      const std::vector<std::string>& slides);

}  // namespace lumora::testing

// Skips the test when soffice is missing, or fails it with CI=true.
#define REQUIRE_SOFFICE()                                                                          \
    if (!::lumora::testing::HasSoffice()) {                                                       \
        if (::lumora::testing::RequiresSofficeToFail()) FAIL() << "soffice is not installed";    \
        GTEST_SKIP() << "soffice is not installed (libreoffice-writer-nogui, libreoffice-impress-nogui)"; \
    }
